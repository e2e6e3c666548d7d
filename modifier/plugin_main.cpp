#include "modifier/tavrinmod_plugin.h"
#include "resources/tavrinmod_resource.h"

// Older than the frame's release and interface: each plug-in keeps the level it was released
// for, and the host loads both.
const PluginEntry pluginEntry = {IDS_LIBDESCRIPTION, GetTavrinModDesc,
                                 MakeLibVersion(11000, 25, 0)};
