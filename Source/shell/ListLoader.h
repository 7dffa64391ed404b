#pragma once

#include "AppError.h"

#include <QString>
#include <functional>
#include <optional>

// Reading the lists of a data-entry window while another user may hold the survey file. A window
// reads the lists of one round (its load, a refresh after a save) through one loader:
//   - a list whose query meets a lock (3186, 3218, 3260) asks, with the lock message, Retry or
//     Cancel; Retry reads that list again, Cancel ends the round: the lists after it are not
//     tried;
//   - any other error goes to the window's own trap for that list;
//   - complete() says whether every list of the round was read.
// A window whose lists are not complete after its load never offers saving: it says so and closes
// (see abandonText). A list's read must run its query before it touches the control, so a list
// that could not be read keeps the entries it had.
class ListLoader {
public:
    // cancelNote ends the lock message: what Cancel leaves the user with.
    explicit ListLoader(QString cancelNote = refreshCancelNote());

    // Reads one list; true when it was read. After a Cancel it answers false without trying.
    bool read(const std::function<void()>& readList, const std::function<void(const AppError&)>& trap);

    bool complete() const { return m_complete; }
    bool cancelled() const { return m_cancelled; }

    // What Cancel means at a window's load, and on a later refresh of its lists.
    static QString loadCancelNote();
    static QString refreshCancelNote();
    // The lock message of a list read (title "Temporary edit lock", Retry and Cancel).
    static QString lockText(const QString& description, const QString& cancelNote);
    // Shown when a window closes at its load because its lists could not all be read.
    static QString abandonText();

private:
    QString m_cancelNote;
    bool m_complete = true;
    bool m_cancelled = false;
};

// A window keeps the round under way in a slot, so that the reads of its lists (which do not know
// who called them) join it. A ListRound opens a round in the slot for the span of a scope, or joins
// the one already open there; the slot is empty again when the round's opener goes, also when a
// read throws, so no later refresh inherits a cancelled round.
class ListRound {
public:
    explicit ListRound(std::optional<ListLoader>& slot, QString cancelNote = ListLoader::refreshCancelNote());
    ~ListRound();
    ListRound(const ListRound&) = delete;
    ListRound& operator=(const ListRound&) = delete;

    bool complete() const { return m_slot->complete(); }

    // Reads one list in the slot's round, or in a round of its own when none is open.
    static bool read(std::optional<ListLoader>& slot, const std::function<void()>& readList,
                     const std::function<void(const AppError&)>& trap);

private:
    std::optional<ListLoader>& m_slot;
    bool m_opened;
};
