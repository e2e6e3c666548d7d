#pragma once

#include "core/plugin_module.h"

// Module-level state of the modifier plug-in.

// The edit interface while a modifier is being edited, else null.
extern IObjParam* editInterface;

ClassDesc2* GetTavrinModDesc();
