#pragma once

#include "core/plugin_module.h"

// Module-level state of the object plug-in.

// The edit interface while a frame is being edited, else null.
extern IObjParam* editInterface;

ClassDesc2* GetTavrinDesc();
