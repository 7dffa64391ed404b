#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// What a picker of further persons (other harvesters, other observers) answers. With n persons
// chosen both arrays hold n + 1 elements: the chosen persons in the order of the chosen list
// (alphabetical by name), then one spare element (ID 0, empty name). With none chosen both hold
// the spare element alone. Readers use elements 0 to size - 2. When OK is false the other fields
// carry no meaning.
struct PersonPickResult {
    bool OK = false;
    bool NoneSelected = false;
    QVector<qint32> IDs{0};
    QStringList Names{QString()};
};

using HarvesterPickResult = PersonPickResult;
using ObserverPickResult = PersonPickResult;
