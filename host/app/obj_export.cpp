/*
 * Turns a node's evaluated object into OBJ text in stages: ExportSource picks a polygon or
 * triangle mesh and checks the map channel, WritePoly or WriteTri describes the text as one
 * numbered list of items, and a RunWriter takes that text in runs. A run is built from the mesh
 * alone, looking back at earlier faces where it must, so it needs no other run's text. The output
 * file is opened only when the object has passed its checks, and committed only when everything is
 * written.
 */
#include "host/app/obj_export.h"

#include <exception>
#include <memory>

#include "host/app/model_file.h"
#include "host/app/output_file.h"
#include "host/app/progress.h"
#include "host/app/run_writer.h"
#include "hostsdk/poly_object.h"
#include "hostsdk/tri_object.h"

namespace {

// Room made in a run's text before each item, and before each corner of a polygon: a usemtl
// line and up to three corners, or one corner.
constexpr size_t kItemRoom = 256;
// A polygon may have more corners than kItemRoom covers, so room is made again for each; a blank,
// two indices of ten digits and a slash take 22 characters.
constexpr size_t kCornerRoom = 32;
// Objects of this many faces and more are written with word of progress.
constexpr int kProgressFaces = 100000;

// Each run of faces with one material id is a usemtl group named after the id.
void MaterialGroup(RunText& text, bool first, int material, int& current) {
    // The file's first face gets its usemtl line even when its id equals the starting value of
    // current, which is 0. Ids 0, 0, 3, 3, 0 give three groups: mat0, mat3 and mat0 again.
    if (!first && material == current) return;
    current = material;
    text.Text("usemtl mat", 10);
    text.Number(material);
    text.Char('\n');
}

void Corner(RunText& text, int vertex, const int* texCorner) {
    text.Char(' ');
    text.Index(vertex);
    if (texCorner) {
        text.Char('/');
        text.Index(*texCorner);
    }
}

// The text of a file's items in order: the header, a v line for each position, a vt line for
// each texture vertex, then the faces, each one item.
template <class PositionOf, class FaceLines>
struct ObjItems {
    size_t numPositions;
    PositionOf positionOf;
    const Point3* mapVerts;
    size_t numMapVerts;
    FaceLines faceLines;  // faceLines(first, last, text): faces [first, last)

    size_t Count(size_t faces) const { return numPositions + numMapVerts + faces; }

