#pragma once

#include "AppGlobals.h"
#include "CRegistry.h"

// Tabulo's global objects: the shared ones of AppGlobals.h (the error service in its Tabulo
// variant, the application object titled "Tabulo", the file helper holding the open database's
// path, the workspace and the open database) and the registry object below.
extern CRegistry g_oRegistry;

namespace Tabulo {

inline QString Title() {
    return QStringLiteral("Tabulo");
}
// What the open dialogs offer: the survey databases Vostra keeps.
inline QString SurveyDatabaseFilter() {
    return QStringLiteral("Survey Database (*.db3)|*.db3");
}
// The registry object with its main key set, as every use of it starts.
CRegistry& Registry();

} // namespace Tabulo
