#include "geometry_io.h"
#include "hostsdk/tri_object.h"
#include "scenefile/scene_chunks.h"

static_assert(sizeof(Point3) == 12 && sizeof(Face) == 20 && sizeof(TVFace) == 12,
              "mesh records are moved as their bytes in the file");

IOResult Mesh::Save(ISave* isave) {
    if (WriteRecords(isave, scenefile::kMeshVerts, verts, numVerts) != IO_OK ||
        WriteRecords(isave, scenefile::kMeshFaces, faces, numFaces) != IO_OK)
        return IO_ERROR;
    for (int mp = 0; mp < numMaps; ++mp) {
        const MeshMap& map = maps[mp];
        isave->BeginChunk(scenefile::kMeshMap);
        IOResult r = WriteU32Chunk(isave, scenefile::kMeshMapHeader, map.supported ? 1 : 0);
        if (r == IO_OK && map.supported) {
            r = WriteRecords(isave, scenefile::kMeshMapVerts, map.tv, map.vnum);
            if (r == IO_OK) r = WriteRecords(isave, scenefile::kMeshMapFaces, map.tf, map.fnum);
        }
        isave->EndChunk();
        if (r != IO_OK) return r;
    }
    return IO_OK;
}

IOResult Mesh::Load(ILoad* iload) {
    FreeAll();
    int channels = 0;
    auto readMap = [&](MeshMap& map) {
        return ReadChunks(iload, [&](USHORT id) {
            uint32_t supported = 0;
            switch (id) {
                case scenefile::kMeshMapHeader:
                    if (!ReadU32Chunk(iload, supported, "a channel header")) return false;
                    if (supported > 1)
                        return Refused(iload, "the channel header is neither 0 nor 1");
                    map.supported = supported == 1;
                    return true;
                case scenefile::kMeshMapVerts:
                case scenefile::kMeshMapFaces:
                    if (!map.supported) return Refused(iload, "a channel not in use holds data");
                    return id == scenefile::kMeshMapVerts
                               ? ReadRecords(iload, map.tv, map.vnum, "map vertices") &&
                                     PointsFinite(iload, map.tv, map.vnum, "map vertex")
                               : ReadRecords(iload, map.tf, map.fnum, "map faces");
            }
            return true;
        });
    };
    const IOResult r = ReadChunks(iload, [&](USHORT id) {
        switch (id) {
            case scenefile::kMeshVerts:
                return ReadRecords(iload, verts, numVerts, "vertices") &&
                       PointsFinite(iload, verts, numVerts, "vertex");
            case scenefile::kMeshFaces:
                return ReadRecords(iload, faces, numFaces, "faces");
            case scenefile::kMeshMap:
                // Channels past the most a mesh has are counted, for the refusal, and not read.
                if (++channels > MAX_MESHMAPS) return true;
                if (!setNumMaps(numMaps + 1, TRUE))
                    return Refused(iload, "the host heap cannot hold another map channel");
                return readMap(maps[numMaps - 1]) == IO_OK;
        }
        return true;
    });
    if (r != IO_OK) return r;
    if (channels > MAX_MESHMAPS) return TooManyChannels(iload, channels);

    for (int j = 0; j < numFaces; ++j)
        for (int k = 0; k < 3; ++k)
            if (!IndexFits(iload, faces[j].v[k], numVerts, "face", j, "vertex")) return IO_ERROR;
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
