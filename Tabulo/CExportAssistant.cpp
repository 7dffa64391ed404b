/*
 * Fills the Export Assistant's tree and list views from a report database. It builds a fixed tree
 * for the reports, for the top-level tables or for one saved query, and expands nodes on demand by
 * replacing a placeholder child with reports, tables or fields. It lists a chosen node's queries,
 * destination settings, parameters or table contents, and sizes the editors' grids. Each node
 * keeps its kind, key and tag in item data roles, which kindOf, keyOf, tagOf and idOf read back
 * and ListProperties dispatches on. SetNode must hand over the tree and list first, and
 * InitializeReportNode opens the store that every later lookup goes through. Most operations run
 * inside guarded, so their failures reach the caller with the contact line added.
 */
#include "CExportAssistant.h"

#include "AssistantImages.h"
#include "CFlexGrid.h"
#include "FlexGrid.h"
#include "TableContentsModel.h"
#include "TabuloGlobals.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <exception>

namespace {

using NodeKind = CExportAssistant::NodeKind;

// The source named in every AppError raised in this file.
const QString kSource = QStringLiteral("CExportAssistant");
// Dynamic property on a list widget that holds its last sort direction; SortColumn flips it, and
// an unset property reads as false.
const char* kSortDescending = "sortDescending";

// Runs a tree or list operation; its failure goes to the caller with the contact line.
template <class F> void guarded(F&& f) {
    // AppErrors gain the contact line, and any other std::exception becomes a dao::err::Engine
    // error carrying its message. Exceptions of other types pass through unchanged.
    try {
        f();
    } catch (const AppError& e) {
        throw ReportStore::withContactLine(e);
    } catch (const std::exception& e) {
        throw ReportStore::withContactLine(
            AppError(dao::err::Engine, kSource, QString::fromLocal8Bit(e.what())));
    }
}

// Kind, key and tag go into column 0's data roles. The tag is stored only when valid, so an
// untagged node gives an invalid QVariant from tagOf and 0 from idOf.
QTreeWidgetItem* makeNode(NodeKind kind, const QString& key, const QString& text, const QIcon& icon,
                          const QVariant& tag = QVariant()) {
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, CExportAssistant::NodeKindRole, int(kind));
    node->setData(0, CExportAssistant::NodeKeyRole, key);
    if (tag.isValid()) node->setData(0, CExportAssistant::NodeTagRole, tag);
    node->setIcon(0, icon);
    return node;
}

void addPlaceholder(QTreeWidgetItem* parent) {
    // A textless child of kind Placeholder makes its parent expandable before anything is read;
    // ExpandNode deletes it with the other children.
    auto* placeholder = new QTreeWidgetItem;
    placeholder->setData(0, CExportAssistant::NodeKindRole, int(NodeKind::Placeholder));
    parent->addChild(placeholder);
}

// The root, its one fixed child and that child's placeholder.
void buildFixedTree(QTreeWidget* tree, NodeKind rootKind, const QString& path, NodeKind childKind,
                    const QString& childText, const QString& childImage) {
    tree->clear();
    // The root's key and text are both the database path.
    QTreeWidgetItem* root =
        makeNode(rootKind, path, path, AssistantImages::nodeIcon(QStringLiteral("access")));
    tree->addTopLevelItem(root);
    QTreeWidgetItem* child = makeNode(childKind, childText, childText, AssistantImages::nodeIcon(childImage));
    root->addChild(child);
    addPlaceholder(child);
    root->setExpanded(true);
}

void clearList(QAbstractItemView* list) {
    // A QTreeWidget loses its rows, columns and header labels. A QTreeView is cleared only through
    // a TableContentsModel, and any other view is left as it is.
    if (auto* small = qobject_cast<QTreeWidget*>(list)) {
        small->clear();
        small->setColumnCount(0);
        small->setHeaderLabels({});
    } else if (auto* view = qobject_cast<QTreeView*>(list)) {
        if (auto* model = qobject_cast<TableContentsModel*>(view->model())) model->clear();
    }
}

void setColumns(QTreeWidget* list, const QStringList& captions) {
    list->setColumnCount(int(captions.size()));
    list->setHeaderLabels(captions);
}

QString text(const QVariant& v) {
    return TableContentsModel::displayText(v);
}

