/*
 * Converts the header, settings, class ids, index lists, nodes and parameter blocks of a scene
 * file between structs and chunks. Writers put values out as given, and the checks sit in the
 * readers: a count is held against the bytes left in the chunk before a vector is sized by it, and
 * a refusal is recorded in the ChunkReader while false travels up to the caller. Nodes and
 * parameter blocks go through ReadEachOnce, which lets their sub-chunks come in any order. The
 * field order of a writer and its reader must change together.
 */
#include "scenefile/scene_records.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "scenefile/scene_chunks.h"

namespace scenefile {

namespace {

// The floats go out back to back, 4 bytes each, with no count before them: the reader knows n from
// the kind of chunk.
void WriteFloats(ChunkWriter& w, const float* f, int n) {
    for (int i = 0; i < n; ++i) w.WriteF32(f[i]);
}

// Numbers of a transform or an offset: each must be finite, or the node would carry NaN and
// infinity into every position it gives.
bool ReadFloats(ChunkReader& r, float* f, int n, const char* what, const std::string& node) {
    // Kept before Take moves the reader on, so that a refusal can point at the number itself:
    // number 5 lies 20 bytes after this offset.
    const size_t at = r.Offset();
    const uint8_t* p = r.Take(4 * static_cast<size_t>(n), what);
    if (!p) return false;
    for (int i = 0; i < n; ++i) {
        // The bits pass through an integer and memcpy, so p need not be aligned for a float.
        // Numbers before a refused one are already stored in f.
        const uint32_t bits = GetU32(p + 4 * i);
        std::memcpy(f + i, &bits, 4);
        if (!std::isfinite(f[i])) {
            char text[48];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(f[i]));
            return r.FailAt(at + 4 * static_cast<size_t>(i),
                            std::string(what) + " of node \"" + node + "\" holds " + text +
                                " (number " + std::to_string(i) + "), which is not finite");
        }
    }
    return true;
}

// A record of fixed size fills its chunk exactly.
bool HasLength(ChunkReader& r, size_t n, const char* what) {
    // Asked before the fields are taken, so a chunk too short or too long is refused as a whole,
    // with both sizes in the message.
    if (r.Length() == n) return true;
    return r.Fail(std::string(what) + " is " + std::to_string(n) + " bytes, but the chunk holds " +
                  std::to_string(r.Length()));
}

// Reads the sub-chunks of the open chunk, handing each to read(id); each id of `ids` must come
// exactly once, and others are passed over.
template <class ReadOne>
bool ReadEachOnce(ChunkReader& r, const char* owner, std::initializer_list<uint16_t> ids,
                  ReadOne read) {
    // Holds wanted ids only, so chunks of other ids may repeat. A read that returns false must
    // have made r fail first, since no message is added for it here.
    std::vector<uint16_t> seen;
    for (;;) {
        const ChunkReader::Next next = r.Open();
        if (next == ChunkReader::Next::Fault) return false;
        if (next == ChunkReader::Next::End) break;
        const uint16_t id = r.Id();
        bool wanted = false;
        for (uint16_t w : ids) wanted = wanted || w == id;
        if (wanted) {
            // Tested before read runs, so a second chunk cannot overwrite what the first one gave.
            for (uint16_t s : seen)
                if (s == id)
                    return r.FailAt(r.Span().header, std::string(owner) + " has a second " +
                                                         ChunkName(id) + " chunk");
            seen.push_back(id);
            if (!read(id)) return false;
        }
        r.Close();
    }
    // Only at the end of the owner is it certain that an id is missing. If several are, the one
    // that stands first in ids is reported.
    for (uint16_t id : ids) {
        bool found = false;
        for (uint16_t s : seen) found = found || s == id;
        if (!found) return r.Fail(std::string(owner) + " has no " + ChunkLabel(id));
    }
    return true;
}

}  // namespace

std::string DescribeClass(const ClassIds& ids) {
    // The longest text, with eight digits for the superclass, is 55 characters and a NUL.
    char text[80];
    std::snprintf(text, sizeof text, "class (0x%08x, 0x%08x) of superclass 0x%x", ids.classA,
                  ids.classB, ids.superClass);
    return text;
}

