#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Bytes of one read of a large file: a copy from the system's cache on one thread is well below
// what the memory can take, so a large file is read in runs of this size side by side.
constexpr size_t kFileBlockRun = size_t(4) << 20;

// A file of known size read whole into a block of the host heap, in runs of `run` bytes on up
// to `threads` threads. Null for anything else (a pipe, a device, an empty file, one over 2 GB)
// and for a file that cannot be read so, e.g. one that grew or shrank meanwhile: the caller
// reads it as a stream instead.
std::shared_ptr<unsigned char> ReadIntoHostBlock(const std::string& path, size_t& size,
                                                 unsigned threads, size_t run = kFileBlockRun);
