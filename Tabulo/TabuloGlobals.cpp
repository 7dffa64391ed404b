/*
 * Defines the global registry object; Registry() sets its main key at each use.
 */
#include "TabuloGlobals.h"

CRegistry g_oRegistry;

CRegistry& Tabulo::Registry() {
    g_oRegistry.setRegMainKey(CRegistry::mainKey());
    return g_oRegistry;
}
