#pragma once

#include "core/plugin_module.h"

// The class the modifier plug-in offers.

ClassDesc2* GetTavrinModDesc();
