/*
 * Keeps the program's short and long date formats in force and remembers them through CRegistry
 * under the section "Settings". The short format lives in ProgramDateFormat and the long one in
 * g_longFormat here. SetDateFormat puts a format in force before writing it, and LoadDateFormats
 * reads both back. The listing functions offer the user's locale formats beside the one in force.
 */
#include "MLocalDateFormatSettings.h"

#include "CRegistry.h"
#include "system/ProgramDateFormat.h"

#include <QLocale>

namespace MLocalDateFormatSettings {

namespace {

QString g_longFormat; // empty until set: the locale's own long format is in force

QString section() {
    return QStringLiteral("Settings");
}

// Each call builds a new CRegistry pointed at the main key; nothing is cached between calls.
CRegistry registry() {
    CRegistry r;
    r.setRegMainKey(CRegistry::mainKey());
    return r;
}

QString valueName(DateKind kind) {
    return kind == DateKind::Short ? ShortDateFormatValue() : LongDateFormatValue();
}

} // namespace

void LoadDateFormats() {
    CRegistry r = registry();
    const QString shortFormat = r.ReadRegistry(section(), ShortDateFormatValue()).trimmed();
    if (!shortFormat.isEmpty()) ProgramDateFormat::setShortDateFormat(shortFormat);
    const QString longFormat = r.ReadRegistry(section(), LongDateFormatValue());
    // A blank stored value leaves the locale's long format in force; a non-blank one is kept
    // untrimmed.
    if (!longFormat.trimmed().isEmpty()) g_longFormat = longFormat;
}

void ForceShortDateFormat() {
    SetDateFormat(DateKind::Short, RequiredShortDateFormat());
}

QString CurrentDateFormat(DateKind kind) {
    if (kind == DateKind::Short) return ProgramDateFormat::shortDateFormat();
    return g_longFormat.isEmpty() ? QLocale().dateFormat(QLocale::LongFormat) : g_longFormat;
}

void SetDateFormat(DateKind kind, const QString& format) {
    if (kind == DateKind::Short)
        ProgramDateFormat::setShortDateFormat(format);
    else
        g_longFormat = format;
    // The format is put in force before the write, so it stays in force even if the write throws.
    registry().WriteRegistry(section(), valueName(kind), format);
}

QString LocaleLanguageName() {
    const QLocale locale;
    QString name = QLocale::languageToString(locale.language());
    if (locale.territory() != QLocale::AnyTerritory)
        name += QStringLiteral(" (") + QLocale::territoryToString(locale.territory()) + QLatin1Char(')');
    return name;
}

QStringList EnumDateFormats(DateKind kind) {
    const QLocale locale;
    QStringList formats;
    auto add = [&formats](const QString& f) {
        // Blank formats are skipped and duplicates dropped, so the one in force appears only if
        // the locale does not already offer it.
        if (!f.trimmed().isEmpty() && !formats.contains(f)) formats << f;
    };
    if (kind == DateKind::Short) {
        add(locale.dateFormat(QLocale::ShortFormat));
        add(locale.dateFormat(QLocale::NarrowFormat));
    } else {
        add(locale.dateFormat(QLocale::LongFormat));
    }
    add(CurrentDateFormat(kind));
    return formats;
}

QString FormatExample(const QDate& date, const QString& format) {
    return QLocale().toString(date, format);
}

} // namespace MLocalDateFormatSettings