    // Items are numbered across the three kinds. With 8 positions, 4 texture vertices and 6 faces,
    // items 0 to 7 are v lines, 8 to 11 vt lines and 12 to 17 faces, so the run [10, 14) writes
    // texture vertices 2 and 3, then faces 0 and 1.
    void operator()(size_t first, size_t last, RunText& text) const {
        static const char header[] = "# written by the Tavrin host\n";
        if (first == 0) {
            text.Room(sizeof header);
            text.Text(header, sizeof header - 1);
        }
        size_t i = first;
        for (; i < last && i < numPositions; ++i) {
            text.Room(kItemRoom);
            text.Point("v ", 2, positionOf(int(i)));
        }
        for (; i < last && i < numPositions + numMapVerts; ++i) {
            text.Room(kItemRoom);
            text.Point("vt ", 3, mapVerts[i - numPositions]);
        }
        const size_t faceBase = numPositions + numMapVerts;
        // Both loops stop at their own limit, so an i still below last has reached faceBase and
        // neither difference is negative.
        if (i < last) faceLines(int(i - faceBase), int(last - faceBase), text);
    }
};

template <class PositionOf, class FaceLines>
ObjItems<PositionOf, FaceLines> MakeItems(size_t numPositions, PositionOf positionOf,
                                          const Point3* mapVerts, size_t numMapVerts,
                                          FaceLines faceLines) {
    return {numPositions, positionOf, mapVerts, numMapVerts, faceLines};
}

bool WriteTri(RunWriter& writer, Mesh& mesh, int channel, std::string& error) {
    const bool mapped = channel >= 0;
    const TVFace* tf = mapped ? mesh.mapFaces(channel) : nullptr;
    auto faces = [&mesh, tf](int first, int last, RunText& text) {
        // The run takes up the id of the face before it, so a group that crosses from one run into
        // the next gets no second usemtl line.
        int material = first > 0 ? mesh.faces[first - 1].getMatID() : 0;
        for (int j = first; j < last; ++j) {
            text.Room(kItemRoom);
            const Face& face = mesh.faces[j];
            MaterialGroup(text, j == 0, face.getMatID(), material);
            text.Char('f');
            for (int c = 0; c < 3; ++c) {
                const int t = tf ? static_cast<int>(tf[j].t[c]) : 0;
                Corner(text, static_cast<int>(face.v[c]), tf ? &t : nullptr);
            }
            text.Char('\n');
        }
    };
    auto items = MakeItems(
        size_t(mesh.numVerts), [&mesh](int i) { return mesh.verts[i]; },
        mapped ? mesh.mapVerts(channel) : nullptr,
        mapped ? size_t(mesh.getNumMapVerts(channel)) : 0, faces);
    return writer.Write(items, error);
}

// Dead faces are left out; vertices all stay, so that indices need no renumbering.
bool WritePoly(RunWriter& writer, MNMesh& mm, MNMap* map, std::string& error) {
    auto faces = [&mm, map](int first, int last, RunText& text) {
        // The material of the last face written before this run, if any.
        int material = 0;
        bool any = false;
        // Dead faces write nothing, so the search goes back past them. If face 3 is live with id 1
        // and face 4 is dead, a run starting at face 5 with id 1 writes no new usemtl line. If no
        // live face is found, the next one counts as the file's first.
        for (int j = first - 1; j >= 0 && !any; --j) {
            if (mm.F(j)->GetFlag(MN_DEAD)) continue;
            material = mm.F(j)->material;
            any = true;
        }
        for (int j = first; j < last; ++j) {
            const MNFace& face = *mm.F(j);
            if (face.GetFlag(MN_DEAD)) continue;
            text.Room(kItemRoom);
            MaterialGroup(text, !any, face.material, material);
            any = true;
            text.Char('f');
            // The map face's indices run parallel to the face's corners; PolyChannel has made sure
            // that both have the same degree.
            const int* tv = map ? map->F(j)->tv : nullptr;
            for (int c = 0; c < face.deg; ++c) {
                text.Room(kCornerRoom);
                Corner(text, face.vtx[c], tv ? tv + c : nullptr);
            }
            text.Char('\n');
        }
    };
    auto items = MakeItems(
        size_t(mm.numv), [&mm](int i) { return mm.P(i); }, map ? map->v : nullptr,
        map ? size_t(map->numv) : 0, faces);
    return writer.Write(items, error);
}

bool TriChannelFits(Mesh& mesh, int channel, std::string& why) {
    if (channel < 0) return true;
    // WriteTri looks up a map face by the mesh face's number, so a channel with fewer faces would
    // be read past its end.
    if (!mesh.mapSupport(channel) || mesh.getNumMapFaces(channel) != mesh.numFaces) {
        why = "has no map channel " + std::to_string(channel);
        return false;
    }
    return true;
}

// The polygon mesh's channel, or null for none; false when it cannot go out.
bool PolyChannel(MNMesh& mm, int channel, MNMap*& map, std::string& why) {
    map = nullptr;
    if (channel < 0) return true;
    map = mm.M(channel);
    if (!map || map->GetFlag(MN_DEAD) || map->numf != mm.numf) {
        why = "has no map channel " + std::to_string(channel);
        return false;
    }
    // Dead faces are not compared, as they are not written; a live quad over a map triangle would
    // ask for a fourth index that is not there.
    for (int j = 0; j < mm.numf; ++j) {
        if (!mm.F(j)->GetFlag(MN_DEAD) && map->F(j)->deg != mm.F(j)->deg) {
            why = "has a map channel " + std::to_string(channel) + " that does not fit its faces";
            return false;
        }
    }
    return true;
}

struct DeleteObject {
    void operator()(Object* obj) const { obj->DeleteThis(); }
};

// What an export writes, checked before the file is made: the object as a polygon mesh or a
// triangle mesh (an object of another kind is converted), and the channel's map.
class ExportSource {
public:
    // The source keeps pointers into obj or into its converted copy, so obj has to outlive it.
    // Faces, Items and Write may be called only after this has returned true.
    bool Take(Object* obj, TimeValue t, int channel, std::string& why) {
        if (obj->IsSubClassOf(polyObjectClassID)) {
            poly = &static_cast<PolyObject*>(obj)->mm;
            return PolyChannel(*poly, channel, map, why);
        }
        if (obj->IsSubClassOf(triObjectClassID)) {
            tri = &static_cast<TriObject*>(obj)->mesh;
        } else {
            Object* converted = obj->CanConvertToType(triObjectClassID)
                                    ? obj->ConvertToType(t, triObjectClassID)
                                    : nullptr;
            // A conversion may hand back the same object, which is not this class's to delete;
            // only a new one is kept for deletion. That happens before its kind is checked, so an
            // unusable copy is freed too.
            if (converted && converted != obj) copy.reset(converted);
            if (!converted || !converted->IsSubClassOf(triObjectClassID)) {
                why = "holds an object that is no mesh";
                return false;
            }
            tri = &static_cast<TriObject*>(converted)->mesh;
        }
        this->channel = channel;
        return TriChannelFits(*tri, channel, why);
    }

