#pragma once

#include "CpueEstimatorValue.h"
#include "dao/Database.h"

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

// The reads and writes of the CPUE estimator definitions. The writes run inside the caller's
// transaction (the write runner's); a refusal raises AppError and leaves the rollback to it.
class CpueEstimatorStore {
public:
    explicit CpueEstimatorStore(dao::Database database);

    struct Stored {
        qint32 id = 0;
        QString name;
        QVariant type;    // invalid for Null
        QVariant minutes; // invalid for Null
    };
    // The definition's row; nullopt when it is not there.
    std::optional<Stored> find(qint32 estimatorId) const;

    // The contact-method scenarios whose rows use the estimator (identifiers, and names sorted).
    QVector<qint32> scenariosUsing(qint32 estimatorId) const;
    QStringList scenarioNamesUsing(qint32 estimatorId) const;
    // Whether an estimate definition names one of those scenarios.
    bool usedByEstimate(qint32 estimatorId) const;

    // A new definition; answers its identifier.
    qint32 add(const CpueEstimatorValue& value);
    // Replaces the definition by a new row (a new identifier, answered) and points every scenario
    // row that used the old one at the new one before the old row goes. Refused when an estimate
    // depends on it (SetupRefusals::kUsedByEstimate) or with 3021 when it is no longer there.
    qint32 replace(qint32 estimatorId, const CpueEstimatorValue& value);
    // Deletes the definition; the scenario rows that use it go with it. Refused like replace().
    void remove(qint32 estimatorId);

private:
    void refuseWhenUsed(qint32 estimatorId, const QString& source) const;

    dao::Database m_db;
};
