#pragma once

#include <ostream>
#include <string>

// `host plugins [--dir FOLDER]`: scans the plug-in folder and prints each library and class.
// Returns the exit status: 2 when the path names no folder, 1 when the folder cannot be read.
int RunPluginsCommand(const std::string& folder);

// Loads the plug-ins of the folder beside host.exe for the run and tells out of each library
// it refused ("FILE: refused: REASON"). False when the folder cannot be read, with the reason
// in error.
bool LoadHostPlugins(std::ostream& out, std::string& error);
