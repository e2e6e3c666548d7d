#pragma once

#include "core/plugin_module.h"

// The class the object plug-in offers.

ClassDesc2* GetTavrinDesc();
