#pragma once

#include <string>

// `host uvw info FILE.uvw`: reads a UVW file and prints what it holds. Returns the exit
// status: 1 when the file cannot be read or is refused.
int RunUVWInfoCommand(const std::string& path);
