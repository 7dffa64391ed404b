#pragma once

#include "dao/Database.h"

#include <QString>
#include <QVector>

// An Ibar scenario as the editor hands it over: the name as typed and the observation modes, in
// the order of the editor's list.
struct IbarScenarioValue {
    QString name;
    QVector<qint32> modes;
};

// The reads and writes of the Ibar scenarios (tblIbarScenarios and its mode rows). The writes run
// inside the caller's transaction (the write runner's); a refusal raises AppError and leaves the
// rollback to it. Every value is bound.
class IbarScenarioStore {
public:
    explicit IbarScenarioStore(dao::Database database);

    // The observation modes of a scenario, by identifier; empty for a scenario without modes
    // or one that is not there.
    QVector<qint32> modes(qint32 scenarioId) const;
    // Whether an estimate definition names the scenario.
    bool namedByEstimate(qint32 scenarioId) const;

    // A new scenario with its modes; answers the identifier the database gave it. Refused
    // (SetupRefusals::kRefusedInput) when that identifier is beyond what an estimate can hold.
    qint32 add(const IbarScenarioValue& value);
    // Replaces the scenario's modes; its name stays. Refused when an estimate definition names the
    // scenario (SetupRefusals::kUsedByEstimate), and with 3021 when the scenario is gone.
    void changeModes(qint32 scenarioId, const QVector<qint32>& modes);
    // Deletes the scenario; the database removes its mode rows. Refused like changeModes().
    void remove(qint32 scenarioId);

private:
    void refuseWhenNamed(qint32 scenarioId, const QString& source) const;
    void writeModes(qint32 scenarioId, const QVector<qint32>& modes);

    dao::Database m_db;
};
