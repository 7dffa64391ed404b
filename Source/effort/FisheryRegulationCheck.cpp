/*
 * Builds the reminder texts and runs the fishery-regulation check for the gear-count window. run
 * walks the gears in order, asks the Host for each gear's regulations, and then either asks the
 * user and opens the regulations window through the Host, or appends a line to the Screen's
 * reminders. noPrompt and the Screen carry state from one run to the next: noPrompt stops further
 * questions once one is declined, and the species flag keeps species lines to a single run per
 * screen.
 */
#include "FisheryRegulationCheck.h"

#include "AppError.h"

#include <exception>

namespace {
// Lines in the question and the reminders end in CR LF.
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QString FisheryRegulationCheck::questionTitle(const QString& gearName) {
    return QLatin1Char('+') + gearName + QStringLiteral("+ fishery regulations not found?");
}

QString FisheryRegulationCheck::questionText() {
    return QStringLiteral("Vostra strongly recommends defining weekly fishery regulations before") + kCrLf +
           QStringLiteral("entering instantaneous total gear count records.") + kCrLf + kCrLf +
           QStringLiteral("This is to ensure that--if there are species specific regulations--Vostra can") +
           kCrLf +
           QStringLiteral(
               "determine whether to remind you to use the appropriate species specific observation "
               "mode.") +
           kCrLf + kCrLf + QStringLiteral("Enter fishery regulations now?") + kCrLf +
           QStringLiteral("(For the management unit, week and gear types specified)");
}

QString FisheryRegulationCheck::missingLine(const QString& gearName) {
    return QLatin1Char('+') + gearName +
           QStringLiteral(
               "+ fishery regulations have not been defined for the specified location and week.  If "
               "there were species-specific fishery regulations, it is strongly recommended you enter "
               "these before continuing to enter gear count information.");
}

QString FisheryRegulationCheck::speciesLine(const QString& gearName) {
    return QLatin1Char('+') + gearName +
           QStringLiteral(
               "+ SPECIES SPECIFIC fishery regulations exist for the specified location, gear type(s) "
               "and week.  To allow valid catch estimates to be generated for these regulations, you "
               "must enter total gear count observations under the appropriate species-specific "
               "versions of the''Survey Observation Mode:'' items (e.g., ''Overflight (chinook)'').");
}

QString FisheryRegulationCheck::appended(const QString& reminders, const QString& line) {
    // The first reminder goes in as it is; each later one follows a blank line, so "A" then "B"
    // gives "A", CR LF, CR LF, "B".
    return reminders.isEmpty() ? line : reminders + kCrLf + kCrLf + line;
}

bool FisheryRegulationCheck::speciesSpecific(dao::Recordset& regulations) {
    // Rewinds first, so the result does not depend on where the caller left the cursor.
    regulations.MoveFirst();
    if (regulations.isEOF()) return false;
    // Days open are compared as the single-precision numbers they are read as.
    const float first = regulations.Fields(0).toFloat();
    // Every later row is compared with the first: days open 3, 3, 5 give true, while a single row
    // or all-equal rows give false. The cursor is left wherever the loop stopped.
    for (regulations.MoveNext(); !regulations.isEOF(); regulations.MoveNext())
        if (regulations.Fields(0).toFloat() != first) return true;
    return false;
}

bool FisheryRegulationCheck::run(const QList<Gear>& gears, bool& noPrompt, Screen& screen, const Host& host) {
    bool opened = false;
    bool speciesWritten = false;
    try {
        for (const Gear& gear : gears) {
            dao::Recordset regulations = host.regulations(gear.gearTypeID);
            if (regulations.isEOF()) {
                // noPrompt skips the question, so a suppressed question and a declined one both
                // take the else branch and write the missing line.
                const bool yes = !noPrompt && host.ask(questionTitle(gear.name), questionText());
                if (yes) {
                    opened = true;
                    // opened tracks only the latest action: a later missing or species line sets
                    // it back to false. Answering Yes leaves noPrompt as it is, so a later gear
                    // without regulations is asked again.
                    host.openRegulations();
                    // What was written so far was about regulations that may now exist.
                    screen.reminders.clear();
                } else {
                    // Declining once stops the questions for the remaining gears and, since the
                    // caller's flag changes, for later runs.
                    noPrompt = true;
                    opened = false;
                    screen.reminders = appended(screen.reminders, missingLine(gear.name));
                }
            } else if (!screen.speciesReminderWritten && speciesSpecific(regulations)) {
                opened = false;
                speciesWritten = true;
                screen.reminders = appended(screen.reminders, speciesLine(gear.name));
            }
        }
    } catch (const AppError&) {
        return opened;
    } catch (const std::exception&) {
        return opened;
    }
    if (speciesWritten) screen.speciesReminderWritten = true;
    return opened;
}
