/*
 * Checks a whole scene file held in memory and fills a SceneStructure with its settings, objects
 * and scene nodes. ReadFile makes one pass over the chunks; CheckReferences, CheckChildren,
 * CheckSceneNodes and CheckLoops then test how the objects are joined, which has to wait because a
 * reference may name an object later in the table. Their order matters: CheckReferences proves in
 * range the references that CheckLoops follows without a test of its own. The first refusal ends
 * the work, and its error comes from a ChunkReader during the pass or from Refuse after it.
 */
#include "scenefile/scene_structure.h"

#include <cstring>
#include <string>

#include "scenefile/scene_chunks.h"

namespace scenefile {

namespace {

// One reading of one file. An object's number is its place among the kObject chunks of the table
// and also its index in scene.objects, so objects must be neither dropped nor reordered while they
// are read and checked.
class StructureReader {
public:
    StructureReader(const uint8_t* file, size_t size, SceneStructure& scene)
        : file(file), size(size), scene(scene), r(file, size) {}

    // The && chain stops at the first step that fails, so a later check may rely on what the
    // earlier ones proved.
    bool Read() {
        return ReadFile() && CheckReferences() && CheckChildren() && CheckSceneNodes() &&
               CheckLoops();
    }
    // A fault met by r stays in r. The flag marks the others: those from Refuse, and those of the
    // second reader in ReadObjectData.
    const ReadError& Error() const { return failed ? error : r.Error(); }

private:
    bool ReadFile();
    bool ReadObjectTable();
    bool ReadObject();
    bool ReadObjectData(ObjectEntry& object);
    bool CheckReferences();
    bool CheckReference(int maker, int which);
    bool CheckChildren();
    bool CheckSceneNodes();
    bool CheckLoops();

    // Refuses the file over what a chunk read earlier holds.
    bool Refuse(const ChunkSpan& chunk, size_t offset, const std::string& message) {
        // By now r has moved past the chunk at fault, so the error is put together from the span
        // kept for it. Returns false so that a check can return the call itself.
        failed = true;
        error.inChunk = true;
        error.chunk = chunk.id;
        error.offset = offset;
        error.message = message;
        return false;
    }
    // The offset of reference `which` of an object, for the messages about it.
    size_t RefAt(int object, size_t which) const {
        // The first 4 bytes of the chunk are the count, so reference 2 lies 12 bytes after its
        // beginning.
        return scene.objects[object].refsChunk.begin + 4 + 4 * which;
    }
    std::string Describe(int i) const;
    int Count() const { return static_cast<int>(scene.objects.size()); }
    bool IsNode(int i) const { return i >= 0 && i < Count() && scene.objects[i].isNode; }

