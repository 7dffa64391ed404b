#pragma once

#include "ScenarioDefinitionRow.h"

#include <QString>

// A scenario as Apply stores it: the name and description as typed, and every definition row.
struct ScenarioValue {
    QString name;
    QString description;
    ScenarioDefinitionRows rows;
};
