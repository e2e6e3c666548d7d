#pragma once

#include "core/host.h"

// Module-level state of the modifier plug-in.

extern HINSTANCE hInstance;

// The string-table entry id, in a buffer shared by all calls; null when it cannot be loaded.
const char* GetString(int id);

ClassDesc2* GetTavrinModDesc();
