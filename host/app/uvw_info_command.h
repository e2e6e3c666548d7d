#pragma once

#include <string>

// `host uvw info FILE.uvw`: reads a UVW file (a pipe too) and prints what it holds. Returns
// the exit status: 2 when the path names no file, 1 when the file cannot be read or is refused.
int RunUVWInfoCommand(const std::string& path);
