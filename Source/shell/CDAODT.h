#pragma once

#include "dao/Recordset.h"

#include <QString>
#include <QVariantList>

// The thin layer through which the record editors and the explorer run their SQL on the open
// database. It adds no policy: every engine error reaches the caller unchanged, so the caller's
// handler can decide by its number. Statements take part in any transaction pending on the
// global workspace.
class CDAODT {
public:
    dao::Recordset DoReturnRS(const QString& strRETRIEVE_SQL, const QVariantList& params = {}) const;
    bool DoExecute(const QString& strEXECUTE_SQL, const QVariantList& params = {}) const;
};
