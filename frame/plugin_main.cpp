#include "frame/tavrin_plugin.h"
#include "resources/tavrin_resource.h"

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
    return i == 0 ? GetTavrinDesc() : nullptr;
}

// Host release 12000, interface 33, revision 0.
ULONG LibVersion() {
    return 0x2EE02100;
}
}
