#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The program's date formats. Vostra reads typed dates by its own short date format (see
// ProgramDateFormat), which start-up sets to "dd-MM-yyyy" every time; the long date format is
// shown and kept for the user. Both are remembered in the registry stand-in, section "Settings",
// so that a format assigned in the date tool is what the next start finds before forcing its own.
// Nothing here changes the desktop's regional settings.
namespace MLocalDateFormatSettings {

enum class DateKind { Short, Long };

// The format every data-entry window expects.
inline QString RequiredShortDateFormat() {
    return QStringLiteral("dd-MM-yyyy");
}

// Registry values of the two formats (section "Settings").
inline QString ShortDateFormatValue() {
    return QStringLiteral("ShortDateFormat");
}
inline QString LongDateFormatValue() {
    return QStringLiteral("LongDateFormat");
}

// Puts the remembered formats in force; called early at start. Errors pass to the caller.
void LoadDateFormats();

// The start-up step: the short format becomes "dd-MM-yyyy" and is remembered.
void ForceShortDateFormat();

// The formats in force, and assigning them (in force at once and remembered).
QString CurrentDateFormat(DateKind kind);
void SetDateFormat(DateKind kind, const QString& format);

// The name of the user's language and country, e.g. "English (United Kingdom)".
QString LocaleLanguageName();

// The formats offered for a kind: those of the user's locale, then the one in force, each once,
// in that order.
QStringList EnumDateFormats(DateKind kind);

// A date written in a format, as the date tool's examples show it.
QString FormatExample(const QDate& date, const QString& format);

} // namespace MLocalDateFormatSettings
