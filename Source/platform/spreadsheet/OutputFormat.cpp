/*
 * Chooses the office's export filter for an output path by its lower-cased suffix, and the row and
 * column limits that follow from it. A path with no suffix gets .xls, and any unknown suffix falls
 * back to the Excel 97 filter.
 */
#include "OutputFormat.h"

#include <QFileInfo>

namespace sheet {

namespace {
QString suffixOf(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}
} // namespace

QString OutputFormat::normalisedPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    // For example, "report" becomes "report.xls", and "report." becomes "report.xls" rather than
    // "report..xls".
    return path.endsWith(QLatin1Char('.')) ? path + QStringLiteral("xls") : path + QStringLiteral(".xls");
}

QString OutputFormat::filterName(const QString& path) {
    const QString s = suffixOf(path);
    if (s == QLatin1String("xlsx")) return QStringLiteral("Calc MS Excel 2007 XML");
    if (s == QLatin1String("xlsm")) return QStringLiteral("Calc MS Excel 2007 VBA XML");
    if (s == QLatin1String("ods")) return QStringLiteral("calc8");
    return QStringLiteral("MS Excel 97");
}

long OutputFormat::maxRows(const QString& path) {
    return filterName(path) == QLatin1String("MS Excel 97") ? 65536L : 1048576L;
}

int OutputFormat::maxColumns(const QString& path) {
    return filterName(path) == QLatin1String("MS Excel 97") ? 256 : 16384;
}

} // namespace sheet
