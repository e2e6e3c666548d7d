#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenefile/chunk_reader.h"
#include "scenefile/chunk_writer.h"

// The records of a scene file that the host itself writes: the file's frame, nodes and
// parameter blocks. Each Write puts its chunks at the writer's current place; each Read takes
// them from the reader's open chunk and refuses, naming the field, what does not fit.
namespace scenefile {

struct ClassIds {
    uint32_t superClass = 0;
    uint32_t classA = 0;
    uint32_t classB = 0;
    bool operator==(const ClassIds& o) const {
        return superClass == o.superClass && classA == o.classA && classB == o.classB;
    }
    bool operator<(const ClassIds& o) const {
        if (superClass != o.superClass) return superClass < o.superClass;
        return classA != o.classA ? classA < o.classA : classB < o.classB;
    }
};
// "class (0x388676bb, 0x7752389b) of superclass 0x50"
std::string DescribeClass(const ClassIds& ids);

struct SceneSettings {
    int32_t time = 0;
    int32_t animate = 0;
};

// Bits of NodeRecord::state.
constexpr uint32_t kNodeSelected = 0x1;
constexpr uint32_t kNodeFrozen = 0x2;
constexpr uint32_t kNodeHidden = 0x4;

// A node's own data. Its object and modifiers are its references, not part of this.
struct NodeRecord {
    std::string name;
    float tm[12] = {};          // the node transform, row by row
    float offsetPos[3] = {};    // the object offset: position,
    float offsetRot[9] = {};    // rotation (rows 0 to 2),
    float offsetScale[3] = {};  // and scale
    uint32_t wireColor = 0;
    uint32_t state = 0;
    uint32_t modifierCount = 0;     // references 1 and up are the modifiers
    std::vector<int32_t> children;  // object numbers, in the node's order
};

// A float parameter's key: its time and the bits of its value.
struct KeyRecord {
    int32_t time = 0;
    uint32_t value = 0;
};

// One value of a parameter block: the parameter id and type as the block's descriptor defines
// them, and the bits of the int or float. Node parameters are references, not values.
struct ParamRecord {
    int32_t id = 0;
    int32_t type = 0;
    uint32_t value = 0;
    std::vector<KeyRecord> keys;
};

// A parameter block: the class whose descriptor defines it, the block id, the values.
struct ParamBlockRecord {
    ClassIds owner;
    int32_t blockId = 0;
    std::vector<ParamRecord> params;
};

void WriteSceneHeader(ChunkWriter& w);
void WriteSceneSettings(ChunkWriter& w, const SceneSettings& s);
void WriteClassIds(ChunkWriter& w, const ClassIds& ids);
// An index list chunk (object references, scene nodes): a count, then the numbers.
void WriteIndexList(ChunkWriter& w, uint16_t id, const std::vector<int32_t>& indices);
void WriteNodeRecord(ChunkWriter& w, const NodeRecord& node);
void WriteParamBlockRecord(ChunkWriter& w, const ParamBlockRecord& block);

// Each of these reads the open leaf chunk.
bool ReadSceneHeader(ChunkReader& r, uint32_t& version);
bool ReadSceneSettings(ChunkReader& r, SceneSettings& s);
bool ReadClassIds(ChunkReader& r, ClassIds& ids);
bool ReadIndexList(ChunkReader& r, std::vector<int32_t>& indices);
// These read the sub-chunks of the open chunk, to its end.
bool ReadNodeRecord(ChunkReader& r, NodeRecord& node);
bool ReadParamBlockRecord(ChunkReader& r, ParamBlockRecord& block);

}  // namespace scenefile
