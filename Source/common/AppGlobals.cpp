#include "AppGlobals.h"

CError g_oError;
CError g_oErrorOnDemand;
CApplication g_oApp;

namespace {
// The error service takes the title and the user of the run from the program's application object.
[[maybe_unused]] const bool s_errorContext =
    (CError::setContext({[] { return g_oApp.Title(); }, [] { return g_oApp.UserName(); }}), true);
} // namespace
CFile g_oFile;
dao::Workspace g_oWorkspace;
dao::Database g_oDatabase;
MainFormSurface* g_oMainForm = nullptr;
