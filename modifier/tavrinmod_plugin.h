#pragma once

#include "core/plugin_module.h"

// The modifier plug-in's class.

ClassDesc2* GetTavrinModDesc();