    const uint8_t* file;
    size_t size;
    SceneStructure& scene;
    ChunkReader r;
    // Kept for CheckSceneNodes, whose messages point into this chunk after the pass is over.
    ChunkSpan sceneNodesChunk;
    bool failed = false;
    ReadError error;
};

// Indexes without a test, so callers must pass a number already known to be in range.
std::string StructureReader::Describe(int i) const {
    const ObjectEntry& o = scene.objects[i];
    std::string text = "object " + std::to_string(i);
    if (o.isNode) return text + " (node \"" + o.node.name + "\")";
    if (o.isBlock) return text + " (a parameter block)";
    return text + " (" + DescribeClass(o.ids) + ")";
}

bool StructureReader::ReadFile() {
    // Asked first, so a file of another kind gets this plain message and not some fault in its
    // chunks. It also proves that the first chunk carries the header's id.
    if (!BeginsAsSceneFile(file, size))
        return r.FailAt(0, "not a scene file: it does not begin with a scene header");
    bool settings = false, objects = false, nodes = false, first = true;
    for (;;) {
        const ChunkReader::Next next = r.Open();
        if (next == ChunkReader::Next::Fault) return false;
        if (next == ChunkReader::Next::End)
            return r.Fail("the file ends without a scene end chunk: it is cut short");
        const uint16_t id = r.Id();
        const size_t header = r.Span().header;
        // For chunks that may come once: the first call sets the flag, and the second refuses at
        // the header of the repeated chunk.
        auto once = [&](bool& seen) {
            if (seen) return r.FailAt(header, "the file has a second " + ChunkLabel(id));
            seen = true;
            return true;
        };
        bool ok = true;
        // The header must come first and the scene end last; between them the chunks may come in
        // any order. An id that matches no branch leaves ok true, and its chunk is closed unread.
        if (first) {
            ok = ReadSceneHeader(r, scene.version);
            first = false;
        } else if (id == kSceneHeader) {
            ok = r.FailAt(header, "the file has a second scene header");
        } else if (id == kSceneSettings) {
            ok = once(settings) && ReadSceneSettings(r, scene.settings);
        } else if (id == kObjectTable) {
            ok = once(objects) && ReadObjectTable();
        } else if (id == kSceneNodes) {
            sceneNodesChunk = r.Span();
            ok = once(nodes) && ReadIndexList(r, scene.sceneNodes);
        } else if (id == kSceneEnd) {
            if (r.Length() != 0) return r.FailAt(header, "the scene end chunk is not empty");
            // The end chunk has to be closed before the offset can be compared with the size of
            // the file. Success is returned only from this branch, so a file cut off between two
            // chunks is still refused.
            r.Close();
            if (r.Offset() != size)
                return r.Fail(std::to_string(size - r.Offset()) +
                              " bytes follow the scene end chunk");
            if (!settings) return r.Fail("the file has no " + ChunkLabel(kSceneSettings));
            if (!objects) return r.Fail("the file has no " + ChunkLabel(kObjectTable));
            if (!nodes) return r.Fail("the file has no " + ChunkLabel(kSceneNodes));
            return true;
        }
        if (!ok) return false;
        r.Close();
    }
}

bool StructureReader::ReadObjectTable() {
    for (;;) {
        const ChunkReader::Next next = r.Open();
        if (next == ChunkReader::Next::Fault) return false;
        if (next == ChunkReader::Next::End) return true;
        // Other chunks in the table are passed over and take no number, so they do not shift the
        // numbers that references use.
        if (r.Id() == kObject && !ReadObject()) return false;
        r.Close();
    }
}

bool StructureReader::ReadObject() {
    ObjectEntry object;
    object.chunk = r.Span();
    // The object is not in the table yet, so the count of those before it is its own number.
    const std::string which = "object " + std::to_string(Count());
    bool ids = false, refs = false, data = false;
    for (;;) {
        const ChunkReader::Next next = r.Open();
        if (next == ChunkReader::Next::Fault) return false;
        if (next == ChunkReader::Next::End) break;
        const uint16_t id = r.Id();
        // Points at the flag of a known id, or is null for another id, which may then repeat.
        bool* seen = id == kObjectClass  ? &ids
                     : id == kObjectRefs ? &refs
                     : id == kObjectData ? &data
                                         : nullptr;
        if (seen) {
            if (*seen) return r.FailAt(r.Span().header, which + " has a second " + ChunkLabel(id));
            *seen = true;
        }
        if (id == kObjectClass && !ReadClassIds(r, object.ids)) return false;
        if (id == kObjectRefs) {
            // The span is kept because refusals over references come after the pass, through
            // RefAt.
            object.refsChunk = r.Span();
            if (!ReadIndexList(r, object.refs)) return false;
        }
        // Only the place of the data is noted. Its class may come later in the object, so what it
        // means is not known until all sub-chunks are seen.
        if (id == kObjectData) object.data = r.Span();
        r.Close();
    }
    if (!ids) return r.Fail(which + " has no " + ChunkLabel(kObjectClass));
    if (!refs) return r.Fail(which + " has no " + ChunkLabel(kObjectRefs));
    if (!data) return r.Fail(which + " has no " + ChunkLabel(kObjectData));
    // Added first and read in place, so the node or block record is filled directly in the table.
    scene.objects.push_back(object);
    return ReadObjectData(scene.objects.back());
}

// Nodes and parameter blocks are the host's: their data is read here, for the checks of what
// they refer to and for those who describe a file.
bool StructureReader::ReadObjectData(ObjectEntry& object) {
    object.isNode = object.ids.superClass == kNodeSuperClass;
    object.isBlock = object.ids.superClass == kParamBlockSuperClass;
    // Data of other classes is not looked into; its span in the object tells where it lies.
    if (!object.isNode && !object.isBlock) return true;
    // A second reader over the same bytes, limited to the data chunk, so r keeps its place in the
    // object.
    ChunkReader data(file, size, object.data);
    const bool read = object.isNode ? ReadNodeRecord(data, object.node)
                                    : ReadParamBlockRecord(data, object.block);
    if (read) return true;
    // The fault lies in the second reader, which ends with this call, so its error is copied out.
    failed = true;
    error = data.Error();
    return false;
}

bool StructureReader::CheckReferences() {
    // Marks each object that a reference or the scene node list names, for the last loop below.
    std::vector<bool> referenced(scene.objects.size(), false);
    for (int i = 0; i < Count(); ++i) {
        const ObjectEntry& o = scene.objects[i];
        for (size_t k = 0; k < o.refs.size(); ++k) {
            const int32_t target = o.refs[k];
            // The value -1 stands for an empty reference. With 3 objects, -1 to 2 pass and 3 is
            // refused.
            if (target < -1 || target >= Count())
                return Refuse(o.refsChunk, RefAt(i, k),
                              Describe(i) + ": reference " + std::to_string(k) + " names object " +
                                  std::to_string(target) + ", but the file holds " +
                                  std::to_string(Count()) +
                                  (Count() == 1 ? " object" : " objects"));
            if (target >= 0) referenced[target] = true;
        }
        // A node with 2 modifiers needs 3 references: its object, then the modifiers. As the sum
        // is at least 1, a node's first reference is there even when it is empty.
        if (o.isNode && o.refs.size() != 1 + static_cast<size_t>(o.node.modifierCount))
            return Refuse(o.refsChunk, o.refsChunk.begin,
                          Describe(i) + " has " + std::to_string(o.node.modifierCount) +
                              " modifiers and so needs " +
                              std::to_string(1 + static_cast<uint64_t>(o.node.modifierCount)) +
                              " references, but the file gives it " +
                              std::to_string(o.refs.size()));
        // A second loop, since CheckReference indexes the table by target and needs this object's
        // references proved in range.
        for (size_t k = 0; k < o.refs.size(); ++k)
            if (!CheckReference(i, static_cast<int>(k))) return false;
    }
    // Numbers out of range are skipped here and refused later by CheckSceneNodes.
    for (int32_t n : scene.sceneNodes)
        if (n >= 0 && n < Count()) referenced[n] = true;
    // Being listed as a child does not count: a node must also be a scene node or the target of a
    // reference.
    for (int i = 0; i < Count(); ++i)
        if (!referenced[i])
            return Refuse(scene.objects[i].chunk, scene.objects[i].chunk.header,
                          Describe(i) + " is neither a scene node nor referred to");
    return true;
}

// What a node or a parameter block refers to must be of the kind that holds it: a node's first
// reference is its object, the others its modifiers; a block's references are nodes.
bool StructureReader::CheckReference(int maker, int which) {
    const ObjectEntry& o = scene.objects[maker];
    const int32_t target = o.refs[which];
    // Empty references fit anywhere, and those of other classes are not judged by kind.
    if (target < 0 || (!o.isNode && !o.isBlock)) return true;
    const uint32_t kind = scene.objects[target].ids.superClass;
    std::string wrong;
    if (o.isBlock && kind != kNodeSuperClass)
        wrong = "a parameter block refers to nodes only";
    else if (o.isNode && which == 0 &&
             (kind == kNodeSuperClass || kind == kParamBlockSuperClass ||
              kind == kModifierSuperClass))
        wrong = "a node's first reference is its object";
    else if (o.isNode && which > 0 && kind != kModifierSuperClass)
        wrong = "a node's references after the first are its modifiers";
    if (wrong.empty()) return true;
    return Refuse(o.refsChunk, RefAt(maker, which),
                  Describe(maker) + ": reference " + std::to_string(which) + " names " +
                      Describe(target) + ", but " + wrong);
}

// Every child is a node of the file with one parent, and no node is its own ancestor.
bool StructureReader::CheckChildren() {
    // The number of each node's parent, or -1 for none, built from the child lists for the walks
    // below.
    std::vector<int> parent(scene.objects.size(), -1);
    for (int i = 0; i < Count(); ++i) {
        const ObjectEntry& o = scene.objects[i];
        if (!o.isNode) continue;
        for (int32_t child : o.node.children) {
            // Must come before parent is indexed by child, since numbers from the file are not yet
            // proved in range.
            if (!IsNode(child))
                return Refuse(o.data, o.data.begin,
                              Describe(i) + " has the child " + std::to_string(child) +
                                  ", which is no node of the file");
            if (child == i) return Refuse(o.data, o.data.begin, Describe(i) + " is its own child");
            // This also refuses a child listed twice by one node.
            if (parent[child] >= 0)
                return Refuse(o.data, o.data.begin,
                              Describe(child) + " is a child of both " + Describe(parent[child]) +
                                  " and " + Describe(i));
            parent[child] = i;
        }
    }
    // Walks up from each node; a walk that meets itself is a loop. Each node is walked once.
    std::vector<int> walk(scene.objects.size(), -1);
    for (int i = 0; i < Count(); ++i) {
        // Goes up until there is no parent or a node some walk has marked. Nodes of an earlier
        // walk need no second look: that walk went on from them without finding a loop.
        for (int n = i; n >= 0 && walk[n] < 0; n = parent[n]) {
            walk[n] = i;
            // With 1 and 2 as parents of each other, the walk from 1 marks 1, then 2, and finds
            // that the parent of 2 bears its own mark.
            if (parent[n] >= 0 && walk[parent[n]] == i) {
                const ObjectEntry& o = scene.objects[parent[n]];
                return Refuse(o.data, o.data.begin,
                              Describe(n) + " is among its own ancestors: a loop of parents");
            }
        }
    }
    return true;
}

bool StructureReader::CheckSceneNodes() {
    std::vector<bool> listed(scene.objects.size(), false);
    const ChunkSpan& chunk = sceneNodesChunk;
    for (size_t k = 0; k < scene.sceneNodes.size(); ++k) {
        const int32_t n = scene.sceneNodes[k];
        if (!IsNode(n))
            return Refuse(chunk, chunk.begin + 4 + 4 * k,
                          "scene node " + std::to_string(k) + " is object " + std::to_string(n) +
                              ", which is no node of the file");
        // IsNode has proved n in range, so it can index listed. The offset skips the count, as in
        // RefAt.
        if (listed[n])
            return Refuse(chunk, chunk.begin + 4 + 4 * k,
                          Describe(n) + " is listed twice among the scene nodes");
        listed[n] = true;
    }
    return true;
}

// Depth first along the references; one that reaches an object still being walked closes a
// loop, which would send every change round it for ever.
bool StructureReader::CheckLoops() {
    // New objects are not reached yet, walking ones are on the path now, and done ones have had
    // all their references followed.
    enum : char { kNew, kWalking, kDone };
    std::vector<char> state(scene.objects.size(), kNew);
    struct Step {
        int object;
        size_t next;
    };
    // The path is kept in a vector and not in nested calls, so a long chain of references cannot
    // exhaust the call stack.
    std::vector<Step> path;
    for (int start = 0; start < Count(); ++start) {
        if (state[start] != kNew) continue;
        path.push_back(Step{start, 0});
        state[start] = kWalking;
        while (!path.empty()) {
            // This reference into path is void once push_back runs, so step must not be used after
            // it.
            Step& step = path.back();
            const std::vector<int32_t>& refs = scene.objects[step.object].refs;
            if (step.next == refs.size()) {
                state[step.object] = kDone;
                path.pop_back();
                continue;
            }
            // Moves on before going deeper, so the walk resumes at the following reference when
            // the target is done.
            const size_t k = step.next++;
            const int32_t target = refs[k];
            // Several objects may share a target: once done, it is known to lead to no loop.
            if (target < 0 || state[target] == kDone) continue;
            // If 0 refers to 1 and 1 back to 0, both are walking when 1 reaches 0, and the
            // reference of 1 is refused.
            if (state[target] == kWalking)
                return Refuse(scene.objects[step.object].refsChunk, RefAt(step.object, k),
                              Describe(step.object) + ": reference " + std::to_string(k) +
                                  " names " + Describe(target) +
                                  ", which refers back to it: a loop of references");
            state[target] = kWalking;
            path.push_back(Step{target, 0});
        }
    }
    return true;
}

}  // namespace

bool BeginsAsSceneFile(const uint8_t* file, size_t size) {
    // The size is tested first, because the other two tests read the bytes it vouches for.
    return size >= kSceneHeaderPrefix && GetU16(file) == kSceneHeader &&
           std::memcmp(file + kChunkHeaderSize, kMagic, sizeof kMagic) == 0;
}

// The scene should come in empty, since objects are added to its table and their numbers counted
// from its size. On failure it keeps what was read so far; error is written only then. The spans
// left in it are offsets, of use only with the same bytes.
bool ReadSceneStructure(const uint8_t* file, size_t size, SceneStructure& scene, ReadError& error) {
    StructureReader reader(file, size, scene);
    if (reader.Read()) return true;
    error = reader.Error();
    return false;
}

}  // namespace scenefile
