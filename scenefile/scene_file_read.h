#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "scenefile/chunk_reader.h"
#include "scenefile/scene_structure.h"

// Takes a scene file into memory from a stream, a file or a pipe alike, without trusting it:
// its header is checked before anything more is read, and no more is read than a scene file
// can hold.
namespace scenefile {

// Chunk lengths and offsets are 31-bit numbers: no scene file is larger.
constexpr uint64_t kMaxSceneFileSize = kMaxChunkLength;

enum class SceneFileRead {
    Read,      // bytes holds the whole stream
    NotScene,  // it does not begin as a scene file: refusal says so
    TooLarge,  // it holds more than kMaxSceneFileSize bytes
    Failed,    // the stream reported an error
};

// Reads the rest of the stream into bytes.
SceneFileRead ReadSceneFileStream(FILE* stream, std::vector<uint8_t>& bytes, ReadError& refusal);

}  // namespace scenefile
