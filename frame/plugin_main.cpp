#include "frame/tavrin_plugin.h"
#include "resources/tavrin_resource.h"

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
