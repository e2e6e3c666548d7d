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

// Newer than the modifier's release and interface: each plug-in keeps the level it was
// released for, and the host loads both.
ULONG LibVersion() {
    return MakeLibVersion(12000, 33, 0);
}
}
