/*
 * Reads and writes the settings the query editors keep for registered queries, on top of
 * ReportStore. Reads turn stored rows into working records, leaving defaults for Null columns.
 * Writes wrap the store's per-query updates in one outer write of the default workspace, so a save
 * commits or fails as a whole. The file also turns slash lists into editor entries, finds the
 * reports that use a query, and checks typed target cells against the workbook's limits.
 */
#include "QueryEditorStore.h"

#include "OutputFormat.h"
#include "WriteRunner.h"
#include "dao/DBEngine.h"

#include <QLocale>
#include <cmath>

namespace QueryEditorStore {

namespace {

const QString kSource = QStringLiteral("QueryEditorStore");

// The report store's writes are transactions of the program's workspace (ReportStore::open), so
// an outer write here makes the store's writes of one save a single transaction.
void asOneWrite(const std::function<void()>& statements) {
    // Errors from the statements or the commit come back in the result, not as an exception; they
    // are raised here with the contact line added at most once.
    WriteRequest request;
    request.write = statements;
    request.source = kSource;
    const WriteResult result = WriteRunner(dao::DBEngine::Workspaces0()).run(request);
    if (!result.committed()) throw ReportStore::withContactLine(result.error);
}

dao::Recordset read(const ReportStore& store, const QString& sql, const QVariantList& params) {
    try {
        // Read errors are raised with the contact line, like the store's own reads.
        return store.database().OpenRecordset(sql, params);
    } catch (const AppError& e) {
        throw ReportStore::withContactLine(e);
    }
}

QString textOf(const dao::Recordset& rs, const char* column) {
    return rs.Fields(QString::fromLatin1(column)).toString();
}

} // namespace

QStringList slashEntries(const QVariant& stored) {
    // Null and empty text both give one empty entry, so the list is never empty; 'a//b' gives 'a',
    // '' and 'b', blanks kept.
    const QString text = stored.isNull() ? QString() : stored.toString();
    if (text.isEmpty()) return {QString()};
    return text.split(QLatin1Char('/'));
}

QList<QueryDestination> readDestinations(const ReportStore& store, const QList<qint32>& queryIDs) {
    QList<QueryDestination> records;
    for (qint32 id : queryIDs) {
        QueryDestination d;
        d.QueryID = id;
        // When the query has no row the record keeps its defaults; otherwise the fields are set
        // from each row read.
        for (dao::Recordset rs = store.InitQueryDestination(id); !rs.isEOF(); rs.MoveNext()) {
            if (!rs.isNull(QStringLiteral("Author"))) d.Author = textOf(rs, "Author");
            // A Null template is told apart from an empty one, so writeDestinations can write Null
            // back.
            d.TemplateNull = rs.isNull(QStringLiteral("ExcelTemplate"));
            if (!d.TemplateNull) d.ExcelTemplate = textOf(rs, "ExcelTemplate").trimmed();
            if (!rs.isNull(QStringLiteral("ExcelSheetName")))
                d.ExcelSheetName = textOf(rs, "ExcelSheetName").trimmed();
            if (!rs.isNull(QStringLiteral("ExcelTargetRow")))
                d.ExcelTargetRow = int(rs.Fields(QStringLiteral("ExcelTargetRow")).toLongLong());
            if (!rs.isNull(QStringLiteral("ExcelTargetColumn")))
                d.ExcelTargetColumn = int(rs.Fields(QStringLiteral("ExcelTargetColumn")).toLongLong());
            // Set from every row, Null included, so Macros always holds at least one entry.
            d.Macros = slashEntries(rs.Fields(QStringLiteral("ExcelMacros")));
        }
        records << d;
    }
    return records;
}

QList<QueryParameterSet> readParameterSets(const ReportStore& store, const QList<qint32>& queryIDs) {
    QList<QueryParameterSet> records;
    for (qint32 id : queryIDs) {
        QueryParameterSet p;
        p.QueryID = id;
        for (dao::Recordset rs = store.InitQueryParameters(id); !rs.isEOF(); rs.MoveNext()) {
            if (!rs.isNull(QStringLiteral("Author"))) p.Author = textOf(rs, "Author");
            p.Values = slashEntries(rs.Fields(QStringLiteral("DefaultQueryParameters")));
        }
        records << p;
    }
    return records;
}

void writeDestinations(ReportStore& store, const QList<QueryDestination>& records) {
    asOneWrite([&] {
        // Each update is itself a store write; inside this outer write they all commit together or
        // none does.
        for (const QueryDestination& d : records)
            store.UpdateQueryDestination(
                d.QueryID,
                d.TemplateNull && d.ExcelTemplate.trimmed().isEmpty() ? std::nullopt
                                                                      : std::optional(d.ExcelTemplate),
                d.ExcelSheetName, d.ExcelTargetRow, d.ExcelTargetColumn, ReportStore::fnMakeString(d.Macros));
    });
}

void writeParameterSets(ReportStore& store, const QList<QueryParameterSet>& records) {
    asOneWrite([&] {
        for (const QueryParameterSet& p : records)
            store.UpdateQueryParameters(p.QueryID, ReportStore::fnMakeString(p.Values));
    });
}

void registerQueries(ReportStore& store, const QStringList& names) {
    asOneWrite([&] {
        for (const QString& name : names)
            store.AddUserQuery(name);
    });
}

bool isRegistered(const ReportStore& store, const QString& name) {
    // Bound after trimming, so blanks around the typed name make no difference.
    return read(store, QStringLiteral("SELECT QueryID FROM tblUserQueries WHERE QueryName = ?"),
                {name.trimmed()})
               .RecordCount() > 0;
}

QStringList reportsUsing(const ReportStore& store, qint32 queryID, qint32 except) {
    // With the default NoID as except, no report is left out, since no report has that ID.
    dao::Recordset rs =
        read(store,
             QStringLiteral("SELECT DISTINCT R.Abbreviation FROM tblExportableResults AS R "
                            "INNER JOIN tblExportableResults_UserQueries AS L ON R.OutputID = L.OutputID "
                            "WHERE L.QueryID = ? AND R.OutputID <> ? ORDER BY R.Abbreviation"),
             {queryID, except});
    QStringList names;
    for (; !rs.isEOF(); rs.MoveNext())
        names << rs.Fields(0).toString();
    return names;
}

int maxTargetRow(const QString& templatePath) {
    // With no template, the limits are those of an .xls workbook, looked up through a placeholder
    // path.
    const QString path = templatePath.trimmed().isEmpty() ? QStringLiteral("x.xls") : templatePath.trimmed();
    return int(sheet::OutputFormat::maxRows(path));
}

int maxTargetColumn(const QString& templatePath) {
    const QString path = templatePath.trimmed().isEmpty() ? QStringLiteral("x.xls") : templatePath.trimmed();
    return sheet::OutputFormat::maxColumns(path);
}

int readTargetCell(const QString& text, int max, const QString& what) {
    bool ok = false;
    // The C locale reads '.' as the decimal point whatever the user's settings; empty text fails
    // to read and raises 13.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) throw AppError(13, kSource, QStringLiteral("Type mismatch"));
    // Halves go to the even neighbour, as the conversion to a whole number always has.
    const double whole = std::nearbyint(value);
    // Checked after rounding: with max 256, '256.4' is taken as 256, while '0.5' rounds to 0 and
    // is refused. The top of the range is written with English digit grouping, such as 65,536.
    if (whole < 1 || whole > max)
        throw AppError(6, kSource,
                       QStringLiteral("The target %1 must be a number from 1 to %2.")
                           .arg(what, QLocale(QLocale::English).toString(max)));
    return int(whole);
}

} // namespace QueryEditorStore
