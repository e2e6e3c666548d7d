/*
 * Keeps the module handle from loading onward and answers the host's Lib* calls from pluginEntry.
 */
#include "core/plugin_module.h"

HINSTANCE hInstance = nullptr;
IObjParam* editInterface = nullptr;

const char* GetString(int id) {
    // Each call overwrites the last text, so a caller must copy what it keeps; longer strings are
    // cut to 255 characters.
    static char buffer[256];
    if (hInstance && LoadStringA(hInstance, id, buffer, sizeof buffer) != 0) return buffer;
    return nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        hInstance = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" {

const char* LibDescription() {
    return GetString(pluginEntry.descriptionID);
}

int LibNumberClasses() {
    return 1;
}

ClassDesc* LibClassDesc(int i) {
    return i == 0 ? pluginEntry.classDesc() : nullptr;
}

ULONG LibVersion() {
    return pluginEntry.version;
}
}
