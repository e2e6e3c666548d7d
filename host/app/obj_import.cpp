/*
 * Builds a scene node from an OBJ file that ReadObjFile delivers in parts. Each part knows where
 * its lists start in the whole file, so the mesh is first sized on one thread and then filled by
 * up to several, each part into a range of its own. A file of triangles becomes a triangle mesh
 * unless a polygon object is asked for, any other a polygon mesh. The node is created only when
 * its object is complete, so a failed read or a full heap adds nothing to the scene.
 */
#include "host/app/obj_import.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "host/app/model_file.h"
#include "host/app/obj_reader.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/poly_object.h"
#include "hostsdk/tri_object.h"

namespace {

// OBJ texture coordinates go to the first map channel.
constexpr int kTexcoordChannel = 1;

// True also for a file with no faces, which therefore becomes a triangle mesh unless alwaysPoly is
// set.
bool AllTriangles(const ObjData& data) {
    for (const ObjPart& part : data.parts)
        for (int degree : part.degrees)
            if (degree != 3) return false;
    return true;
}

// Runs work on every part of the file, on up to `threads` threads at once.
template <class Work>
void ForEachPart(const ObjData& data, unsigned threads, Work work) {
    // The calling thread counts as one of the threads: with 4 threads and 2 parts, one helper
    // starts. Each next++ gives an index to one thread only, so work may fill its part's own range
    // without a lock. It must not throw, as an exception that leaves a helper ends the program.
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t i = next++; i < data.parts.size(); i = next++) work(data.parts[i]);
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads && i < data.parts.size(); ++i) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // the threads there are do the work
        }
    }
    run();
    for (std::thread& helper : helpers) helper.join();
}

// Null when the mesh cannot be had.
TriObject* BuildTriObject(const ObjData& data, unsigned threads) {
    TriObject* obj = CreateNewTriObject();
    Mesh& mesh = obj->mesh;
    if (!mesh.setNumVerts(static_cast<int>(data.positions)) ||
        !mesh.setNumFaces(static_cast<int>(data.faces))) {
        obj->DeleteThis();
        return nullptr;
    }
    UVVert* tv = nullptr;
    TVFace* tf = nullptr;
    if (data.withTexcoords) {
        mesh.setMapSupport(kTexcoordChannel, TRUE);
        if (!mesh.setNumMapVerts(kTexcoordChannel, static_cast<int>(data.texcoords))) {
            obj->DeleteThis();
            return nullptr;
        }
        tv = mesh.mapVerts(kTexcoordChannel);
        tf = mesh.mapFaces(kTexcoordChannel);
    }
    ForEachPart(data, threads, [&](const ObjPart& part) {
        std::copy(part.positions.begin(), part.positions.end(), mesh.verts + part.firstPosition);
        for (size_t f = 0; f < part.degrees.size(); ++f) {
            // The caller has checked with AllTriangles that every face has three corners; only
            // that lets face f start at 3 * f.
            const int* c = &part.corners[3 * f];
            Face& face = mesh.faces[part.firstFace + f];
            face.setVerts(c[0], c[1], c[2]);
            face.setEdgeVisFlags(1, 1, 1);
            face.setSmGroup(part.smoothing[f]);
            face.setMatID(static_cast<MtlID>(part.materials[f]));
        }
        // Without texture coordinates tv is null and the part's texCorners list is empty, so it
        // must not be indexed.
        if (!tv) return;
        std::copy(part.texcoords.begin(), part.texcoords.end(), tv + part.firstTexcoord);
        for (size_t f = 0; f < part.degrees.size(); ++f) {
            const int* t = &part.texCorners[3 * f];
            tf[part.firstFace + f].setTVerts(t[0], t[1], t[2]);
        }
    });
    return obj;
}

