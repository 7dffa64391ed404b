#pragma once

#include "Database.h"

#include <QtGlobal>
#include <memory>

namespace dao {

// A set of row ids that the program holds and its statements test with the SQL function
// in_row_set(?, id), the ? bound to the set's handle(). For a condition judged once over a
// table, and then tested with every row that many statements read: a list of ids in the
// statement would be read anew by each of them. Ids are added first; the first handle() or
// contains() makes the set as it stands final. Copies share it, and a statement that tests a set
// no longer held finds no id in it.
class RowSet {
public:
    RowSet();

    void insert(qint64 id);
    bool contains(qint64 id) const;
    qint64 size() const;
    qint64 handle() const;

    // Makes in_row_set known to the database's connection (once is enough; again does no harm).
    static void enableOn(const Database& db);

    struct Bits;

private:
    std::shared_ptr<Bits> m_bits;
};

} // namespace dao
