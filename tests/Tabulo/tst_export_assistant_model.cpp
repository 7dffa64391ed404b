// The Export Assistant's model: the three lazy trees, what each list shows for a node, the
// messages and failures of the listers, the small lists' column sort and the table contents
// listed without being copied.

#include "AssistantFixture.h"
#include "CExportAssistant.h"
#include "TableContentsModel.h"
#include "TestSupport.h"
#include "dao/SqliteConnection.h"
#include "dao/reads/PieceSort.h"
#include "dao/reads/TableRowKey.h"
#include "forms/MessageService.h"

#include <QHeaderView>
#include <QListWidget>
#include <QScopeGuard>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <sqlite3.h>

using NodeKind = CExportAssistant::NodeKind;

namespace {

// Collects the column-0 text of each direct child of the node, in child order, so a test can
// compare what ExpandNode put under a node against an exact list; grandchildren are not read.
QStringList childTexts(const QTreeWidgetItem* node) {
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

// Gives the header caption of each column; a list whose columns were cleared has a column count of
// 0 and so yields an empty list.
QStringList headers(const QTreeWidget* list) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c)
        out << list->headerItem()->text(c);
    return out;
}

// Turns each top-level item into one list of its texts across all columns; nested items are
// skipped, which is enough because the property lists here are flat.
QList<QStringList> rows(const QTreeWidget* list) {
    QList<QStringList> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        out << cells;
    }
    return out;
}

// Lists the prompts of every message shown since the last MessageService::clear(), in the order
// shown() keeps them.
QStringList messages() {
    QStringList out;
    for (const auto& s : MessageService::shown())
        out << s.prompt;
    return out;
}

} // namespace

// Each test gets a fresh sandbox database from init(), and cleanup() takes everything down again,
// so no test sees rows, saved queries or sort state left by another.
class TestExportAssistantModel : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;
    // The survey database made in the sandbox for the current test; the reports and tables roots
    // are built from it.
    QString path;
    std::unique_ptr<CExportAssistant> model;
    std::unique_ptr<QTreeWidget> tree;
    std::unique_ptr<QTreeWidget> list;
    std::unique_ptr<QTreeView> contentsView;
    // Owned through its Qt parent contentsView, so it goes when contentsView is reset and is never
    // deleted through this pointer.
    TableContentsModel* contents = nullptr;

    // Opens the model on the survey database by building the reports root, then expands its first
    // child, "Output Report", and returns that node; the other helpers and tests rely on the
    // connection made here.
    QTreeWidgetItem* reportsTree() {
        model->SetNode(tree.get(), list.get());
        model->InitializeReportNode(path);
        QTreeWidgetItem* output = tree->topLevelItem(0)->child(0);
        model->ExpandNode(output);
        return output;
    }
    // Linear search of the output node's children by stored id; returns nullptr when no report
    // carries the id, which callers check with QVERIFY.
    QTreeWidgetItem* report(QTreeWidgetItem* output, qint32 id) {
        for (int i = 0; i < output->childCount(); ++i)
            if (CExportAssistant::idOf(output->child(i)) == id) return output->child(i);
        return nullptr;
    }
    // The user-query tree in `tree`, its list in `list`.
    QTreeWidgetItem* queryTree(const QString& name, qint32 id) {
        // The query tree reads from the store that building the reports tree opens, so that tree
        // is built first when there is no store; SetNode then binds the same widgets again so the
        // query tree replaces it.
        if (!model->hasStore()) reportsTree();
        model->SetNode(tree.get(), list.get());
        model->InitializeUserQueryNode(name, id);
        return tree->topLevelItem(0);
    }

