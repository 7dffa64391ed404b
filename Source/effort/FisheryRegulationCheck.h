#pragma once

#include "dao/Recordset.h"

#include <QList>
#include <QString>
#include <functional>

// The gear-count window's reminder of the weekly fishery regulations (tblAreaOpenings): for the
// flight's management unit and week, and every gear type of its grid, whether regulations exist
// and whether they differ by species. Missing regulations bring a question that can open the
// regulations window, or a line in the reminders; species-specific ones a line, once per screen.
// It never writes to the database and never stops a save by itself.
class FisheryRegulationCheck {
public:
    struct Gear {
        qint32 gearTypeID = 0;
        QString name; // as the grid row shows it
    };

    // What the check needs of the window.
    struct Host {
        // The distinct regulations of the unit, week and this gear type, NumberDaysOpen first.
        std::function<dao::Recordset(qint32 gearTypeID)> regulations;
        // Yes/No question; true for Yes.
        std::function<bool(const QString& title, const QString& text)> ask;
        // Opens the regulations window modally and returns when it closes.
        std::function<void()> openRegulations;
    };

    // The reminders box and the window's species-reminder flag, which carry the state between checks.
    struct Screen {
        QString reminders;
        bool speciesReminderWritten = false;
    };

    // Runs the check over the gears in grid order. noPrompt: missing regulations are only written
    // into the reminders (the check sets it itself once the user has declined). Returns true when
    // the last thing the check did was open the regulations window. An error ends the check
    // without a word: the reminders written so far stay, the species flag is not set by it, and
    // the result is what it was at that moment.
    static bool run(const QList<Gear>& gears, bool& noPrompt, Screen& screen, const Host& host);

    static QString questionTitle(const QString& gearName);
    static QString questionText();
    static QString missingLine(const QString& gearName);
    static QString speciesLine(const QString& gearName);
    // The box's text with one more reminder: a blank line between reminders.
    static QString appended(const QString& reminders, const QString& line);
    // True when the regulations give different days open to different species.
    static bool speciesSpecific(dao::Recordset& regulations);
};
