/*
 * Text helpers for SQL quoting, filling placeholders, cleaning names, building date labels,
 * writing and reading key dates, formatting dates with week numbers, joining lists and reading
 * whole numbers. The functions do not depend on each other. Several use ProgramDateFormat to read
 * typed dates and WallClock to build times. StringFormat also builds the shell's message texts,
 * and NullableInteger throws AppError with numbers 13 and 6 when it fails.
 */
#include "MInterface.h"

#include "system/ProgramDateFormat.h"
#include "system/WallClock.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace MInterface {

// Doubles each single quote and wraps the result in quotes: it's becomes 'it''s'.
QString QuoteForSQL(const QString& sText) {
    return QLatin1Char('\'') + QString(sText).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

QString StringFormat(const QString& sFormat, const QVariantList& aArgs) {
    // One pass over the format: a value is put in as it stands, so a name holding "%s" is shown
    // whole and never takes the next value's place.
    const QString placeholder = QStringLiteral("%s");
    QString text;
    qsizetype from = 0;
    qsizetype next = 0;
    // Each %s takes the next argument in order. Once the arguments run out, [Unknown] is written
    // instead, and extra arguments are ignored, e.g. "%s of %s" with {"a"} gives "a of [Unknown]".
    for (qsizetype at = sFormat.indexOf(placeholder); at >= 0; at = sFormat.indexOf(placeholder, from)) {
        text += QStringView(sFormat).mid(from, at - from);
        text += next < aArgs.size() ? aArgs.at(next++).toString() : QStringLiteral("[Unknown]");
        from = at + placeholder.size();
    }
    text += QStringView(sFormat).mid(from);
    return text;
}

namespace {
QString collapseBlanks(QString text) {
    // Each pass halves every run of blanks, so four blanks become two and then one.
    while (text.contains(QStringLiteral("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}
} // namespace

QString CleanSpecialCharacters(const QString& sText, const QString& sReplacement) {
    static const QString specials = QStringLiteral("\\/:*;'[]()?`=+-*,!@$%&\"<>|");
    // Trimming happens before replacement, so a replacement of a blank can still leave one at
    // either end.
    QString text = sText.trimmed();
    for (QChar c : specials)
        text.replace(c, sReplacement);
    return collapseBlanks(text);
}

QString MakeDateLabel(const QString& sDate, const QString& sLabel, const QString& sReplacement,
                      bool bCollapseSpaces) {
    QString text = sDate.trimmed();
    for (QChar c : QStringLiteral("/\\*?<>|"))
        text.replace(c, sReplacement);
    if (bCollapseSpaces) text = collapseBlanks(text);
    const QDateTime dt = ProgramDateFormat::parse(text);
    if (dt.isValid()) text = ProgramDateFormat::formatFixed(dt, QStringLiteral("dd-MM-yyyy"));
    return text + QStringLiteral("   ") + sLabel;
}

QString FormatKeyDate(const QDateTime& value) {
    return ProgramDateFormat::formatFixed(value, QStringLiteral("dd-MMM-yyyy HH:mm"));
}

QDateTime ParseKeyDate(const QString& text) {
    // Date and clock reading apart: a key time is a wall-clock time, also in an hour the local
    // clocks skip.
    const QString trimmed = text.trimmed();
    // With no blank, blank is -1 and the test below sends the text to the general parser.
    const qsizetype blank = trimmed.lastIndexOf(QLatin1Char(' '));
    const QDateTime fixed =
        WallClock::at(QLocale::c().toDate(trimmed.left(blank), QStringLiteral("dd-MMM-yyyy")),
                      QLocale::c().toTime(trimmed.mid(blank + 1), QStringLiteral("HH:mm")));
    // Both halves must read in the C locale's fixed forms, an English month abbreviation and
    // 24-hour time; otherwise the text goes to the program's own date reading.
    if (blank > 0 && fixed.isValid()) return fixed;
    return ProgramDateFormat::parse(text); // keys typed by hand
}

int StatisticalWeek(const QDate& date) {
    const QDate jan1(date.year(), 1, 1);
    // dayOfWeek counts Monday as 1, so 1 - dayOfWeek steps back 0 to 6 days.
    const QDate monday = jan1.addDays(1 - jan1.dayOfWeek()); // Monday on or before 1 January
    // E.g. when 1 January is a Thursday, the Monday is 3 days earlier; 8 January is 10 days after
    // it, so 10/7 + 1 gives week 2.
    return int(monday.daysTo(date) / 7) + 1;
}

QString FormatMondayWeek(const QVariant& vValue, const QString& sFormat) {
    QDateTime dt = WallClock::fromVariant(vValue);
    if (!dt.isValid()) dt = ProgramDateFormat::parse(vValue.toString());
    // A value that is neither a date nor parseable text is returned as its own text, unformatted.
    if (!dt.isValid()) return vValue.toString();
    // Date tokens as the survey's query texts write them, read without regard to case; "mm"
    // right after an hour is minutes. Month names are English, whatever the desktop.
    static const QRegularExpression token(QStringLiteral("ww|w|yyyy|yy|mmmm|mmm|mm|m|dd|d|hh|h|nn|n|ss|s"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QLocale c = QLocale::c();
    QString out;
    qsizetype pos = 0;
    bool afterHour = false;
    // The alternatives list longer tokens first, so "yyyy" is one match rather than two "yy", and
    // "mmmm" is not read as two "mm".
    auto it = token.globalMatch(sFormat);
    while (it.hasNext()) {
        const auto m = it.next();
        out += sFormat.mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        const QString t = m.captured().toLower();
        QString piece;
        // "w" is the day number from Monday 1 to Sunday 7; "ww" is StatisticalWeek.
        if (t == QLatin1String("ww"))
            piece = QString::number(StatisticalWeek(dt.date()));
        else if (t == QLatin1String("w"))
            piece = QString::number(dt.date().dayOfWeek());
        else if (t == QLatin1String("yyyy"))
            piece = QString::number(dt.date().year());
        else if (t == QLatin1String("yy"))
            piece = QStringLiteral("%1").arg(dt.date().year() % 100, 2, 10, QLatin1Char('0'));
        else if (t == QLatin1String("mmmm"))
            piece = c.monthName(dt.date().month(), QLocale::LongFormat);
        else if (t == QLatin1String("mmm"))
            piece = c.monthName(dt.date().month(), QLocale::ShortFormat);
        else if ((t == QLatin1String("mm") || t == QLatin1String("m")) && afterHour)
            piece = t.size() == 2 ? QStringLiteral("%1").arg(dt.time().minute(), 2, 10, QLatin1Char('0'))
                                  : QString::number(dt.time().minute());
        else if (t == QLatin1String("mm"))
            piece = QStringLiteral("%1").arg(dt.date().month(), 2, 10, QLatin1Char('0'));
        else if (t == QLatin1String("m"))
            piece = QString::number(dt.date().month());
        else if (t == QLatin1String("dd"))
            piece = QStringLiteral("%1").arg(dt.date().day(), 2, 10, QLatin1Char('0'));
        else if (t == QLatin1String("d"))
            piece = QString::number(dt.date().day());
        else if (t == QLatin1String("hh"))
            piece = QStringLiteral("%1").arg(dt.time().hour(), 2, 10, QLatin1Char('0'));
        else if (t == QLatin1String("h"))
            piece = QString::number(dt.time().hour());
        else if (t == QLatin1String("nn"))
            piece = QStringLiteral("%1").arg(dt.time().minute(), 2, 10, QLatin1Char('0'));
        else if (t == QLatin1String("n"))
            piece = QString::number(dt.time().minute());
        else if (t == QLatin1String("ss"))
            piece = QStringLiteral("%1").arg(dt.time().second(), 2, 10, QLatin1Char('0'));
        else if (t == QLatin1String("s"))
            piece = QString::number(dt.time().second());
        // Only the token right before counts, so in "hh:mm" the mm is minutes and in "dd/mm" it is
        // the month; literal text between tokens does not reset the flag.
        afterHour = t.startsWith(QLatin1Char('h'));
        out += piece;
    }
    return out + sFormat.mid(pos);
}

QString JoinStrings(const QStringList& aText) {
    // Joins every item but the last: {a, b, c} gives "a, b"; one item or none gives "".
    return aText.mid(0, std::max<qsizetype>(0, aText.size() - 1)).join(QStringLiteral(", "));
}

QString JoinAllStrings(const QStringList& aText) {
    return aText.join(QStringLiteral(", "));
}

QString RecordsetToCommaList(dao::Recordset& rs) {
    QString text;
    try {
        rs.MoveFirst();
        while (!rs.isEOF()) {
            // Only the first field of each row is read, each followed by a comma that the chop
            // below removes from the last.
            text += rs.Fields(0).toString() + QLatin1Char(',');
            rs.MoveNext();
        }
    } catch (const AppError&) {
        // An empty recordset gives "", any other fault the text gathered so far.
        if (text.isEmpty()) return text;
    }
    text.chop(1);
    return text;
}

QVariant NullableInteger(const QVariant& vValue) {
    // An invalid variant gives an empty string, while blank or whitespace text gives an invalid
    // QVariant.
    if (!vValue.isValid()) return QString();
    if (vValue.toString().trimmed().isEmpty()) return {};
    bool ok = false;
    const double d = vValue.toString().trimmed().toDouble(&ok);
    // "nan" and "inf" read as numbers, but no whole number is their value.
    if (!ok || !std::isfinite(d))
        throw AppError(13, QStringLiteral("MInterface.NullableInteger"), QStringLiteral("Type mismatch"));
    // E.g. 2.5 becomes 2 and 3.5 becomes 4; 40000 then fails the range test below.
    const double r = std::nearbyint(d); // half to even, as whole-number conversion always was
    if (r < -32768 || r > 32767)
        throw AppError(6, QStringLiteral("MInterface.NullableInteger"), QStringLiteral("Overflow"));
    return QVariant(int(r));
}

} // namespace MInterface