// The few columns of a small list as wide as what they hold.
void fitColumns(QTreeWidget* list) {
    // Header text is measured with the header's own font plus 24 pixels, and each cell with the
    // list's font plus 16. Example: a 40-pixel header and a widest 60-pixel cell give max(64, 76)
    // = 76.
    const QFontMetrics metrics = list->fontMetrics();
    for (int c = 0; c < list->columnCount(); ++c) {
        int width = list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(c)) + 24;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            width = std::max(width, metrics.horizontalAdvance(list->topLevelItem(i)->text(c)) + 16);
        list->setColumnWidth(c, width);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Nodes

CExportAssistant::NodeKind CExportAssistant::kindOf(const QTreeWidgetItem* node) {
    // A null node reads as NodeKind::None.
    return node ? NodeKind(node->data(0, NodeKindRole).toInt()) : NodeKind::None;
}

QString CExportAssistant::keyOf(const QTreeWidgetItem* node) {
    return node ? node->data(0, NodeKeyRole).toString() : QString();
}

QVariant CExportAssistant::tagOf(const QTreeWidgetItem* node) {
    return node ? node->data(0, NodeTagRole) : QVariant();
}

// Only Int tags count. Table and Field nodes, tagged with the strings "Table" and "Field", give 0,
// as do untagged nodes.
qint32 CExportAssistant::idOf(const QTreeWidgetItem* node) {
    const QVariant tag = tagOf(node);
    if (tag.typeId() != QMetaType::Int) return 0;
    return tag.toInt();
}

// Returns the first child of the kind, or null for a null parent or no match.
QTreeWidgetItem* CExportAssistant::childOfKind(const QTreeWidgetItem* parent, NodeKind kind) {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (kindOf(parent->child(i)) == kind) return parent->child(i);
    return nullptr;
}

QString CExportAssistant::noDestinationText() {
    return QStringLiteral(
        "Destination settings have not been entered or a template is not required for this report.");
}

// ---------------------------------------------------------------------------------------------
// The pair and the connection

ReportStore& CExportAssistant::store() {
    // Raises 91 until InitializeReportNode has opened a store.
    if (!m_store)
        throw AppError(91, kSource, QStringLiteral("Object variable or With block variable not set"));
    return *m_store;
}

const dao::Database& CExportAssistant::database() {
    return store().database();
}

void CExportAssistant::SetNode(QTreeWidget* tree, QAbstractItemView* list) {
    // Only the pointers are kept; every later tree and list call uses them.
    m_oTreeView = tree;
    m_oListView = list;
}

void CExportAssistant::ClearNode(QTreeWidget* tree, QAbstractItemView* list) {
    if (tree) tree->clear();
    clearList(list);
}

QTreeWidget* CExportAssistant::smallList() const {
    // The report, destination and parameter lists need a QTreeWidget; any other view, including a
    // QTreeView, raises 91.
    auto* list = qobject_cast<QTreeWidget*>(m_oListView);
    if (!list) throw AppError(91, kSource, QStringLiteral("Object variable or With block variable not set"));
    return list;
}

// ---------------------------------------------------------------------------------------------
// Trees

void CExportAssistant::InitializeReportNode(const QString& databasePath) {
    guarded([&] {
        // The old store is closed before the new one opens. If the open fails, m_store stays empty
        // and store() raises 91 afterwards.
        m_store.reset();
        m_store.emplace(ReportStore::open(databasePath));
        buildFixedTree(m_oTreeView, NodeKind::ReportsRoot, databasePath, NodeKind::OutputReport,
                       QStringLiteral("Output Report"), QStringLiteral("eye"));
    });
}

void CExportAssistant::InitializeTopLevelTableNode(const QString& databasePath) {
    guarded([&] {
        buildFixedTree(m_oTreeView, NodeKind::TablesRoot, databasePath, NodeKind::TopLevelTables,
                       QStringLiteral("Top Level Tables"), QStringLiteral("tableX"));
    });
}

void CExportAssistant::InitializeUserQueryNode(const QString& queryName, qint32 queryID) {
    guarded([&] {
        // Looked up first: a query that is gone leaves the tree as it was.
        const dao::QueryDef saved = database().QueryDefs(queryName);
        m_oTreeView->clear();
        // The query ID is the tag here and on both children, so idOf returns it for the root,
        // Destination and Parameters nodes.
        QTreeWidgetItem* root = makeNode(NodeKind::QueryRoot, queryName, queryName,
                                         AssistantImages::nodeIcon(QStringLiteral("openbook")), queryID);
        m_oTreeView->addTopLevelItem(root);
        const QIcon dot = AssistantImages::nodeIcon(QStringLiteral("emptydot"), QStringLiteral("litdot"));
        root->addChild(makeNode(NodeKind::Destination, QStringLiteral("Destination"),
                                QStringLiteral("Destination"), dot, queryID));
        // A Parameters node is added only when the saved query has parameters at this moment.
        if (saved.parameterCount() > 0)
            root->addChild(makeNode(NodeKind::Parameters, QStringLiteral("Parameters"),
                                    QStringLiteral("Parameters"), dot, queryID));
        root->setExpanded(true);
    });
}

void CExportAssistant::ExpandNode(QTreeWidgetItem* node) {
    // The kind is read before the null check, which kindOf tolerates. This method is not guarded
    // itself; its three callees are.
    const NodeKind kind = kindOf(node);
    if (!node || !node->parent()) return; // a root has nothing to read
    // Every child, the placeholder included, is deleted, so expanding a node again reads it afresh
    // from the database.
    while (node->childCount() > 0)
        delete node->takeChild(0);
    switch (kind) {
    case NodeKind::OutputReport:
        AddRecordNodes(node);
        break;
    case NodeKind::TopLevelTables:
        AddTableNodes(node);
        break;
    case NodeKind::Table:
        AddFieldNodes(node);
        break;
    default:
        break;
    }
}

void CExportAssistant::AddRecordNodes(QTreeWidgetItem* parent) {
    guarded([&] {
        const QIcon dot = AssistantImages::nodeIcon(QStringLiteral("emptydot"), QStringLiteral("litdot"));
        // Each report node carries the report's ID as its tag, which ListReportQueries reads
        // through idOf.
        for (const ReportListEntry& report : store().OutputReports())
            parent->addChild(makeNode(NodeKind::Report, report.text, report.text, dot, report.id));
    });
}

void CExportAssistant::AddTableNodes(QTreeWidgetItem* parent) {
    guarded([&] {
        const dao::Database& db = database();
        const QIcon bulb = AssistantImages::nodeIcon(QStringLiteral("lightoff"), QStringLiteral("lighton"));
        for (const QString& name : db.TableDefNames()) {
            const dao::TableDef def = db.TableDefs(name);
            long otherIndexes = 0;
            // The callback returns false to stop after the single COUNT row.
            db.ForEachRow(QStringLiteral("SELECT COUNT(*) FROM pragma_index_list(?)"), {name},
                          [&otherIndexes](const dao::RowReader& r) {
                              otherIndexes = long(r.integer(0));
                              return false;
                          });
            const bool hasPrimaryKey = !def.primaryKey.isEmpty();
            // A table with neither a primary key nor any index is never shown.
            if (!hasPrimaryKey && otherIndexes == 0) continue; // no index at all
            // tblESTIMATE_DEFINITION and tblOUT* tables are shown whenever they have a key or an
            // index. Any other table needs a primary key and at least one row. An unlisted table
            // with indexes but no primary key is skipped.
            bool listed =
                name == QLatin1String("tblESTIMATE_DEFINITION") || name.startsWith(QLatin1String("tblOUT"));
            if (!listed && hasPrimaryKey) {
                // The primary key qualifies once it holds a key: the table has rows.
                db.ForEachRow(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"%1\")")
                                  .arg(QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))),
                              {}, [&listed](const dao::RowReader& r) {
                                  listed = r.integer(0) != 0;
                                  return false;
                              });
            }
            if (!listed) continue;
            // The tag is the string "Table", which idOf turns into 0; the placeholder makes the
            // table expandable to its fields.
            QTreeWidgetItem* table = makeNode(NodeKind::Table, name, name, bulb, QStringLiteral("Table"));
            parent->addChild(table);
            addPlaceholder(table);
        }
    });
}

