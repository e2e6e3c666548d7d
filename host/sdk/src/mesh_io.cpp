/*
 * Writes a mesh to scene file chunks and reads it back. Saving puts out vertices, faces and then
 * each map channel in order. Loading empties the mesh, fills it from the chunks as they come, and
 * checks the indices only when all have been read. TriObject wraps the same data in a chunk of its
 * own.
 */
#include "geometry_io.h"
#include "hostsdk/tri_object.h"
#include "scenefile/scene_chunks.h"

static_assert(sizeof(Point3) == 12 && sizeof(Face) == 20 && sizeof(TVFace) == 12,
              "mesh records are moved as their bytes in the file");

static const MapChunkIDs kMeshMapChunks = {scenefile::kMeshMap, scenefile::kMeshMapHeader,
                                           scenefile::kMeshMapVerts, scenefile::kMeshMapFaces};

IOResult Mesh::Save(ISave* isave) {
    if (WriteRecords(isave, scenefile::kMeshVerts, verts, numVerts) != IO_OK ||
        WriteRecords(isave, scenefile::kMeshFaces, faces, numFaces) != IO_OK)
        return IO_ERROR;
    // Unsupported channels are passed on too, with their flag, so that the later ones keep their
    // numbers.
    for (int mp = 0; mp < numMaps; ++mp) {
        const MeshMap& map = maps[mp];
        const IOResult r = SaveMapChannel(isave, kMeshMapChunks, map.supported, map.tv, map.vnum,
                                          map.tf, map.fnum);
        if (r != IO_OK) return r;
    }
    return IO_OK;
}

IOResult Mesh::Load(ILoad* iload) {
    FreeAll();
    int channels = 0;
    auto addMap = [&]() -> MeshMap* {
        // Growing may move the array, so the pointer is good only until the next channel is added.
        return setNumMaps(numMaps + 1, TRUE) ? &maps[numMaps - 1] : nullptr;
    };
    auto readMapVerts = [&](MeshMap& map) {
        return ReadRecords(iload, map.tv, map.vnum, "map vertices") &&
               PointsFinite(iload, map.tv, map.vnum, "map vertex");
    };
    auto readMapFaces = [&](MeshMap& map) {
        return ReadRecords(iload, map.tf, map.fnum, "map faces");
    };
    const IOResult r = ReadChunks(iload, [&](USHORT id) {
        switch (id) {
            case scenefile::kMeshVerts:
                // The coordinates are checked only once the records have been read in full.
                return ReadRecords(iload, verts, numVerts, "vertices") &&
                       PointsFinite(iload, verts, numVerts, "vertex");
            case scenefile::kMeshFaces:
                return ReadRecords(iload, faces, numFaces, "faces");
            case scenefile::kMeshMap:
                return ReadMapChannel(iload, kMeshMapChunks, channels, addMap, readMapVerts,
                                      readMapFaces);
        }
        // A chunk with another id does not stop the load.
        return true;
    });
    if (r != IO_OK) return r;
    if (channels > MAX_MESHMAPS) return TooManyChannels(iload, channels);

    // The chunks may come in any order, so a face can be read before the vertices it names; only
    // here is numVerts final.
    for (int j = 0; j < numFaces; ++j)
        for (int k = 0; k < 3; ++k)
            if (!IndexFits(iload, faces[j].v[k], numVerts, "face", j, "vertex")) return IO_ERROR;
    // Map faces index their own channel's vertices, not the mesh's, so each channel is checked
    // against its own vnum.
    for (int mp = 0; mp < numMaps; ++mp)
        for (int j = 0; j < maps[mp].fnum; ++j)
            for (int k = 0; k < 3; ++k)
                if (!IndexFits(iload, maps[mp].tf[j].t[k], maps[mp].vnum,
                               "channel " + std::to_string(mp) + " map face", j, "map vertex"))
                    return IO_ERROR;
    return IO_OK;
}

IOResult TriObject::Save(ISave* isave) {
    return SaveInChunk(isave, scenefile::kMesh, mesh);
}

IOResult TriObject::Load(ILoad* iload) {
    return LoadFromChunk(iload, scenefile::kMesh, mesh);
}
