#pragma once

#include "core/host.h"

// Module-level state that every plug-in DLL has: its instance handle, set when it is loaded,
// its string table, its edit interface, and the Lib* entry points the host calls, which answer
// from the plug-in's PluginEntry.

extern HINSTANCE hInstance;

// The edit interface while an object of this plug-in is being edited, else null.
extern IObjParam* editInterface;

// The string-table entry id, in a buffer shared by all calls; null when it cannot be loaded.
const char* GetString(int id);

// A LibVersion value: the host release in the high 16 bits, the host interface number in bits 8
// to 15 and the revision in the low 8 bits.
constexpr ULONG MakeLibVersion(ULONG release, ULONG interfaceNumber, ULONG revision) {
    return (release << 16) | ((interfaceNumber & 0xFF) << 8) | (revision & 0xFF);
}

// What the plug-in's Lib* entry points answer: its entry file defines pluginEntry.
struct PluginEntry {
    int descriptionID;           // string-table id of LibDescription
    ClassDesc2* (*classDesc)();  // the one class of the plug-in
    ULONG version;               // LibVersion
};

extern const PluginEntry pluginEntry;
