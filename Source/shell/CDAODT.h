#pragma once

#include "dao/Database.h"
#include "dao/Recordset.h"

#include <QString>
#include <QVariantList>
#include <optional>

// The thin layer through which the record editors and the explorer run their SQL. It adds no
// policy: every engine error reaches the caller unchanged, so the caller's handler can decide by
// its number. Statements take part in any transaction pending on the database's workspace.
// Made with a database it works on that one; made without, on the program's open database of the
// moment.
class CDAODT {
public:
    CDAODT() = default;
    explicit CDAODT(dao::Database database) : m_database(std::move(database)) {}

    dao::Recordset DoReturnRS(const QString& strRETRIEVE_SQL, const QVariantList& params = {}) const;
    bool DoExecute(const QString& strEXECUTE_SQL, const QVariantList& params = {}) const;

private:
    dao::Database& database() const;

    mutable std::optional<dao::Database> m_database;
};
