/*
 * Reads a window's lists one at a time from a survey database that may be locked, and records for
 * each round whether every list was read. read retries a list for as long as the user answers
 * Retry to the lock box and passes any other error to the caller's trap. A Cancel puts the loader
 * into a cancelled state that fails every later read of that loader. ListRound keeps a loader in a
 * window's optional slot for one scope, so reads made deeper down join that round through the
 * static read.
 */
#include "ListLoader.h"

#include "AppGlobals.h"
#include "dao/DaoErrors.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

ListLoader::ListLoader(QString cancelNote) : m_cancelNote(std::move(cancelNote)) {}

QString ListLoader::loadCancelNote() {
    return QStringLiteral("If you Cancel, this window closes: it cannot be used without its lists.");
}

QString ListLoader::refreshCancelNote() {
    return QStringLiteral("If you Cancel, the lists keep the entries they had.");
}

QString ListLoader::lockText(const QString& description, const QString& cancelNote) {
    return QStringLiteral(
               "The lists of this window cannot be read: the survey database is temporarily locked by "
               "another user:") +
           kCrLf + QLatin1Char('\t') + description + QLatin1Char('.') + kCrLf + kCrLf +
           QStringLiteral("Please re-try after other users have completed their operations.  ") + kCrLf +
           kCrLf + cancelNote;
}

QString ListLoader::abandonText() {
    return QStringLiteral("The lists of this window could not all be read, so it cannot save anything and "
                          "closes now.") +
           kCrLf + kCrLf + QStringLiteral("Please open it again once the survey database is free.");
}

bool ListLoader::read(const std::function<void()>& readList,
                      const std::function<void(const AppError&)>& trap) {
    // A cancelled round fails at once without calling readList, so no further lock box appears in
    // it.
    if (m_cancelled) {
        m_complete = false;
        return false;
    }
    for (;;) {
        try {
            readList();
            return true;
        } catch (const AppError& e) {
            if (!dao::err::isLock(e.number())) {
                trap(e);
                m_complete = false;
                return false;
            }
            const int answer = MessageService::MsgBox(lockText(e.description(), m_cancelNote),
                                                      vb::RetryCancel | vb::Information,
                                                      QStringLiteral("Temporary edit lock"));
            g_oError.ErrorLog(QStringLiteral("Lists not read, record lock: ") + e.description() +
                                  QStringLiteral(", answer: ") +
                                  (answer == vb::Retry ? QStringLiteral("Retry") : QStringLiteral("Cancel")),
                              EventLog::Information, QString());
            // Retry has no limit: each new lock shows the box again, and only success or Cancel
            // leaves the loop.
            if (answer == vb::Retry) continue;
            m_cancelled = true;
            m_complete = false;
            return false;
        }
    }
}

// m_opened is true only for the scope that found the slot empty; a nested ListRound joins the open
// round and leaves the slot alone when it goes.
ListRound::ListRound(std::optional<ListLoader>& slot, QString cancelNote) : m_slot(slot), m_opened(!slot) {
    if (m_opened) m_slot.emplace(std::move(cancelNote));
}

ListRound::~ListRound() {
    if (m_opened) m_slot.reset();
}

bool ListRound::read(std::optional<ListLoader>& slot, const std::function<void()>& readList,
                     const std::function<void(const AppError&)>& trap) {
    // With no round open, a temporary loader with the refresh note reads the list, and any Cancel
    // in it ends with the call.
    if (slot) return slot->read(readList, trap);
    ListLoader once;
    return once.read(readList, trap);
}
