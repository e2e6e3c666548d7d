#pragma once

#include <string>

// `host scene info FILE.tvscene`: checks a scene file's structure and prints what it holds,
// object by object, without loading any plug-in. Returns the exit status: 1 when the file
// cannot be read or is refused.
int RunSceneInfoCommand(const std::string& path);
