#include "AppGlobals.h"

CError g_oError;
CError g_oErrorOnDemand;
CApplication g_oApp;
CFile g_oFile;
dao::Workspace g_oWorkspace;
dao::Database g_oDatabase;
MainFormSurface* g_oMainForm = nullptr;