// Must be the first chunk of a file: BeginsAsSceneFile looks for its id and magic in the leading
// bytes.
void WriteSceneHeader(ChunkWriter& w) {
    w.Begin(kSceneHeader);
    w.Write(kMagic, sizeof kMagic);
    w.WriteU32(kFormatVersion);
    w.End();
}

bool ReadSceneHeader(ChunkReader& r, uint32_t& version) {
    char magic[sizeof kMagic];
    if (!HasLength(r, sizeof kMagic + 4, "a scene header") ||
        !r.Read(magic, sizeof magic, "the magic") || !r.ReadU32(version, "the format version"))
        return false;
    if (std::memcmp(magic, kMagic, sizeof magic) != 0)
        return r.FailAt(r.Span().begin, "the magic is not that of a scene file");
    // Older versions pass, and the number goes back to the caller through version; 0 and anything
    // above kFormatVersion are refused. The offset skips the magic to point at the version.
    if (version == 0 || version > kFormatVersion)
        return r.FailAt(r.Span().begin + sizeof magic, "format version " + std::to_string(version) +
                                                           " is not one this host reads (1 to " +
                                                           std::to_string(kFormatVersion) + ")");
    return true;
}

void WriteSceneSettings(ChunkWriter& w, const SceneSettings& s) {
    w.Begin(kSceneSettings);
    w.WriteI32(s.time);
    w.WriteI32(s.animate);
    w.End();
}

bool ReadSceneSettings(ChunkReader& r, SceneSettings& s) {
    if (!HasLength(r, 8, "the scene settings") || !r.ReadI32(s.time, "the time") ||
        !r.ReadI32(s.animate, "the animate mode"))
        return false;
    // The time may be any 32-bit number. Both fields are read by now, so the animate mode is the 4
    // bytes just behind the reader.
    if (s.animate != 0 && s.animate != 1)
        return r.FailAt(r.Offset() - 4,
                        "the animate mode is " + std::to_string(s.animate) + ", not 0 or 1");
    return true;
}

// The superclass comes first, then the two halves of the class id. A block owner holds the same
// three numbers in its own chunk, followed by the block id.
void WriteClassIds(ChunkWriter& w, const ClassIds& ids) {
    w.Begin(kObjectClass);
    w.WriteU32(ids.superClass);
    w.WriteU32(ids.classA);
    w.WriteU32(ids.classB);
    w.End();
}

bool ReadClassIds(ChunkReader& r, ClassIds& ids) {
    return HasLength(r, 12, "an object class") && r.ReadU32(ids.superClass, "the superclass") &&
           r.ReadU32(ids.classA, "the class id") && r.ReadU32(ids.classB, "the class id");
}

// Three indices make a chunk of 16 bytes: 4 for the count and 12 for the numbers.
void WriteIndexList(ChunkWriter& w, uint16_t id, const std::vector<int32_t>& indices) {
    w.Begin(id);
    w.WriteU32(static_cast<uint32_t>(indices.size()));
    for (int32_t i : indices) w.WriteI32(i);
    w.End();
}

bool ReadIndexList(ChunkReader& r, std::vector<int32_t>& indices) {
    uint32_t count;
    if (!r.ReadU32(count, "the count")) return false;
    // The product is taken in 64 bits: in 32 bits a count of 0x40000001 would wrap to 4 bytes and
    // pass in a chunk with one number. The match must be exact, so nothing may follow the list
    // either.
    if (static_cast<uint64_t>(count) * 4 != r.Left())
        return r.FailAt(r.Offset() - 4, "a count of " + std::to_string(count) + " needs " +
                                            std::to_string(static_cast<uint64_t>(count) * 4) +
                                            " bytes but the chunk holds " +
                                            std::to_string(r.Left()) + " after it");
    const uint8_t* p = r.Take(4 * static_cast<size_t>(count), "the numbers");
    if (!p) return false;
    // The count is known to match the bytes present, so the vector grows no larger than the chunk.
    // Numbers are stored as they come: whether they name real objects is for StructureReader to
    // check.
    indices.resize(count);
    for (uint32_t i = 0; i < count; ++i) indices[i] = GetI32(p + 4 * i);
    return true;
}