void CExportAssistant::AddFieldNodes(QTreeWidgetItem* tableNode) {
    guarded([&] {
        const QString table = keyOf(tableNode);
        dao::TableDef def;
        try {
            def = database().TableDefs(table);
        } catch (const AppError& e) {
            // A table that has gone leaves its node empty, since ExpandNode has already removed
            // the placeholder.
            if (e.number() == dao::err::ItemNotFound || e.number() == dao::err::NoSuchTable) return;
            throw;
        }
        const QIcon dot = AssistantImages::nodeIcon(QStringLiteral("emptydot"), QStringLiteral("litdot"));
        for (const dao::FieldDef& field : def.fields)
            tableNode->addChild(makeNode(NodeKind::Field, table + QLatin1Char('_') + field.name, field.name,
                                         dot, QStringLiteral("Field")));
    });
}

// ---------------------------------------------------------------------------------------------
// Lists

void CExportAssistant::ListProperties(QTreeWidget* /*tree*/, QTreeWidgetItem* node) {
    // The tree argument is unused. Kinds other than those listed, such as Field or the tables
    // root, leave the list untouched.
    switch (kindOf(node)) {
    case NodeKind::ReportsRoot:
    case NodeKind::OutputReport:
    case NodeKind::Report:
        ListReportQueries(node);
        break;
    case NodeKind::QueryRoot:
    case NodeKind::Destination:
    case NodeKind::Parameters:
        ListQuerySettings(node);
        break;
    case NodeKind::Table:
        ListTableContents(node);
        break;
    default:
        break;
    }
}

