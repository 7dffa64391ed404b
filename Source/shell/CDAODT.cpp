/*
 * Routes every query and statement to the database given at construction, or else to the global
 * g_oDatabase, chosen again at each call.
 */
#include "CDAODT.h"

#include "AppGlobals.h"

dao::Database& CDAODT::database() const {
    return m_database ? *m_database : g_oDatabase;
}

dao::Recordset CDAODT::DoReturnRS(const QString& strRETRIEVE_SQL, const QVariantList& params) const {
    return database().OpenRecordset(strRETRIEVE_SQL, params);
}

bool CDAODT::DoExecute(const QString& strEXECUTE_SQL, const QVariantList& params) const {
    database().Execute(strEXECUTE_SQL, params);
    return true;
}
