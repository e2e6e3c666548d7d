#include "modifier/tavrinmod_plugin.h"
#include "resources/tavrinmod_resource.h"

HINSTANCE hInstance = nullptr;

const char* GetString(int id) {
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
    return GetString(IDS_LIBDESCRIPTION);
}

int LibNumberClasses() {
    return 1;
}

ClassDesc* LibClassDesc(int i) {
    return i == 0 ? GetTavrinModDesc() : nullptr;
}

// Host release 11000, interface 25, revision 0.
ULONG LibVersion() {
    return 0x2AF81900;
}
}
