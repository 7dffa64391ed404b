#include "OpenMark.h"

#include <map>
#include <mutex>
#include <sqlite3.h>

namespace dao::detail {

namespace {

// Guards the marks of the process and every mark's identifier. A mark is never let go while it is
// held: its destructor takes it.
std::mutex g_mutex;

// The identifier kept inside the file; empty for a file of a layout that has none, or when it cannot
// be read now (another program holds the file past the wait).
QByteArray readIdentifier(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    QByteArray identifier;
    if (sqlite3_prepare_v2(db, "SELECT Identifier FROM tblSurveyFile", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_BLOB)
        identifier = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                                sqlite3_column_bytes(statement, 0));
    sqlite3_finalize(statement);
    return identifier;
}

} // namespace

std::map<OpenMark::Key, std::weak_ptr<OpenMark>>& OpenMark::registry() {
    static std::map<Key, std::weak_ptr<OpenMark>> marks;
    return marks;
}

std::shared_ptr<OpenMark> OpenMark::of(const QString& path, sqlite3* db) {
    const mark::SurveyFile survey = mark::surveyFileOf(path);
    if (!survey.known) return nullptr;
    const Key key{survey.devMajor, survey.devMinor, survey.inode};
    const QByteArray identifier = readIdentifier(db);
    std::lock_guard lock(g_mutex);
    auto& marks = registry();
    std::shared_ptr<OpenMark> mark = marks[key].lock();
    if (!mark) {
        mark.reset(new OpenMark(key));
        marks[key] = mark;
    }
    // A connection of a file of an older layout opened read-only finds none; a later one that brought
    // the file up to date does.
    if (mark->m_identifier.isEmpty()) mark->m_identifier = identifier;
    return mark;
}

QByteArray OpenMark::identifierOf(const mark::SurveyFile& survey) {
    if (!survey.known) return QByteArray();
    std::shared_ptr<OpenMark> mark; // let go of (maybe the last) after the lock
    QByteArray identifier;
    std::lock_guard lock(g_mutex);
    auto& marks = registry();
    const auto it = marks.find(Key{survey.devMajor, survey.devMinor, survey.inode});
    if (it == marks.end()) return identifier;
    mark = it->second.lock();
    if (mark) identifier = mark->m_identifier;
    return identifier;
}

QByteArray OpenMark::identifier() const {
    std::lock_guard lock(g_mutex);
    return m_identifier;
}

OpenMark::~OpenMark() {
    std::lock_guard lock(g_mutex);
    auto& marks = registry();
    const auto it = marks.find(m_key);
    if (it != marks.end() && it->second.expired()) marks.erase(it);
}

} // namespace dao::detail