// The caller opens the chunk that holds these six. The name goes first, so that ReadNodeRecord
// already has it when a message about a later chunk names the node.
void WriteNodeRecord(ChunkWriter& w, const NodeRecord& node) {
    w.Begin(kNodeName);
    w.Write(node.name.data(), node.name.size());
    w.End();
    w.Begin(kNodeTM);
    WriteFloats(w, node.tm, 12);
    w.End();
    w.Begin(kNodeOffset);
    // Position, rotation and scale are 3 + 9 + 3 = 15 floats, the 60 bytes ReadNodeRecord asks
    // for.
    WriteFloats(w, node.offsetPos, 3);
    WriteFloats(w, node.offsetRot, 9);
    WriteFloats(w, node.offsetScale, 3);
    w.End();
    w.Begin(kNodeDisplay);
    w.WriteU32(node.wireColor);
    w.WriteU32(node.state);
    w.End();
    w.Begin(kNodeStack);
    w.WriteU32(node.modifierCount);
    w.End();
    WriteIndexList(w, kNodeChildren, node.children);
}

bool ReadNodeRecord(ChunkReader& r, NodeRecord& node) {
    const auto read = [&](uint16_t id) {
        switch (id) {
            case kNodeName: {
                // The name has no count or terminator of its own: the length of the chunk is the
                // length of the name, so the whole chunk is taken.
                const uint8_t* p = r.Take(r.Length(), "the name");
                if (!p) return false;
                node.name.assign(reinterpret_cast<const char*>(p), r.Length());
                // A std::string would keep a NUL and the text after it, while code that takes the
                // name as a C string would stop there and see another name.
                if (node.name.find('\0') != std::string::npos)
                    return r.FailAt(r.Span().begin + node.name.find('\0'),
                                    "the name holds a NUL character");
                return true;
            }
            case kNodeTM:
                return HasLength(r, 48, "a node transform") &&
                       ReadFloats(r, node.tm, 12, "the transform", node.name);
            case kNodeOffset:
                return HasLength(r, 60, "an object offset") &&
                       ReadFloats(r, node.offsetPos, 3, "the offset position", node.name) &&
                       ReadFloats(r, node.offsetRot, 9, "the offset rotation", node.name) &&
                       ReadFloats(r, node.offsetScale, 3, "the offset scale", node.name);
            case kNodeDisplay:
                if (!HasLength(r, 8, "a node display") ||
                    !r.ReadU32(node.wireColor, "the wire colour") ||
                    !r.ReadU32(node.state, "the node state"))
                    return false;
                // The three known bits make the mask 0x7: a state of 0x5 passes, while 0x9 leaves
                // 0x8 and is refused. A new state bit must be added here too.
                if (node.state & ~(kNodeSelected | kNodeFrozen | kNodeHidden))
                    return r.FailAt(r.Offset() - 4,
                                    "the node state has bits this host does not know");
                return true;
            case kNodeStack:
                return HasLength(r, 4, "a modifier count") &&
                       r.ReadU32(node.modifierCount, "the modifier count");
            case kNodeChildren:
                return ReadIndexList(r, node.children);
        }
        // Not reached through ReadEachOnce, which hands over only the ids listed below; an id
        // added to that list needs a case above.
        return true;
    };
    return ReadEachOnce(r, "the node",
                        {kNodeName, kNodeTM, kNodeOffset, kNodeDisplay, kNodeStack, kNodeChildren},
                        read);
}

// Two chunks: the owner, always 16 bytes, and the values. Each value takes 16 bytes and 8 more for
// each key, so one value with two keys makes 4 + 16 + 16 = 36 bytes with the count.
void WriteParamBlockRecord(ChunkWriter& w, const ParamBlockRecord& block) {
    w.Begin(kBlockOwner);
    w.WriteU32(block.owner.superClass);
    w.WriteU32(block.owner.classA);
    w.WriteU32(block.owner.classB);
    w.WriteI32(block.blockId);
    w.End();
    w.Begin(kBlockParams);
    w.WriteU32(static_cast<uint32_t>(block.params.size()));
    for (const ParamRecord& p : block.params) {
        w.WriteI32(p.id);
        w.WriteI32(p.type);
        w.WriteU32(p.value);
        w.WriteU32(static_cast<uint32_t>(p.keys.size()));
        for (const KeyRecord& k : p.keys) {
            w.WriteI32(k.time);
            w.WriteU32(k.value);
        }
    }
    w.End();
}

