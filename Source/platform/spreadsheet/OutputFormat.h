#pragma once

#include <QString>

namespace sheet {

// How a workbook is stored, chosen by the extension of the file name the user gave.
// The save dialog offers .xls; .xlsx, .xlsm and .ods are honoured too. A name without an
// extension gets ".xls", as the spreadsheet program has always added its default extension;
// any other extension keeps the name and is written as .xls.
class OutputFormat {
public:
    // The name the workbook is really written to.
    static QString normalisedPath(const QString& path);
    // The office's filter for the path's extension, e.g. "MS Excel 97".
    static QString filterName(const QString& path);
    // Rows of one worksheet in that format: 65,536 for .xls, 1,048,576 for the others.
    static long maxRows(const QString& path);
    // Columns of one worksheet in that format: 256 for .xls, 16,384 for the others (also the
    // office's own sheets since LibreOffice 7.4).
    static int maxColumns(const QString& path);
};

} // namespace sheet
