#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scenefile/chunk_reader.h"
#include "scenefile/scene_records.h"

// A scene file read and checked as far as the format goes without knowing any class: every
// chunk where it belongs, every count within its chunk, every object number naming an object,
// references that make no loop, nodes whose references and children are of the right kind.
// What is left to the classes is their own data, found through each object's data span.
namespace scenefile {

struct ObjectEntry {
    ClassIds ids;
    std::vector<int32_t> refs;  // object numbers, -1 for none
    ChunkSpan chunk;            // the object chunk
    ChunkSpan refsChunk;
    ChunkSpan data;  // the object data chunk: what the class saved
    bool isNode = false;
    NodeRecord node;  // when isNode
    bool isBlock = false;
    ParamBlockRecord block;  // when isBlock
};

struct SceneStructure {
    uint32_t version = 0;
    SceneSettings settings;
    std::vector<ObjectEntry> objects;
    std::vector<int32_t> sceneNodes;  // object numbers of the scene's nodes, in scene order
};

// The scene header chunk's first bytes, which every scene file begins with: the chunk's header,
// then the magic.
constexpr size_t kSceneHeaderPrefix = kChunkHeaderSize + 8;
// Whether the bytes begin as a scene file does: a file of another kind is told apart by these
// before its bytes are taken for chunks.
bool BeginsAsSceneFile(const uint8_t* file, size_t size);

// Reads a whole file. False with `error` set when the file is damaged, truncated or not a scene
// file; then `scene` holds whatever was read before the fault.
bool ReadSceneStructure(const uint8_t* file, size_t size, SceneStructure& scene, ReadError& error);

}  // namespace scenefile
