#pragma once

#include <string>

#include "hostsdk/plugin_loader.h"

namespace testkit {

// The folder of the running executable.
std::string ExecutableDir();

// The project's plug-ins, loaded once per process from the plugins folder beside the
// executable. Every library of that folder must load.
PluginFolder& ProjectPlugins();

}  // namespace testkit
