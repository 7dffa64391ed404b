#pragma once

// The modal driver is shared with Tabulo's editors: it lives in the forms layer.
#include "forms/ModalDriver.h"
