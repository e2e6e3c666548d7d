#pragma once

#include <string>

#include "hostsdk/plugin_loader.h"

namespace automation {

// The folder of the running executable.
std::string ExecutableDir();

// The plug-in folder the host loads at its start: "plugins" beside the executable.
std::string PluginDir();

// The project's plug-ins, loaded once per process from the plugins folder beside the
// executable. Every library of that folder must load.
PluginFolder& ProjectPlugins();

}  // namespace automation