namespace {

constexpr size_t kParamRecordSize = 16;
constexpr size_t kKeyRecordSize = 8;

bool ReadParams(ChunkReader& r, std::vector<ParamRecord>& params) {
    uint32_t count;
    if (!r.ReadU32(count, "the value count")) return false;
    // Only a lower bound, since keys add to it: 3 values need at least 48 bytes. It keeps a false
    // count from sizing the vector below.
    if (static_cast<uint64_t>(count) * kParamRecordSize > r.Left())
        return r.FailAt(r.Offset() - 4, std::to_string(count) + " values need at least " +
                                            std::to_string(count * kParamRecordSize) +
                                            " bytes but " + std::to_string(r.Left()) + " remain");
    params.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        ParamRecord& p = params[i];
        // The start of this value's record, where its id stands; refusals over the id point here.
        const size_t at = r.Offset();
        uint32_t keys;
        if (!r.ReadI32(p.id, "a parameter id") || !r.ReadI32(p.type, "a parameter type") ||
            !r.ReadU32(p.value, "a value") || !r.ReadU32(keys, "a key count"))
            return false;
        if (p.id < 0 || p.id > SHRT_MAX)
            return r.FailAt(at, "value " + std::to_string(i) + " has the parameter id " +
                                    std::to_string(p.id) + ", outside 0 to 32767");
        // Compares with the values already read, so of two with one id the later is refused.
        for (uint32_t j = 0; j < i; ++j)
            if (params[j].id == p.id)
                return r.FailAt(at, "parameter " + std::to_string(p.id) + " has a second value");
        // Tested against what is left of the whole chunk, before the keys are given memory.
        if (static_cast<uint64_t>(keys) * kKeyRecordSize > r.Left())
            return r.FailAt(r.Offset() - 4,
                            "parameter " + std::to_string(p.id) + " has " + std::to_string(keys) +
                                " keys, which need " + std::to_string(keys * kKeyRecordSize) +
                                " bytes but " + std::to_string(r.Left()) + " remain");
        p.keys.resize(keys);
        // Times must rise strictly: 0, 160, 160 is refused at key 2, and the offset steps back
        // over the 8 bytes of that key.
        for (uint32_t k = 0; k < keys; ++k) {
            if (!r.ReadI32(p.keys[k].time, "a key time") || !r.ReadU32(p.keys[k].value, "a key"))
                return false;
            // Keys are evaluated between neighbours: two at one time would divide by zero.
            if (k > 0 && p.keys[k].time <= p.keys[k - 1].time)
                return r.FailAt(r.Offset() - 8, "parameter " + std::to_string(p.id) + " key " +
                                                    std::to_string(k) + " at time " +
                                                    std::to_string(p.keys[k].time) +
                                                    " does not come after the key before it");
        }
    }
    // Values and keys must use up the chunk, or a wrong key count could leave data unread without
    // notice.
    if (r.Left() != 0) return r.Fail(std::to_string(r.Left()) + " bytes follow the last value");
    return true;
}

}  // namespace

bool ReadParamBlockRecord(ChunkReader& r, ParamBlockRecord& block) {
    const auto read = [&](uint16_t id) {
        if (id == kBlockOwner) {
            if (!HasLength(r, 16, "a block owner") ||
                !r.ReadU32(block.owner.superClass, "the owner's superclass") ||
                !r.ReadU32(block.owner.classA, "the owner's class id") ||
                !r.ReadU32(block.owner.classB, "the owner's class id") ||
                !r.ReadI32(block.blockId, "the block id"))
                return false;
            // The id is stored in 32 bits but must fit in 16. Unlike a parameter id, it may be
            // negative.
            if (block.blockId < SHRT_MIN || block.blockId > SHRT_MAX)
                return r.FailAt(r.Offset() - 4, "the block id " + std::to_string(block.blockId) +
                                                    " is not a 16-bit number");
            return true;
        }
        // The only other id ReadEachOnce passes on here is kBlockParams.
        return ReadParams(r, block.params);
    };
    return ReadEachOnce(r, "the parameter block", {kBlockOwner, kBlockParams}, read);
}

}  // namespace scenefile