private slots:
    // The fixture database is created before the model, so every model call in a test finds its
    // tables and saved queries in place.
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        path = box->path(QStringLiteral("survey.db3"));
        assistantfixture::create(path);
        model = std::make_unique<CExportAssistant>();
        tree = std::make_unique<QTreeWidget>();
        list = std::make_unique<QTreeWidget>();
        contentsView = std::make_unique<QTreeView>();
        contents = new TableContentsModel(contentsView.get());
        contentsView->setModel(contents);
        MessageService::clear();
    }
    // Views go before the model they display, and the global database and file are released before
    // the sandbox folder holding the database is removed.
    void cleanup() {
        contentsView.reset();
        list.reset();
        tree.reset();
        model.reset();
        g_oDatabase.Close();
        g_oFile = CFile();
        box.reset();
    }

    // The Output Report node starts with a single placeholder child, and only expanding it reads
    // the reports from the database.
    void theReportsTreeIsReadWhenExpanded() {
        model->SetNode(tree.get(), list.get());
        model->InitializeReportNode(path);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), path);
        QCOMPARE(CExportAssistant::kindOf(root), NodeKind::ReportsRoot);
        QVERIFY(root->isExpanded());
        QTreeWidgetItem* output = root->child(0);
        QCOMPARE(output->text(0), QStringLiteral("Output Report"));
        QCOMPARE(CExportAssistant::kindOf(output), NodeKind::OutputReport);
        QCOMPARE(output->childCount(), 1);
        QCOMPARE(CExportAssistant::kindOf(output->child(0)), NodeKind::Placeholder);

        // Twice: the children are read again, never added twice; by name, letter case aside.
        model->ExpandNode(output);
        // A second expansion replaces the children instead of appending, so the count stays at
        // five.
        model->ExpandNode(output);
        // Reports whose names equal the path or the texts of other nodes, and one with no name,
        // are still plain reports, sorted by name with the unnamed one first.
        QCOMPARE(childTexts(output),
                 (QStringList{QString(), path, QStringLiteral("Output Report"),
                              QStringLiteral("Top Level Tables"), QStringLiteral("Weekly summary")}));
        for (int i = 0; i < output->childCount(); ++i)
            QCOMPARE(CExportAssistant::kindOf(output->child(i)), NodeKind::Report);
        // An id close to the largest qint32 comes back from the node unchanged.
        QCOMPARE(CExportAssistant::idOf(report(output, 2147483000)), 2147483000);
        // A root is never read again.
        model->ExpandNode(root);
        QCOMPARE(root->childCount(), 1);
    }

    // Each row picks a report whose name could be confused with another node; queries are listed
    // by name, and firstID is the QueryID shown in the first row.
    void aReportIsAReportWhateverItsName_data() {
        QTest::addColumn<qint32>("outputID");
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<QString>("firstID");
        QTest::newRow("named like the reports node") << 2 << QStringList{"qryAll"} << "2";
        QTest::newRow("named like the tables node") << 2147483000 << QStringList{"qryGone"} << "2000000000";
        QTest::newRow("without a name") << 3 << QStringList{} << "";
        QTest::newRow("named like the database") << 5 << QStringList{"qryUpTo"} << "1";
        QTest::newRow("several queries, by name")
            << 1 << QStringList{"qryAll", "qryBetween", "qryUpTo"} << "2";
    }
    void aReportIsAReportWhateverItsName() {
        QFETCH(qint32, outputID);
        QFETCH(QStringList, queries);
        QTreeWidgetItem* node = report(reportsTree(), outputID);
        QVERIFY(node);
        model->ListProperties(tree.get(), node);
        QCOMPARE(headers(list.get()), (QStringList{"QueryName", "QueryID"}));
        QStringList names;
        for (const QStringList& row : rows(list.get()))
            names << row[0];
        QCOMPARE(names, queries);
        // QTEST is only reached when a first row exists, because a report without queries lists
        // none.
        if (!queries.isEmpty()) QTEST(list->topLevelItem(0)->text(1), "firstID");
    }

    // After the report fills the list with its three queries, selecting the reports root and then
    // Output Report leaves those three rows in place and shows no message.
    void theReportsRootListsNothing() {
        QTreeWidgetItem* output = reportsTree();
        model->ListProperties(tree.get(), report(output, 1));
        model->ListProperties(tree.get(), tree->topLevelItem(0));
        model->ListProperties(tree.get(), output);
        QCOMPARE(list->topLevelItemCount(), 3);
        QVERIFY(MessageService::shown().isEmpty());
    }

    // The last row checks that the saved query is found whatever the letter case of the name
    // passed in.
    void theQueryTree_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint32>("id");
        QTest::addColumn<QStringList>("children");
        QTest::newRow("with parameters") << "qryUpTo" << 1 << QStringList{"Destination", "Parameters"};
        QTest::newRow("without parameters") << "qryAll" << 2 << QStringList{"Destination"};
        QTest::newRow("name in other letter case")
            << "QRYBETWEEN" << 3 << QStringList{"Destination", "Parameters"};
    }
    // The root keeps the name exactly as passed, and every child node carries the query's id so
    // later listings can find the query again.
    void theQueryTree() {
        QFETCH(QString, name);
        QFETCH(qint32, id);
        QTreeWidgetItem* root = queryTree(name, id);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(root->text(0), name);
        QCOMPARE(CExportAssistant::kindOf(root), NodeKind::QueryRoot);
        QCOMPARE(CExportAssistant::idOf(root), id);
        QTEST(childTexts(root), "children");
        QVERIFY(root->isExpanded());
        for (int i = 0; i < root->childCount(); ++i)
            QCOMPARE(CExportAssistant::idOf(root->child(i)), id);
    }

    // A failing InitializeUserQueryNode throws 3265 and keeps the tree it already showed, here the
    // qryUpTo query.
    void aSavedQueryThatIsGoneLeavesTheTree() {
        queryTree(QStringLiteral("qryUpTo"), 1);
        try {
            model->InitializeUserQueryNode(QStringLiteral("qryGone"), 2000000000);
            QFAIL("no error");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), 3265L);
            QVERIFY(e.description().endsWith(
                QStringLiteral("Contact the system provider if this problem persists.")));
        }
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("qryUpTo"));
    }

    // Listing the Destination node of a query that was never saved sets the six headers, adds no
    // row and shows an information message.
    void theDestination() {
        // Never saved: the message, the six headers and no item.
        QTreeWidgetItem* root = queryTree(QStringLiteral("qryUpTo"), 1);
        model->ListProperties(tree.get(), CExportAssistant::childOfKind(root, NodeKind::Destination));
        QCOMPARE(headers(list.get()), (QStringList{"ExcelTemplate", "ExcelSheetName", "ExcelTargetRow",
                                                   "ExcelTargetColumn", "ExcelMacros", "Author"}));
        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(MessageService::lastShown().prompt, CExportAssistant::noDestinationText());
        QCOMPARE(MessageService::lastShown().title, QStringLiteral("Excel Export Assistant"));
        QCOMPARE(MessageService::lastShown().style, int(vb::Information));

        // Saved: one item in the column order.
        MessageService::clear();
        root = queryTree(QStringLiteral("qryAll"), 2);
        model->ListProperties(tree.get(), CExportAssistant::childOfKind(root, NodeKind::Destination));
        // The stored values appear as they are, macros included, in the same order as the headers.
        QCOMPARE(rows(list.get()), (QList<QStringList>{{"/data/t.xls", "Data", "4", "2", "A//B", "jdoe"}}));
        QVERIFY(MessageService::shown().isEmpty());
        // The query's own node empties the list.
        model->ListProperties(tree.get(), root);
        QCOMPARE(list->columnCount(), 0);
        QCOMPARE(list->topLevelItemCount(), 0);
    }

    // Stored values are separated by slashes and shared out over the query's two parameters First
    // and Last: missing values show as empty cells, "/9" keeps its empty first value, and a Null
    // value lists no row at all.
    void theParameters_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QList<QStringList>>("shown");
        QTest::newRow("one value per parameter") << QVariant("7/9") << QList<QStringList>{{"7", "9"}};
        QTest::newRow("fewer values") << QVariant("2005") << QList<QStringList>{{"2005", ""}};
        QTest::newRow("empty values kept") << QVariant("/9") << QList<QStringList>{{"", "9"}};
        QTest::newRow("the empty text") << QVariant("") << QList<QStringList>{{"", ""}};
        QTest::newRow("never saved") << QVariant() << QList<QStringList>{};
    }
    void theParameters() {
        QFETCH(QVariant, stored);
        // The value is stored before the query tree is built, so the listing reads the new value.
        g_oDatabase.Execute(
            QStringLiteral("UPDATE tblUserQueries SET DefaultQueryParameters = ? WHERE QueryID = 3"),
            {stored});
        QTreeWidgetItem* root = queryTree(QStringLiteral("qryBetween"), 3);
        model->ListProperties(tree.get(), CExportAssistant::childOfKind(root, NodeKind::Parameters));
        QCOMPARE(headers(list.get()), (QStringList{"First", "Last"}));
        QTEST(rows(list.get()), "shown");
        QVERIFY(MessageService::shown().isEmpty());
    }

    // The tree is built once, before the database is changed, so its Parameters node outlives each
    // change made below.
    void parameterFailures() {
        // More stored values than the saved query has parameters.
        QTreeWidgetItem* root = queryTree(QStringLiteral("qryUpTo"), 1);
        g_oDatabase.Execute(
            QStringLiteral("UPDATE tblUserQueries SET DefaultQueryParameters = '1/2' WHERE QueryID = 1"));
        // Two stored values against qryUpTo's single parameter make the listing throw 35600.
        QCOMPARE(testsupport::errorOf([&] {
                     model->ListProperties(tree.get(),
                                           CExportAssistant::childOfKind(root, NodeKind::Parameters));
                 }),
                 35600L);
        // The saved query lost its parameters since the tree was built.
        g_oDatabase.Execute(QStringLiteral("DELETE FROM MSysQueryParameters WHERE QueryName = 'qryUpTo'"));
        // With no parameter rows left, the listing shows an OK-only message and leaves no columns.
        model->ListProperties(tree.get(), CExportAssistant::childOfKind(root, NodeKind::Parameters));
        QCOMPARE(messages(), QStringList{CExportAssistant::notParameterQueryText()});
        QCOMPARE(MessageService::lastShown().style, int(vb::OKOnly));
        QCOMPARE(list->columnCount(), 0);
        // Or is gone altogether: nothing is listed, nothing is said.
        MessageService::clear();
        g_oDatabase.Execute(QStringLiteral("DELETE FROM MSysQueries WHERE Name = 'qryUpTo'"));
        // With the saved query deleted as well, nothing is listed and no message is shown.
        model->ListProperties(tree.get(), CExportAssistant::childOfKind(root, NodeKind::Parameters));
        QVERIFY(MessageService::shown().isEmpty());
    }

    // Binding the contents view as the list makes table nodes show their rows there instead of in
    // a widget list.
    void theTablesTree() {
        reportsTree();
        model->SetNode(tree.get(), contentsView.get());
        model->InitializeTopLevelTableNode(path);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(CExportAssistant::kindOf(root), NodeKind::TablesRoot);
        QTreeWidgetItem* tables = root->child(0);
        QCOMPARE(tables->text(0), QStringLiteral("Top Level Tables"));
        QCOMPARE(CExportAssistant::kindOf(tables->child(0)), NodeKind::Placeholder);
        model->ExpandNode(tables);
        const QStringList listed = childTexts(tables);
        // Tables holding rows under a primary key, and the estimate and output tables even empty.
        for (const char* name : {"tblNumbers", "tblExportableResults", "tblUserQueries", "tblSpecies",
                                 "tblESTIMATE_DEFINITION", "tblOUTPUT_Cpue", "tblOUTPUT_CATCH"})
            QVERIFY2(listed.contains(QString::fromLatin1(name)), name);
        // Not empty keyed tables, tables without an index, the saved-query catalogue.
        for (const char* name : {"tblEmptyKeyed", "tblNoIndex", "tblCatchSurveys", "MSysQueries"})
            QVERIFY2(!listed.contains(QString::fromLatin1(name)), name);

        // childTexts keeps child order, so an index into it is also an index into the children.
        QTreeWidgetItem* numbers = tables->child(int(listed.indexOf(QStringLiteral("tblNumbers"))));
        QCOMPARE(CExportAssistant::kindOf(numbers), NodeKind::Table);
        QCOMPARE(CExportAssistant::tagOf(numbers).toString(), QStringLiteral("Table"));
        QCOMPARE(CExportAssistant::kindOf(numbers->child(0)), NodeKind::Placeholder);
        model->ExpandNode(numbers);
        QCOMPARE(childTexts(numbers), (QStringList{"N", "Week", "Name", "Seen"}));
        // A field node's key joins table and field names with an underscore, e.g. tblNumbers_Week.
        QCOMPARE(CExportAssistant::keyOf(numbers->child(1)), QStringLiteral("tblNumbers_Week"));
        QCOMPARE(CExportAssistant::tagOf(numbers->child(1)).toString(), QStringLiteral("Field"));
        QCOMPARE(CExportAssistant::kindOf(numbers->child(1)), NodeKind::Field);

        // A table lists its rows; other nodes of the tree list nothing.
        model->ListProperties(tree.get(), numbers);
        QCOMPARE(contents->totalRows(), 2500L);
        model->ListProperties(tree.get(), numbers->child(0));
        model->ListProperties(tree.get(), tables);
        QCOMPARE(contents->table(), QStringLiteral("tblNumbers"));
    }

    // The contents start with one block of rows; three more fetches reach all 2500 rows, after
    // which canFetchMore is false.
    void theTableContentsAreReadAsShown() {
        contents->setTable(g_oDatabase, QStringLiteral("tblNumbers"));
        QCOMPARE(contents->captions(), (QStringList{"N", "Week", "Name", "Seen"}));
        QCOMPARE(contents->totalRows(), 2500L);
        QCOMPARE(contents->rowCount(), int(TableContentsModel::kBlock));
        QVERIFY(contents->canFetchMore({}));
        contents->fetchMore({});
        contents->fetchMore({});
        contents->fetchMore({});
        QCOMPARE(contents->rowCount(), 2500);
        QVERIFY(!contents->canFetchMore({}));
        QCOMPARE(contents->text(0, 0), QStringLiteral("1"));
        QCOMPARE(contents->text(0, 2), QStringLiteral("A1"));
        QCOMPARE(contents->text(1, 2), QString()); // Null: an empty cell
        QCOMPARE(contents->text(2499, 0), QStringLiteral("2500"));
        QCOMPARE(contents->data(contents->index(2, 2)).toString(), QStringLiteral("b3"));
        QVERIFY(!contents->text(0, 3).isEmpty());

        // Sorted by Week as numbers, descending, the largest week is 6, and the first row holding
        // it is N 6, because ties stay in table order.
        contents->sortBy(1, TableContentsModel::SortKind::Number, true);
        QCOMPARE(contents->text(0, 1), QStringLiteral("6"));
        QCOMPARE(contents->text(0, 0), QStringLiteral("6")); // ties keep the table's order
        // Ascending text order puts the Null names first: A1 at position 833 means 833 empty cells
        // come before it.
        contents->sortBy(2, TableContentsModel::SortKind::Text, false);
        QCOMPARE(contents->text(2499, 2), QStringLiteral("b999"));
        QCOMPARE(contents->text(833, 2), QStringLiteral("A1")); // after the empty cells, letter case aside

        // A table that does not exist throws 3265 and leaves the model with no rows.
        QCOMPARE(testsupport::errorOf([&] { contents->setTable(g_oDatabase, QStringLiteral("tblNope")); }),
                 3265L);
        QCOMPARE(contents->totalRows(), 0L);
    }

    // Every sort is row for row the order of the ORDER BY that sorted the contents before their
    // values were read in pieces: numbers first (the others after them, either way round), dates by
    // the field, each with the field's own collating sequence, text letter case aside; then the
    // table's order. Every field of a table with rowids, one without, and one whose rowid names are
    // all taken, each read in many small pieces.
    void everySortIsTheOrderOfItsOrderBy_data() {
        // The last two rows use the same table; the data tag alone decides whether its text keys
        // include Nulls.
        QTest::addColumn<QString>("table");
        QTest::newRow("rowids") << "tblMixed";
        QTest::newRow("without rowids") << "tblMixedWithout";
        QTest::newRow("rowid names taken") << "tblMixedTaken";
        QTest::newRow("rowid names taken, Nulls in the key") << "tblMixedTaken";
    }
    void everySortIsTheOrderOfItsOrderBy() {
        QFETCH(QString, table);
        g_oDatabase.Execute(QStringLiteral(
            "CREATE TABLE tblMixed (K INTEGER PRIMARY KEY, A, B COLLATE NOCASE, C COLLATE RTRIM)"));
        g_oDatabase.Execute(
            QStringLiteral("CREATE TABLE tblMixedWithout (K TEXT COLLATE NOCASE PRIMARY KEY, A, "
                           "B COLLATE NOCASE, C COLLATE RTRIM) WITHOUT ROWID"));
        // Columns named rowid, _rowid_ and oid take every rowid alias, so the rows can only be
        // found again through the declared key.
        g_oDatabase.Execute(QStringLiteral(
            "CREATE TABLE tblMixedTaken (rowid TEXT PRIMARY KEY, _rowid_ COLLATE NOCASE, oid COLLATE RTRIM, "
            "A)"));
        // 150 rows cycle by i % 10 through Null, integers, reals, text in both letter cases, a
        // blob, text with a trailing space for the RTRIM column, date-like text, the text '10' and
        // non-ASCII text, so every sort kind meets mixed types.
        const QString values = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150), v(i, x) AS "
            "(SELECT i, CASE i % 10 WHEN 0 THEN NULL WHEN 1 THEN i % 4 WHEN 2 THEN (i % 4) + 0.5 WHEN 3 THEN "
            "'x' || (i % 3) WHEN 4 THEN 'X' || (i % 3) WHEN 5 THEN x'41' WHEN 6 THEN 'x' || (i % 3) || ' ' "
            "WHEN 7 THEN '2009-03-0' || (i % 5) WHEN 8 THEN '10' ELSE 'é' END FROM n) ");
        // tblMixed is keyed by the integer i; the other tables by text 'k' || i, or Null on every
        // fifth row when the tag asks for Nulls.
        const QString key = table == QLatin1String("tblMixed") ? QStringLiteral("i")
                            : QByteArray(QTest::currentDataTag()).contains("Nulls")
                                ? QStringLiteral("CASE WHEN i % 5 = 0 THEN NULL ELSE 'k' || i END")
                                : QStringLiteral("'k' || i");
        g_oDatabase.Execute(
            QStringLiteral("INSERT INTO %1 %2 SELECT %3, x, x, x FROM v").arg(table, values, key));
        // At most seven keys per piece makes each sort read its values in many small pieces; the
        // guard restores the default of 0 even when a QVERIFY returns early.
        dao::PieceSort::setMostKeysPerPiece(7);
        const auto unset = qScopeGuard([] { dao::PieceSort::setMostKeysPerPiece(0); });
        contents->setTable(g_oDatabase, table);
        // The table's FROM clause and key expression; the key is appended to the ORDER BY so ties
        // fall back to the table's order, as they do in the model.
        const dao::TableRowKey rows = dao::tableRowKey(g_oDatabase, g_oDatabase.TableDefs(table));
        using Kind = TableContentsModel::SortKind;
        for (int column = 0; column < contents->captions().size(); ++column) {
            const QString field = dao::quotedIdentifier(table) + QLatin1Char('.') +
                                  dao::quotedIdentifier(contents->captions()[column]);
            for (const Kind kind : {Kind::Number, Kind::Date, Kind::Text})
                for (const bool descending : {true, false}) {
                    const QString direction = descending ? QStringLiteral(" DESC") : QString();
                    // For numbers, the typeof test stays ascending in both directions, so numbers
                    // always come before other values and only their values are reversed.
                    const QString term =
                        kind == Kind::Number
                            ? QStringLiteral("(typeof(%1) NOT IN ('integer', 'real')), %1").arg(field) +
                                  direction
                        : kind == Kind::Date
                            ? field + direction
                            : QStringLiteral("CAST(%1 AS TEXT) COLLATE NOCASE").arg(field) + direction;
                    // Every cell: rows whose keys are Null are told apart by their other cells.
                    QStringList cells;
                    for (const QString& caption : contents->captions())
                        cells << dao::quotedIdentifier(table) + QLatin1Char('.') +
                                     dao::quotedIdentifier(caption);
                    const int width = int(cells.size());
                    // A row becomes its cells' texts joined by '|', so a whole row, Null-keyed
                    // rows included, compares as one string.
                    auto rowText = [width](auto cell) {
                        QStringList row;
                        for (int c = 0; c < width; ++c)
                            row << cell(c).toString();
                        return row.join(QLatin1Char('|'));
                    };
                    QStringList expected;
                    // The expected order is computed by SQLite itself: the term first, then the
                    // key.
                    g_oDatabase.ForEachRow(
                        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, %4")
                            .arg(cells.join(QStringLiteral(", ")), rows.from, term, rows.key),
                        {}, [&](const dao::RowReader& r) {
                            expected << rowText([&r](int c) { return r.value(c); });
                            return true;
                        });
                    QVERIFY(contents->sortBy(column, kind, descending));
                    QStringList sorted;
                    // Every position is compared, so a row that is missing, repeated or moved
                    // fails the check.
                    for (long p = 0; p < contents->totalRows(); ++p)
                        sorted << rowText([&](int c) { return contents->value(p, c); });
                    QVERIFY2(
                        sorted == expected,
                        qPrintable(QStringLiteral("%1, kind %2%3").arg(field).arg(int(kind)).arg(direction)));
                }
        }
    }

    // A page of a big table without rowids costs about what a page of a table with rowids of the same
    // size costs, wherever it lies and however the list is sorted: its own rows, not a numbering of
    // the table (in the steps of SQLite's machine, whatever the machine's speed).
    void aPageOfATableWithoutRowidsCostsItsOwnRows() {
        // 20000 rows, with Code cycling through 1601 values and Year 1000 + i always unique, so
        // the two-column key never repeats.
        const QString fill =
            QStringLiteral(" WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "SELECT 'c' || (i % 1601), 1000 + i, 'note ' || (i % 337) FROM n");
        g_oDatabase.Execute(
            "CREATE TABLE tblWithRowids (Code TEXT NOT NULL, Year INTEGER NOT NULL, Note TEXT, "
            "PRIMARY KEY (Code, Year))");
        g_oDatabase.Execute("INSERT INTO tblWithRowids" + fill);
        g_oDatabase.Execute("CREATE TABLE tblWithout (Code TEXT NOT NULL, Year INTEGER NOT NULL, Note TEXT, "
                            "PRIMARY KEY (Code, Year)) WITHOUT ROWID");
        g_oDatabase.Execute("INSERT INTO tblWithout" + fill);
        // Called through SQLite's profile trace when each statement finishes; it adds that
        // statement's virtual-machine step count to the counter passed as context.
        struct Steps {
            static int onEnd(unsigned, void* all, void* statement, void*) {
                *static_cast<qint64*>(all) +=
                    sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 0);
                return 0;
            }
        };
        // Sorting by Note descending and reading row 0 loads the first page; the last and the
        // middle rows are then each a page not read before, and the larger of their step counts is
        // returned.
        auto pageSteps = [&](const char* table) {
            contents->setTable(g_oDatabase, table);
            contents->sortBy(2, TableContentsModel::SortKind::Text, true);
            contents->text(0, 0);
            // The last row, then the middle: each a page of its own, not read before.
            qint64 most = 0;
            for (long at : {19999L, 10000L}) {
                qint64 steps = 0;
                sqlite3_trace_v2(g_oDatabase.connection()->handle(), SQLITE_TRACE_PROFILE, &Steps::onEnd,
                                 &steps);
                const QString cell = contents->text(at, 0);
                // Tracing stops before steps leaves scope, because the callback keeps a pointer to
                // it.
                sqlite3_trace_v2(g_oDatabase.connection()->handle(), 0, nullptr, nullptr);
                // An empty cell returns -1, which makes the positive-count checks below fail.
                if (cell.isEmpty()) return qint64(-1);
                most = std::max(most, steps);
            }
            return most;
        };
        const qint64 withRowids = pageSteps("tblWithRowids");
        const qint64 without = pageSteps("tblWithout");
        QVERIFY(withRowids > 0);
        QVERIFY(without > 0);
        // A table without rowids may cost up to three times as many steps per page as the one with
        // rowids.
        QVERIFY2(
            without < 3 * withRowids,
            qPrintable(QStringLiteral("%1 steps for a page, %2 with rowids").arg(without).arg(withRowids)));
        // The rows are the table's, sorted by the note, ties in the order of the key.
        for (long at : {0L, 10000L, 19999L}) {
            QStringList stored;
            g_oDatabase.ForEachRow(
                "SELECT * FROM tblWithout ORDER BY Note COLLATE NOCASE DESC, Code, Year LIMIT 1 OFFSET ?",
                {qlonglong(at)}, [&stored](const dao::RowReader& r) {
                    for (int c = 0; c < r.columnCount(); ++c)
                        stored << TableContentsModel::displayText(r.value(c));
                    // Returning false stops after the single row that OFFSET selects.
                    return false;
                });
            QCOMPARE((QStringList{contents->text(at, 0), contents->text(at, 1), contents->text(at, 2)}),
                     stored);
        }
    }

    // Every row of a table is listed once with its own cells, also sorted, whatever the shape of the
    // key by which its cells are found again (a key holding Nulls, keys of text that is no valid
    // UTF-8, ...).
    void everyRowOfATableIsListedOnceWithItsOwnCells() {
        // Adds the tables whose keys take unusual shapes before the tables tree is built, so they
        // appear among its tables.
        testsupport::runScriptOn(path, testsupport::rowKeyTablesScript());
        reportsTree();
        model->SetNode(tree.get(), contentsView.get());
        model->InitializeTopLevelTableNode(path);
        QTreeWidgetItem* tables = tree->topLevelItem(0)->child(0);
        model->ExpandNode(tables);
        const QStringList shown = childTexts(tables);
        for (const QString& table : testsupport::rowKeyTables()) {
            QVERIFY2(shown.contains(table), qPrintable(table));
            model->ListProperties(tree.get(), tables->child(int(shown.indexOf(table))));
            QCOMPARE(contents->table(), table);
            const QStringList stored =
                testsupport::storedRows(g_oDatabase, table, &TableContentsModel::displayText);
            // Both listings are sorted before the comparison, so only the row set counts: each
            // stored row must appear once, with its own cells, unsorted and after sorting by the
            // last column.
            for (const bool sorted : {false, true}) {
                if (sorted)
                    contents->sortBy(contents->columnCount() - 1, TableContentsModel::SortKind::Text, true);
                QStringList listed;
                for (long p = 0; p < contents->totalRows(); ++p) {
                    QStringList cells;
                    for (int c = 0; c < contents->columnCount(); ++c)
                        cells << contents->text(p, c);
                    listed << cells.join('|');
                }
                listed.sort();
                QVERIFY2(listed == stored, qPrintable(table + (sorted ? " sorted" : "")));
            }
        }
    }

    void theSmallListsSortByTheClickedColumn() {
        QTreeWidget small;
        small.setColumnCount(2);
        for (const char* name : {"beta", "Alpha", "gamma"})
            small.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(name), QString()}));
        auto first = [&small] { return small.topLevelItem(0)->text(0); };
        // gamma, beta, Alpha is the descending order, so gamma comes first; the next click turns
        // it back to ascending.
        CExportAssistant::SortColumn(&small, 0); // the list starts ascending: the first click reverses it
        QCOMPARE(first(), QStringLiteral("gamma"));
        CExportAssistant::SortColumn(&small, 0);
        QCOMPARE(first(), QStringLiteral("Alpha"));
        // After the column-0 list ended ascending, a click on column 1 still reverses, giving
        // descending.
        CExportAssistant::SortColumn(&small, 1); // every click reverses, whichever column
        QCOMPARE(small.header()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(small.header()->sortIndicatorSection(), 1);
    }

    void theSavedQueriesForRegistering() {
        reportsTree();
        QListWidget names;
        names.addItem(QStringLiteral("old"));
        // The list is cleared before the saved queries are added, which is why "old" disappears.
        model->InitDatabaseTableDefs(&names);
        QStringList out;
        for (int i = 0; i < names.count(); ++i)
            out << names.item(i)->text();
        for (const char* name : {"qryAll", "qryBetween", "qryUpTo", "sqryInterviewMuPooler"})
            QVERIFY(out.contains(QString::fromLatin1(name)));
        QVERIFY(!out.contains(QStringLiteral("old")));
    }

    void nothingWorksBeforeTheConnection() {
        QListWidget names;
        // Without a connection, listing the saved queries throws 91; a database file that does not
        // exist throws 3024.
        QCOMPARE(testsupport::errorOf([&] { model->InitDatabaseTableDefs(&names); }), 91L);
        QCOMPARE(
            testsupport::errorOf([&] { model->InitializeReportNode(box->path(QStringLiteral("none.db3"))); }),
            3024L);
    }
};

// QTEST_MAIN creates a QApplication here, because the tests build widgets.
QTEST_MAIN(TestExportAssistantModel)
#include "tst_export_assistant_model.moc"
