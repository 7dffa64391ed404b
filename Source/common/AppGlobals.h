#pragma once

#include "CApplication.h"
#include "CError.h"
#include "CFile.h"
#include "MainFormSurface.h"
#include "dao/Database.h"
#include "dao/Workspace.h"

// The program's global objects. The error service keeps no state, so both of its names refer to
// objects that behave alike; the database and workspace are replaced by every open.
extern CError g_oError;
extern CError g_oErrorOnDemand;
extern CApplication g_oApp;
extern CFile g_oFile;
extern dao::Workspace g_oWorkspace;
extern dao::Database g_oDatabase;
extern MainFormSurface* g_oMainForm;