void CExportAssistant::ListReportQueries(QTreeWidgetItem* node) {
    // Only a report has queries; the other nodes leave the list as it is.
    if (kindOf(node) != NodeKind::Report) return;
    guarded([&] {
        QTreeWidget* list = smallList();
        dao::Recordset rs = store().InitSelectedReportQueries(idOf(node));
        // The two columns are set up once per object; the rows are cleared and refilled on every
        // call.
        if (!m_reportHeadersBuilt) {
            setColumns(list, {QStringLiteral("QueryName"), QStringLiteral("QueryID")});
            m_reportHeadersBuilt = true;
        }
        list->clear();
        for (; !rs.isEOF(); rs.MoveNext())
            list->addTopLevelItem(new QTreeWidgetItem(QStringList{
                text(rs.Fields(QStringLiteral("QueryName"))), text(rs.Fields(QStringLiteral("QueryID")))}));
        fitColumns(list);
    });
}

void CExportAssistant::ListQuerySettings(QTreeWidgetItem* node) {
    guarded([&] {
        QTreeWidget* list = smallList();
        // Clears rows, columns and header labels before either branch fills them.
        clearList(list);
        const qint32 queryID = idOf(node);
        if (kindOf(node) == NodeKind::Destination) {
            const QStringList fields = {QStringLiteral("ExcelTemplate"),  QStringLiteral("ExcelSheetName"),
                                        QStringLiteral("ExcelTargetRow"), QStringLiteral("ExcelTargetColumn"),
                                        QStringLiteral("ExcelMacros"),    QStringLiteral("Author")};
            setColumns(list, fields);
            dao::Recordset rs = store().InitQueryDestination(queryID);
            for (; !rs.isEOF(); rs.MoveNext()) {
                // A Null template shows the no-destination message and skips that row.
                if (rs.isNull(fields[0])) {
                    MessageService::MsgBox(noDestinationText(), vb::Information,
                                           QStringLiteral("Excel Export Assistant"));
                    continue;
                }
                auto* item = new QTreeWidgetItem(QStringList{text(rs.Fields(fields[0]))});
                list->addTopLevelItem(item);
                // A Null ends the row: the cells after it stay empty.
                for (int c = 1; c < fields.size() && !rs.isNull(fields[c]); ++c)
                    item->setText(c, text(rs.Fields(fields[c])));
            }
            fitColumns(list);
        } else if (kindOf(node) == NodeKind::Parameters) {
            // The query name comes from the root's key, trimmed; a Parameters node's parent is
            // that root.
            QTreeWidgetItem* root = node->parent() ? node->parent() : node;
            dao::QueryDef saved;
            try {
                saved = database().QueryDefs(keyOf(root).trimmed());
            } catch (const AppError& e) {
                if (e.number() == dao::err::ItemNotFound) return; // the saved query is gone
                throw;
            }
            // The query may have lost its parameters since the tree was built, so the count is
            // checked again here.
            if (saved.parameterCount() == 0) {
                clearList(list);
                MessageService::MsgBox(notParameterQueryText(), vb::OKOnly, g_oApp.Title());
                return;
            }
            QStringList names;
            for (int k = 0; k < saved.parameterCount(); ++k)
                names << saved.Parameters(k).name;
            setColumns(list, names);
            dao::Recordset rs = store().InitQueryParameters(queryID);
            for (; !rs.isEOF(); rs.MoveNext()) {
                // A Null value ends the listing at once, without fitting the columns.
                if (rs.isNull(QStringLiteral("DefaultQueryParameters"))) return;
                // Stored as one text, the values parted by "/"; an empty text is one empty value.
                const QStringList values =
                    rs.Fields(QStringLiteral("DefaultQueryParameters")).toString().split(QLatin1Char('/'));
                auto* item = new QTreeWidgetItem(QStringList{values.first()});
                list->addTopLevelItem(item);
                for (int c = 1; c < values.size(); ++c) {
                    // A value beyond the parameter columns raises 35600; the row stays partly
                    // filled.
                    if (c >= list->columnCount())
                        throw AppError(35600, kSource, QStringLiteral("Index out of bounds"));
                    item->setText(c, values[c]);
                }
            }
            fitColumns(list);
        }
    });
}

