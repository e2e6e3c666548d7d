// Feeds arbitrary bytes to the scene file reader. A refusal must name itself within the file; a
// file taken must keep every promise of the structure checks, checked here again another way;
// and any file whose chunks all nest soundly must be written back, chunk by chunk, to the same
// bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scenefile/chunk_reader.h"
#include "scenefile/chunk_writer.h"
#include "scenefile/scene_chunks.h"
#include "scenefile/scene_structure.h"

namespace {

using namespace scenefile;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Copies every chunk of the reader's current one into the writer; false when the chunks do not
// nest soundly or when a container is empty (written again it would be an empty leaf).
bool CopyChunks(ChunkReader& r, ChunkWriter& w) {
    for (;;) {
        const ChunkReader::Next next = r.Open();
        if (next == ChunkReader::Next::Fault) return false;
        if (next == ChunkReader::Next::End) return true;
        w.Begin(r.Id());
        if (r.IsContainer()) {
            if (r.Length() == 0 || !CopyChunks(r, w)) return false;
        } else {
            const size_t n = r.Length();
            const uint8_t* data = r.Take(n, "the data");
            Require(data != nullptr, "a leaf's data is there to take");
            w.Write(data, n);
        }
        w.End();
        r.Close();
    }
}

void CheckStructure(const SceneStructure& s) {
    const int n = static_cast<int>(s.objects.size());
    std::vector<int> parents(s.objects.size(), 0), referrers(s.objects.size(), 0);
    for (const ObjectEntry& o : s.objects) {
        for (int32_t r : o.refs) {
            Require(r >= -1 && r < n, "references name objects of the file");
            if (r >= 0) ++referrers[r];
        }
        if (o.isNode) {
            Require(o.refs.size() == 1 + static_cast<size_t>(o.node.modifierCount),
                    "a node has a reference for its object and each modifier");
            for (int32_t c : o.node.children) {
                Require(c >= 0 && c < n && s.objects[c].isNode, "children are nodes");
                ++parents[c];
            }
        }
        Require(o.data.begin <= o.data.end, "the data span is in order");
    }
    for (int32_t node : s.sceneNodes) {
        Require(node >= 0 && node < n && s.objects[node].isNode, "scene nodes are nodes");
        ++referrers[node];
    }
    for (int i = 0; i < n; ++i) {
        Require(parents[i] <= 1, "a node has one parent at most");
        Require(referrers[i] > 0, "every object is held");
    }
    // No loop: objects peeled off from those no one refers to must take them all.
    std::vector<int> holders(s.objects.size(), 0);
    for (const ObjectEntry& o : s.objects)
        for (int32_t r : o.refs)
            if (r >= 0) ++holders[r];
    std::vector<int> free;
    for (int i = 0; i < n; ++i)
        if (holders[i] == 0) free.push_back(i);
    int peeled = 0;
    while (!free.empty()) {
        const int i = free.back();
        free.pop_back();
        ++peeled;
        for (int32_t r : s.objects[i].refs)
            if (r >= 0 && --holders[r] == 0) free.push_back(r);
    }
    Require(peeled == n, "no loop of references");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SceneStructure scene;
    ReadError error;
    if (ReadSceneStructure(data, size, scene, error)) {
        CheckStructure(scene);
    } else {
        Require(!error.message.empty(), "a refusal says why");
        Require(error.offset <= size, "a refusal's offset lies in the file");
        Require(!FormatReadError(error).empty(), "a refusal can be told");
    }

    ChunkReader r(data, size);
    ChunkWriter w;
    if (CopyChunks(r, w)) {
        Require(w.Ok() && w.Depth() == 0, "the copy is whole");
        Require(w.Bytes().size() == size && std::equal(w.Bytes().begin(), w.Bytes().end(), data),
                "chunks written again give the same bytes");
    }
    return 0;
}
