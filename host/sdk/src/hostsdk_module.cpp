#include "custom_controls_registry.h"

// hostsdk.dll registers the custom control classes as it loads, so that any dialog template
// naming them can be created, whoever creates it.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        RegisterCustomControls(instance);
    }
    return TRUE;
}
