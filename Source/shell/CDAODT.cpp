#include "CDAODT.h"

#include "AppGlobals.h"

dao::Recordset CDAODT::DoReturnRS(const QString& strRETRIEVE_SQL, const QVariantList& params) const {
    return g_oDatabase.OpenRecordset(strRETRIEVE_SQL, params);
}

bool CDAODT::DoExecute(const QString& strEXECUTE_SQL, const QVariantList& params) const {
    g_oDatabase.Execute(strEXECUTE_SQL, params);
    return true;
}
