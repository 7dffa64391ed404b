#pragma once

#include "ListKind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// Every reference list described once: its table and columns, the tables whose rows refer to its
// items (what a Replace re-points, in the order it does so), and which items are system rows
// that cannot be deleted. The list editors, the merge and the refill of a data-entry window's
// list after an edit from it read it. (The record editors' own list queries keep the texts they
// report as their list SQL.)

// The estimation scenario a row of a scenario's definition belongs to: its identifier is in the
// row's column `column`; the scenarios' own table `table` holds it under `idColumn`, the column by
// which estimate definitions name the scenario too. `kind` names such a scenario to a user.
struct ScenarioOwner {
    QString column;
    QString table;
    QString idColumn;
    QString kind;

    bool operator==(const ScenarioOwner&) const = default;
};

// A table with a column that holds the ID of an item of the list. Rows of a scenario's definition
// say whose they are: a merge re-points them like any other, and tells the user which scenarios
// change. Rows of an estimate definition's scope (its EstimateID column names the estimate) say what
// they are to it (`estimateScope`: "species", "management units"): an estimate with output must keep
// them, as it must keep its scenarios.
struct DependentColumn {
    QString table;
    QString column;
    std::optional<ScenarioOwner> scenario = std::nullopt;
    QString estimateScope = QString();

    bool operator==(const DependentColumn&) const = default;
};

struct ReferenceListDef {
    ListKind::Kind kind = ListKind::Species;
    QString itemName; // as the editors name an item: "Observation Mode", "Access Site"
    QString table;
    QString idColumn;
    QString nameColumn;
    QString descrColumn;
    QString unitColumn;                // access sites: the management unit a site lies in
    QList<DependentColumn> dependents; // re-pointed by a Replace, in this order

    // System rows: ID -9999 and the "Not Provided" entries, and what else a list keeps.
    QList<qint32> systemIds; // -9999, and the 24-hour effort mode 6 of observation modes
    // The entry an optional choice left blank stands for; every list has it.
    static constexpr qint32 notProvidedID = -9999;
    bool notProvidedIgnoresCase = true; // the generic editor upper-cases; the other two do not
    bool isSystemRow(qint32 id, const QString& name) const;

    // The dependent column of a table of this list; the ID column when the table is not listed.
    QString dependentColumn(const QString& table) const;
    // The first dependent of that table (its column and owner as described); the table with the ID
    // column when it is not listed.
    DependentColumn dependentOf(const QString& table) const;
    QStringList dependentTables() const;
};

class ReferenceListCatalogue {
public:
    static const ReferenceListDef& of(ListKind::Kind kind);
    // Null for a number that is no list.
    static const ReferenceListDef* find(int kind);
    static const QList<ReferenceListDef>& all();

    // What the rows of a table that refers to list items are to a user, with their number:
    // "1 catch interview", "576 gear counts". A table not described gives "<n> rows of <table>".
    static QString recordsText(const QString& table, qint64 count);
};
