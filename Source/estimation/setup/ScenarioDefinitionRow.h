#pragma once

#include <QVector>
#include <QtGlobal>

// One row of a scenario's definitions table: for the chooser item (a management unit or a contact
// method) one selected candidate (an access site, a management unit or an estimator).
struct ScenarioDefinitionRow {
    qint32 chooserId = 0;
    qint32 selectedId = 0;

    friend bool operator==(const ScenarioDefinitionRow&, const ScenarioDefinitionRow&) = default;
};

using ScenarioDefinitionRows = QVector<ScenarioDefinitionRow>;
