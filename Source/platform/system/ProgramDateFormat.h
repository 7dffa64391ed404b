#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The program's own short date format: the stand-in for the desktop's regional short date.
// Typed dates are read by it (day, month and year order), and date texts for users are
// written with it. Start-up forces it to "dd-MM-yyyy".
class ProgramDateFormat {
public:
    static QString shortDateFormat();
    static void setShortDateFormat(const QString& format);
    static QString defaultFormat() { return QStringLiteral("dd-MM-yyyy"); }

    // Reads a date as users type it: day, month and year in the order of the short date format
    // (one or two digits, or a month name in English or the user's language), separated by
    // '-', '/', '.' or a blank, optionally followed by a time "hh:mm[:ss]" with or without AM/PM.
    // ISO dates ("2009-03-05 14:30:00") are read too. Anything else gives an invalid QDateTime.
    // The value is a wall-clock time (see WallClock), whatever the desktop's time zone.
    static QDateTime parse(const QString& text);
    static bool isDate(const QString& text) { return parse(text).isValid(); }

    static QString formatDate(const QDate& date);
    // The general date form: short date, a blank, the time "HH:mm:ss".
    static QString formatGeneral(const QDateTime& dateTime);

    // English month abbreviations whatever the user's language: record keys are written with
    // them and must read back on every desktop.
    static QString formatFixed(const QDateTime& dateTime, const QString& format);
};
