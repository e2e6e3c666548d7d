#pragma once

#include "hostsdk/cstr.h"
#include "hostsdk/export.h"

// The host's scene files (.tvscene): every node of the scene with what it refers to, each
// object by its class and through its own Save and Load, and the time and animate mode.

struct SceneFileReport : public MaxHeapOperators {
    CStr error;     // why the save or the load failed, naming the file
    CStr notes;     // what a load that succeeded kept as it was, one line each
    int nodes = 0;  // scene nodes saved or loaded
    int objects = 0;
};

// Writes the scene to path. The file is written next to its place under a name of its own and
// moved there only once it is whole, so a failed save leaves any file of that name as it was.
HOSTSDK_API bool SaveScene(const char* path, SceneFileReport& report);

// Replaces the scene with the one in the file. A damaged, truncated or foreign file is refused
// with the chunk and the offset at fault, and the scene stays as it was. An object whose class
// no loaded plug-in provides comes back as a placeholder that keeps what the file held of it;
// report.notes names each such class.
HOSTSDK_API bool LoadScene(const char* path, SceneFileReport& report);
