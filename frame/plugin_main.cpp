#include "frame/tavrin_plugin.h"
#include "resources/tavrin_resource.h"

// Newer than the modifier's release and interface: each plug-in keeps the level it was
// released for, and the host loads both.
const PluginEntry pluginEntry = {IDS_LIBDESCRIPTION, GetTavrinDesc, MakeLibVersion(12000, 33, 0)};
