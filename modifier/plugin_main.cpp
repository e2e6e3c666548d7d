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

// Older than the frame's release and interface: each plug-in keeps the level it was released
// for, and the host loads both.
ULONG LibVersion() {
    return MakeLibVersion(11000, 25, 0);
}
}
