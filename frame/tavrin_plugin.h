#pragma once

#include "core/host.h"

// Module-level state of the object plug-in.

extern HINSTANCE hInstance;

// The edit interface while a frame is being edited, else null.
extern IObjParam* editInterface;

// The string-table entry id, in a buffer shared by all calls; null when it cannot be loaded.
const char* GetString(int id);

ClassDesc2* GetTavrinDesc();