    int Faces() const { return poly ? poly->numf : tri->numFaces; }
    uint64_t Items() {
        // The first term is widened so that the whole sum is 64-bit. The total has to match the
        // items the write functions list, and dead faces count among them although they add no
        // text.
        if (poly) return uint64_t(poly->numv) + (map ? map->numv : 0) + poly->numf;
        return uint64_t(tri->numVerts) + (channel >= 0 ? tri->getNumMapVerts(channel) : 0) +
               tri->numFaces;
    }
    bool Write(OutputFile& file, Progress* progress, std::string& error) {
        RunWriter writer(file, progress, size_t(Items()));
        return poly ? WritePoly(writer, *poly, map, error) : WriteTri(writer, *tri, channel, error);
    }

private:
    MNMesh* poly = nullptr;
    MNMap* map = nullptr;
    Mesh* tri = nullptr;
    int channel = -1;
    std::unique_ptr<Object, DeleteObject> copy;
};

}  // namespace

ObjExportResult ExportObj(INode* node, TimeValue t, const std::string& path,
                          const ObjExportOptions& options) {
    ObjExportResult result;
    try {
        Object* const evaluated = EvaluatedObject(node, t, path, result.error);
        if (!evaluated) return result;
        ExportSource source;
        std::string why;
        if (!source.Take(evaluated, t, options.channel, why)) {
            result.error = path + ": node \"" + node->GetName() + "\" " + why;
            return result;
        }
        std::unique_ptr<Progress> progress;
        if (options.progress && source.Faces() >= kProgressFaces)
            progress = std::make_unique<Progress>("writing " + path, source.Items());
        OutputFile file(path);
        if (!file.Open(result.error)) return result;
        if (!source.Write(file, progress.get(), result.error)) return result;
        if (!file.Commit(result.error)) return result;
        if (progress) progress->Finish();
        // Set only once the file is committed, so the early returns above leave ok false.
        result.ok = true;
    } catch (...) {
        ExportFailed(result, path);
    }
    return result;
}

ObjExportResult ExportObj(INode* node, TimeValue t, const std::string& path, int channel) {
    ObjExportOptions options;
    options.channel = channel;
    return ExportObj(node, t, path, options);
}