void CExportAssistant::ListTableContents(QTreeWidgetItem* node) {
    guarded([&] {
        // Table contents need a QTreeView whose model is a TableContentsModel; otherwise 91 is
        // raised.
        auto* view = qobject_cast<QTreeView*>(m_oListView);
        auto* model = view ? qobject_cast<TableContentsModel*>(view->model()) : nullptr;
        if (!model)
            throw AppError(91, kSource, QStringLiteral("Object variable or With block variable not set"));
        model->setTable(database(), keyOf(node));
    });
}

void CExportAssistant::SortColumn(QTreeWidget* list, int column) {
    if (!list) return;
    // Each call reverses the last direction, so the first sort of a list is descending.
    const bool descending = !list->property(kSortDescending).toBool();
    list->setProperty(kSortDescending, descending);
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    list->header()->setSortIndicator(column, order);
    list->setSortingEnabled(true);
    list->sortItems(column, order);
}

// ---------------------------------------------------------------------------------------------
// The editors' lists and grids

void CExportAssistant::InitDatabaseTableDefs(QListWidget* list) {
    guarded([&] {
        list->clear();
        // Fills the list with the database's saved query names, in the order QueryDefNames returns
        // them.
        for (const QString& name : database().QueryDefNames())
            list->addItem(name);
    });
}

namespace {
void formatGrid(FlexGrid& grid, int rows, const QString& header) {
    // The CFlexGrid object serves only to hold the row and column counts set on the grid.
    CFlexGrid wrapper;
    wrapper.setNumberRows(rows);
    wrapper.setNumberColumns(2);
    grid.setCols(wrapper.NumberColumns());
    grid.setRows(wrapper.NumberRows());
    grid.Clear();
    // Two columns: an untitled first column and the given header; the row count includes the
    // header row.
    grid.setFormatString(CFlexGrid::HeaderString(2, {QString(), header}));
    CFlexGrid::BasicStyle(grid);
}
} // namespace

void CExportAssistant::FormatMacroGrid(FlexGrid& grid, const QStringList& macros) {
    // One row per macro plus the header row: three macros give four rows.
    guarded([&] { formatGrid(grid, int(macros.size()) + 1, QStringLiteral("Excel Macro")); });
}

void CExportAssistant::FormatParameterGrid(FlexGrid& grid, const QStringList& values,
                                           const dao::QueryDef& savedQuery) {
    guarded([&] {
        const int parameters = savedQuery.parameterCount();
        // Rows follow the larger of the parameter and value counts, plus the header row: two
        // parameters and three values give four rows.
        const int rows = parameters > values.size() ? parameters + 1 : int(values.size()) + 1;
        formatGrid(grid, rows, QStringLiteral("Value"));
    });
}
