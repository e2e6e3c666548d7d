#pragma once

#include <string>

// `host plugins [--dir FOLDER]`: scans the plug-in folder and prints each library and class.
// Returns the exit status: 2 when the path names no folder, 1 when the folder cannot be read.
int RunPluginsCommand(const std::string& folder);