// Gives every face room for its corners, one face after the other: a face too large to keep
// them in itself takes a block of the host heap. False when the heap is full.
template <class FaceAt>
bool MakeRoomForCorners(const ObjData& data, FaceAt faceAt) {
    for (const ObjPart& part : data.parts)
        for (size_t f = 0; f < part.degrees.size(); ++f)
            if (!faceAt(static_cast<int>(part.firstFace + f))->SetAlloc(part.degrees[f]))
                return false;
    return true;
}

PolyObject* BuildPolyObject(const ObjData& data, unsigned threads) {
    PolyObject* obj = CreateEditablePolyObject();
    MNMesh& mm = obj->mm;
    const int nf = static_cast<int>(data.faces);
    bool sized = mm.setNumVerts(static_cast<int>(data.positions)) && mm.setNumFaces(nf) &&
                 MakeRoomForCorners(data, [&](int j) { return mm.F(j); });
    MNMap* map = nullptr;
    if (sized && data.withTexcoords) {
        // This takes a count, not a channel number: channel 1 needs two maps, 0 and 1.
        mm.SetMapNum(kTexcoordChannel + 1);
        map = mm.M(kTexcoordChannel);
        sized = map && map->setNumVerts(static_cast<int>(data.texcoords)) && map->setNumFaces(nf) &&
                MakeRoomForCorners(data, [&](int j) { return map->F(j); });
        // A map marked MN_DEAD counts as absent, as PolyChannel in the export treats it, so the
        // channel is made live once all its room is there.
        if (sized) map->ClearFlag(MN_DEAD);
    }
    if (!sized) {
        obj->DeleteThis();
        return nullptr;
    }
    // With room made, filling the faces asks nothing of the heap.
    ForEachPart(data, threads, [&](const ObjPart& part) {
        for (size_t i = 0; i < part.positions.size(); ++i)
            mm.P(static_cast<int>(part.firstPosition + i)) = part.positions[i];
        // The corners of a part's faces lie end to end, so at is the sum of the degrees so far:
        // faces of 4, 3 and 5 corners start at 0, 4 and 7.
        size_t at = 0;
        for (size_t f = 0; f < part.degrees.size(); ++f) {
            MNFace* face = mm.F(static_cast<int>(part.firstFace + f));
            face->MakePoly(part.degrees[f], &part.corners[at]);
            face->smGroup = part.smoothing[f];
            face->material = static_cast<MtlID>(part.materials[f]);
            at += part.degrees[f];
        }
        if (!map) return;
        std::copy(part.texcoords.begin(), part.texcoords.end(), map->v + part.firstTexcoord);
        // The texture corners follow the same degrees as the vertex corners, so the second pass
        // counts from 0 again.
        at = 0;
        for (size_t f = 0; f < part.degrees.size(); ++f) {
            map->F(static_cast<int>(part.firstFace + f))
                ->MakePoly(part.degrees[f], &part.texCorners[at]);
            at += part.degrees[f];
        }
    });
    // Nothing is dead and every corner names a vertex of the file: the edge list is all the
    // pipeline needs.
    mm.FillInMesh();
    return obj;
}

}  // namespace

ObjImportResult ImportObj(const std::string& path, const ObjImportOptions& options) {
    ObjImportResult result;
    try {
        ObjData data;
        ObjReadOptions read;
        read.progress = options.progress;
        read.threads = options.threads;
        if (!ReadObjFile(path, data, result.error, read)) return result;
        Object* obj = nullptr;
        if (!options.alwaysPoly && AllTriangles(data))
            obj = BuildTriObject(data, ObjThreads(options.threads));
        else
            obj = BuildPolyObject(data, ObjThreads(options.threads));
        // A builder that returns null has already deleted its unfinished object, so there is
        // nothing to free here.
        if (!obj) {
            result.error = path + ": the host heap cannot hold its mesh";
            return result;
        }
        result.node = GetCOREInterface()->CreateObjectNode(obj);
        result.node->SetName(NodeNameOf(path).c_str());
        result.faces = static_cast<int>(data.faces);
    } catch (...) {
        ImportFailed(result, path);
    }
    return result;
}
