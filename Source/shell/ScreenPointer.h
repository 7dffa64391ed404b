#pragma once

// The pointer helper moved to the forms layer so that Tabulo shares it; older includes still work.
#include "forms/ScreenPointer.h"
