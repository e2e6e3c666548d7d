#pragma once

#include <cstddef>
#include <string>

// Writes size bytes to path through a temporary file in the same folder: flushed to the disk,
// then moved over path in one step. On a failure the temporary file is removed, whatever was at
// path stays as it was, and error says what failed.
bool ReplaceFileSafely(const char* path, const void* data, size_t size, std::string& error);
