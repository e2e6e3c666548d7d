/*
 * Saves a patch mesh as scene chunks and loads it back, turning down a file whose indices do not
 * fit. Save writes vertices, vectors and patches, then the channels. Load empties the mesh, takes
 * the chunks in whatever order they come and checks the indices only once everything is read,
 * because the counts they are held against are not known earlier.
 */
#include "geometry_io.h"
#include "hostsdk/patch_object.h"
#include "scenefile/scene_chunks.h"

static_assert(sizeof(PatchVert) == 12 && sizeof(PatchVec) == 16 && sizeof(Patch) == 76 &&
                  sizeof(PatchTVert) == 16 && sizeof(TVPatch) == 64,
              "patch records are moved as their bytes in the file");

namespace {

const MapChunkIDs kPatchMapChunks = {scenefile::kPatchMap, scenefile::kPatchMapHeader,
                                     scenefile::kPatchMapVerts, scenefile::kPatchMapPatches};

// Two handles for each edge: 8 for four edges, otherwise 6. An undefined type is counted like a
// triangle.
int HandlesOf(const Patch& p) {
    return p.type == PATCH_QUAD ? 8 : 6;
}

// Each patch is of a known type, and the slots its type uses name corners and vectors there
// are. A triangular patch's unused slots may hold anything.
bool PatchesFit(ILoad* iload, const PatchMesh& pm) {
    for (int j = 0; j < pm.numPatches; ++j) {
        const Patch& p = pm.patches[j];
        if (p.type != PATCH_UNDEF && p.type != PATCH_TRI && p.type != PATCH_QUAD)
            return Refused(iload, "patch " + std::to_string(j) + " has the type " +
                                      std::to_string(p.type) + ", neither 3 nor 4");
        // Corners and interior vectors are equal in number, so one loop covers both, but corners
        // index the vertices and interiors the vectors.
        for (int k = 0; k < p.NumCorners(); ++k)
            if (!IndexFits(iload, p.v[k], pm.numVerts, "patch", j, "vertex") ||
                !IndexFits(iload, p.interior[k], pm.numVecs, "patch", j, "interior vector"))
                return false;
        for (int k = 0; k < HandlesOf(p); ++k)
            if (!IndexFits(iload, p.vec[k], pm.numVecs, "patch", j, "handle vector")) return false;
    }
    // A vert of -1 names no vertex and passes; other values must lie within the vertices.
    for (int i = 0; i < pm.numVecs; ++i)
        if (pm.vecs[i].vert != -1 &&
            !IndexFits(iload, pm.vecs[i].vert, pm.numVerts, "vector", i, "vertex"))
            return false;
    return true;
}

// Holds a channel against the patches. Its corners, interiors and handles all index the one
// texture vertex array, and the patch's type decides how many of them count.
bool MapFits(ILoad* iload, const PatchMesh& pm, const PatchMap& map, int mp) {
    const std::string what = "channel " + std::to_string(mp) + " texture patch";
    // The counts must agree before the loop, which uses one index for both arrays: 5 texture
    // patches for 6 patches are refused here.
    if (map.numTVPatches != pm.numPatches)
        return Refused(iload, "channel " + std::to_string(mp) + " has " +
                                  std::to_string(map.numTVPatches) + " texture patches for " +
                                  std::to_string(pm.numPatches) + " patches");
    for (int j = 0; j < map.numTVPatches; ++j) {
        const Patch& p = pm.patches[j];
        const TVPatch& tp = map.tvp[j];
        for (int k = 0; k < p.NumCorners(); ++k)
            if (!IndexFits(iload, tp.tv[k], map.numTVerts, what, j, "texture vertex") ||
                !IndexFits(iload, tp.interiors[k], map.numTVerts, what, j, "texture vertex"))
                return false;
        for (int k = 0; k < HandlesOf(p); ++k)
            if (!IndexFits(iload, tp.handles[k], map.numTVerts, what, j, "texture vertex"))
                return false;
    }
    return true;
}

}  // namespace

IOResult PatchMesh::Save(ISave* isave) {
    if (WriteRecords(isave, scenefile::kPatchVerts, verts, numVerts) != IO_OK ||
        WriteRecords(isave, scenefile::kPatchVecs, vecs, numVecs) != IO_OK ||
        WriteRecords(isave, scenefile::kPatchPatches, patches, numPatches) != IO_OK)
        return IO_ERROR;
    // Channels go out in index order, those without support included, because loading adds them
    // one after another and a channel's number is its position.
    for (int mp = 0; mp < numMaps; ++mp) {
        const PatchMap& map = maps[mp];
        const IOResult r = SaveMapChannel(isave, kPatchMapChunks, map.supported, map.tv,
                                          map.numTVerts, map.tvp, map.numTVPatches);
        if (r != IO_OK) return r;
    }
    return IO_OK;
}

// After a failure the mesh is not emptied here, so the caller must not use what it holds.
IOResult PatchMesh::Load(ILoad* iload) {
    FreeAll();
    int channels = 0;
    // Grows the channel list by one, keeping the earlier channels, and gives the new last one, or
    // null when the list cannot grow.
    auto addMap = [&]() -> PatchMap* {
        return setNumMaps(numMaps + 1, TRUE) ? &maps[numMaps - 1] : nullptr;
    };
    auto readMapVerts = [&](PatchMap& map) {
        return ReadRecords(iload, map.tv, map.numTVerts, "texture vertices") &&
               PointsFinite(iload, map.tv, map.numTVerts, "texture vertex");
    };
    auto readMapPatches = [&](PatchMap& map) {
        return ReadRecords(iload, map.tvp, map.numTVPatches, "texture patches");
    };
    const IOResult r = ReadChunks(iload, [&](USHORT id) {
        switch (id) {
            case scenefile::kPatchVerts:
                return ReadRecords(iload, verts, numVerts, "vertices") &&
                       PointsFinite(iload, verts, numVerts, "vertex");
            case scenefile::kPatchVecs:
                return ReadRecords(iload, vecs, numVecs, "vectors") &&
                       PointsFinite(iload, vecs, numVecs, "vector");
            case scenefile::kPatchPatches:
                return ReadRecords(iload, patches, numPatches, "patches");
            case scenefile::kPatchMap:
                return ReadMapChannel(iload, kPatchMapChunks, channels, addMap, readMapVerts,
                                      readMapPatches);
        }
        // A chunk with an unknown id is no error, so the rest of the mesh still loads.
        return true;
    });
    if (r != IO_OK) return r;
    if (channels > MAX_MESHMAPS) return TooManyChannels(iload, channels);
    // This comes before the channel checks, which rely on patch types already known to be valid.
    if (!PatchesFit(iload, *this)) return IO_ERROR;
    // Channels without support are not checked, so code must look at the flag before using their
    // indices.
    for (int mp = 0; mp < numMaps; ++mp)
        if (maps[mp].supported && !MapFits(iload, *this, maps[mp], mp)) return IO_ERROR;
    return IO_OK;
}

IOResult PatchObject::Save(ISave* isave) {
    return SaveInChunk(isave, scenefile::kPatchMesh, patch);
}

IOResult PatchObject::Load(ILoad* iload) {
    return LoadFromChunk(iload, scenefile::kPatchMesh, patch);
}
