#pragma once

#include "ReportStore.h"
#include "dao/QueryDef.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtCore/qnamespace.h>
#include <optional>

class FlexGrid;
class QAbstractItemView;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

// What the Export Assistant's panes show, built by this model: the reports tree, the tree of the
// user query chosen in the reports list, the tables tree, and the lists beside them; also the
// layout of the editors' macro and parameter grids. It owns the report store (its connection
// to the survey database) that the editors write through.
//
// The window hands it a tree and list pair (SetNode) before each call that fills them. Trees are
// filled lazily: a node whose children are costly gets one placeholder child, so that it can be
// expanded, and its children are read when it is expanded (again on every expansion, which is
// how the editors refresh a tree).
//
// What a node is comes from its kind, stored on the node (NodeKindRole), never from its text: a
// report may be named like any fixed node, like the database, or nothing at all. Failures are
// raised with their number and source and the line asking the user to contact the system
// provider; the window reports them.
class CExportAssistant {
public:
    enum Role {
        NodeKindRole = Qt::UserRole + 1, // the NodeKind
        NodeKeyRole,                     // the node's key (the table and field, the report's name, ...)
        NodeTagRole,                     // the report's OutputID, the query's QueryID, "Table", "Field"
    };
    enum class NodeKind {
        None = 0,    // not a node of these trees
        Placeholder, // stands for children not read yet
        ReportsRoot, // the database file
        OutputReport,
        Report,
        QueryRoot, // the registered query
        Destination,
        Parameters,
        TablesRoot, // the database file
        TopLevelTables,
        Table,
        Field,
    };

    static NodeKind kindOf(const QTreeWidgetItem* node);
    static QString keyOf(const QTreeWidgetItem* node);
    static QVariant tagOf(const QTreeWidgetItem* node);
    // The node's ID (a report's OutputID, a query's QueryID); 0 for a node that has none.
    static qint32 idOf(const QTreeWidgetItem* node);
    // The first child of that kind, or null.
    static QTreeWidgetItem* childOfKind(const QTreeWidgetItem* parent, NodeKind kind);

    CExportAssistant() = default;

    // The store over the model's own connection; raises 91 before InitializeReportNode.
    ReportStore& store();
    bool hasStore() const { return m_store.has_value(); }

    // Makes the pair current for the calls that fill a tree or a list.
    void SetNode(QTreeWidget* tree, QAbstractItemView* list);
    QTreeWidget* treeView() const { return m_oTreeView; }
    QAbstractItemView* listView() const { return m_oListView; }
    // Empties the tree and the list (nodes, items and column headers).
    static void ClearNode(QTreeWidget* tree, QAbstractItemView* list);

    // Opens the model's connection to the database, then builds the reports tree: the database,
    // "Output Report" under it and the reports under that once it is expanded.
    void InitializeReportNode(const QString& databasePath);
    // The tables tree: the database, "Top Level Tables", the tables, their fields.
    void InitializeTopLevelTableNode(const QString& databasePath);
    // The tree of one registered query: the query, its "Destination" and, when its saved query
    // has parameters, its "Parameters". A saved query that does not exist fails and leaves the
    // tree as it was.
    void InitializeUserQueryNode(const QString& queryName, qint32 queryID);
    // Reads the children of a node the user expanded (nothing for a tree's root).
    void ExpandNode(QTreeWidgetItem* node);
    // Lists what the node stands for in the current list: a report's queries, a query's
    // destination or parameter values, a table's rows. Other nodes list nothing (the query's own
    // node empties its list).
    void ListProperties(QTreeWidget* tree, QTreeWidgetItem* node);
    // Sorts a small list by the clicked column (from 0); every click reverses the order.
    static void SortColumn(QTreeWidget* list, int column);

    // Every saved query of the database, for registering.
    void InitDatabaseTableDefs(QListWidget* list);
    // The editors' grids: a header row and one row per macro or value (or per parameter, when the
    // saved query has more), emptied, headed "Excel Macro" or "Value", in the common look.
    void FormatMacroGrid(FlexGrid& grid, const QStringList& macros);
    void FormatParameterGrid(FlexGrid& grid, const QStringList& values, const dao::QueryDef& savedQuery);

    static QString noDestinationText();
    static QString notParameterQueryText() { return QStringLiteral("This is not a parameter query"); }

private:
    void ListReportQueries(QTreeWidgetItem* node);
    void ListQuerySettings(QTreeWidgetItem* node);
    void ListTableContents(QTreeWidgetItem* node);
    void AddRecordNodes(QTreeWidgetItem* parent);
    void AddTableNodes(QTreeWidgetItem* parent);
    void AddFieldNodes(QTreeWidgetItem* tableNode);
    QTreeWidget* smallList() const;
    const dao::Database& database();

    std::optional<ReportStore> m_store;
    QTreeWidget* m_oTreeView = nullptr;
    QAbstractItemView* m_oListView = nullptr;
    bool m_reportHeadersBuilt = false;
};
