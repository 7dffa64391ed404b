#pragma once

#include "ScenarioNames.h"
#include "ScenarioValue.h"
#include "dao/Database.h"

#include <QVector>
#include <optional>

// The reads and writes of one kind's two scenario tables. The writes run inside the caller's
// transaction (the write runner's): a refusal raises AppError and leaves the rollback to it.
// Every value is bound; table and field names come from ScenarioNames.
class ScenarioStore {
public:
    ScenarioStore(dao::Database database, const ScenarioNames& names);

    const ScenarioNames& names() const { return m_names; }

    // The scenario's description; nullopt when the scenario is not there. A Null description
    // (written by some other program) cannot be shown: error 94.
    std::optional<QString> description(qint32 scenarioId) const;
    // The candidates stored for one chooser item of a scenario, in the order read.
    QVector<qint32> storedSelection(qint32 scenarioId, qint32 chooserId) const;
    // Whether an estimate definition names the scenario.
    bool namedByEstimate(qint32 scenarioId) const;

    // A new scenario with its rows; answers the identifier the database gave it. Refused
    // (SetupRefusals::kRefusedInput) when that identifier is beyond what the estimation can hold.
    qint32 add(const ScenarioValue& value);
    // Rewrites name, description and every row under the same identifier. Refused when an
    // estimate definition names the scenario (SetupRefusals::kUsedByEstimate), and with 3021 when
    // the scenario is no longer there.
    void change(qint32 scenarioId, const ScenarioValue& value);
    // Deletes the master row; the database removes its rows. Refused like change().
    void remove(qint32 scenarioId);

private:
    void writeRows(qint32 scenarioId, const ScenarioDefinitionRows& rows);
    void refuseWhenNamed(qint32 scenarioId, const QString& source) const;

    dao::Database m_db;
    ScenarioNames m_names;
};
