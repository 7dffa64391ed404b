#pragma once

#include <QDate>
#include <QString>

// Remembers the date last clicked in the calendar dialog, per user, in the "frmCalendar" section.
class CCalendar {
public:
    void frmCalendar_StoreDates(int iYear, int iMonth, int iDay, const QDate& date) const;
    // The remembered date as "dd-MMM-yyyy"; empty when none is remembered.
    QString frmCalendar_GetRecentDate() const;

    // "dd-MMM-yyyy" with English month abbreviations, the form the dialog shows and stores.
    static QString dateText(const QDate& date);
};
