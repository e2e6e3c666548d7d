#pragma once

#include "core/host.h"

// Module-level state that every plug-in DLL has: its instance handle, set when it is loaded,
// and its string table.

extern HINSTANCE hInstance;

// The string-table entry id, in a buffer shared by all calls; null when it cannot be loaded.
const char* GetString(int id);
