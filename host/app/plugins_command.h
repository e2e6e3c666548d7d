#pragma once

#include <string>

// `host plugins [--dir FOLDER]`: scans the plug-in folder and prints each library and class.
// Returns the exit status: non-zero only when the folder cannot be read.
int RunPluginsCommand(const std::string& folder);
