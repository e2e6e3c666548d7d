#include "modifier/tavrinmod_plugin.h"
#include "resources/tavrinmod_resource.h"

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
