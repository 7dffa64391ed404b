#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace dao {

struct FieldDef {
    QString name;
    QString type; // as declared
    bool required = false;
};

// The definition of one table: its fields in column order and the fields of its primary
// index in index order.
struct TableDef {
    QString name;
    std::vector<FieldDef> fields;
    QStringList primaryKey;
};

} // namespace dao
