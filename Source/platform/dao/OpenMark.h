#pragma once

#include "MarkFile.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

struct sqlite3;

namespace dao::detail {

// What this process keeps of a survey file it has open, one for every connection of the process to
// the file (by device and inode, so every name of it): the random identifier kept inside the file,
// which names the file's lock file in the machine's shared folder (see MarkFile.h).
class OpenMark {
public:
    // The mark of the file at `path`, which the connection `db` has just opened (and brought up to
    // date); the identifier is read through it.
    static std::shared_ptr<OpenMark> of(const QString& path, sqlite3* db);
    // The identifier of the survey file while this process has it open; empty when it does not, or
    // the file has none (a file of an older layout opened read-only).
    static QByteArray identifierOf(const mark::SurveyFile& survey);

    ~OpenMark();
    OpenMark(const OpenMark&) = delete;
    OpenMark& operator=(const OpenMark&) = delete;

    QByteArray identifier() const;

private:
    struct Key {
        quint32 devMajor, devMinor;
        quint64 inode;
        auto operator<=>(const Key&) const = default;
    };
    explicit OpenMark(const Key& key) : m_key(key) {}
    static std::map<Key, std::weak_ptr<OpenMark>>& registry();

    Key m_key;
    QByteArray m_identifier;
};

} // namespace dao::detail
