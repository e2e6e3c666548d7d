#include "host/app/obj_export.h"

#include <charconv>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "host/app/output_file.h"
#include "host/app/progress.h"
#include "hostsdk/poly_object.h"
#include "hostsdk/tri_object.h"

namespace {

// The text is formatted into a block of this size, which goes to the file each time it fills.
constexpr size_t kBlockSize = size_t(4) << 20;
// Room kept at the end of the block for one item: a vertex line, or the start of a face line
// with a usemtl line before it and up to three corners.
constexpr size_t kItemRoom = 256;
// Objects of this many faces and more are written with word of progress.
constexpr int kProgressFaces = 100000;

// OBJ text formatted into blocks: floats as the shortest text that reads back as the same
// float, indices counted from 1.
class ObjText {
public:
    ObjText(OutputFile& file, Progress* progress)
        : file(file), progress(progress), block(new char[kBlockSize]) {
        at = block.get();
        full = at + kBlockSize - kItemRoom;
    }

    // Makes room for the next item; false once a write has failed.
    bool Room() { return at < full || Flush(); }
    // One more vertex or face is out.
    void Done() {
        if (progress && (++done & 0xFFFF) == 0) progress->Update(done);
    }

    void Text(const char* text, size_t size) {
        for (size_t i = 0; i < size; ++i) *at++ = text[i];
    }
    void Char(char c) { *at++ = c; }
    void Float(float value) { at = std::to_chars(at, at + 16, value).ptr; }
    void Index(int index) { at = std::to_chars(at, at + 12, index + 1).ptr; }
    void Number(int value) { at = std::to_chars(at, at + 12, value).ptr; }
    void Point(const char* key, size_t keySize, const Point3& p) {
        Text(key, keySize);
        Float(p.x);
        Char(' ');
        Float(p.y);
        Char(' ');
        Float(p.z);
        Char('\n');
    }

    bool Flush() {
        if (failed) return false;
        const size_t size = size_t(at - block.get());
        at = block.get();
        if (progress) progress->Update(done);
        failed = !file.Write(block.get(), size, error);
        return !failed;
    }

    std::string error;

private:
    OutputFile& file;
    Progress* progress;
    uint64_t done = 0;
    bool failed = false;
    std::unique_ptr<char[]> block;
    char* at;
    char* full;
};

// The header, then the v and vt lines.
template <class PositionOf>
bool WriteVertices(ObjText& text, int numPositions, PositionOf positionOf, const Point3* mapVerts,
                   int numMapVerts) {
    static const char header[] = "# written by the Tavrin host\n";
    text.Text(header, sizeof header - 1);
    for (int i = 0; i < numPositions; ++i) {
        if (!text.Room()) return false;
        text.Point("v ", 2, positionOf(i));
        text.Done();
    }
    for (int i = 0; i < numMapVerts; ++i) {
        if (!text.Room()) return false;
        text.Point("vt ", 3, mapVerts[i]);
        text.Done();
    }
    return true;
}

// Each run of faces with one material id is a usemtl group named after the id.
void MaterialGroup(ObjText& text, bool first, int material, int& current) {
    if (!first && material == current) return;
    current = material;
    text.Text("usemtl mat", 10);
    text.Number(material);
    text.Char('\n');
}

void Corner(ObjText& text, int vertex, const int* texCorner) {
    text.Char(' ');
    text.Index(vertex);
    if (texCorner) {
        text.Char('/');
        text.Index(*texCorner);
    }
}

bool WriteTri(ObjText& text, Mesh& mesh, int channel) {
    const bool mapped = channel >= 0;
    const TVFace* tf = mapped ? mesh.mapFaces(channel) : nullptr;
    if (!WriteVertices(
            text, mesh.numVerts, [&](int i) { return mesh.verts[i]; },
            mapped ? mesh.mapVerts(channel) : nullptr, mapped ? mesh.getNumMapVerts(channel) : 0))
        return false;
    int material = 0;
    for (int j = 0; j < mesh.numFaces; ++j) {
        if (!text.Room()) return false;
        const Face& face = mesh.faces[j];
        MaterialGroup(text, j == 0, face.getMatID(), material);
        text.Char('f');
        for (int c = 0; c < 3; ++c) {
            const int t = tf ? static_cast<int>(tf[j].t[c]) : 0;
            Corner(text, static_cast<int>(face.v[c]), tf ? &t : nullptr);
        }
        text.Char('\n');
        text.Done();
    }
    return text.Flush();
}

// Dead faces are left out; vertices all stay, so that indices need no renumbering.
bool WritePoly(ObjText& text, MNMesh& mm, MNMap* map) {
    if (!WriteVertices(
            text, mm.numv, [&](int i) { return mm.P(i); }, map ? map->v : nullptr,
            map ? map->numv : 0))
        return false;
    int material = 0;
    bool first = true;
    for (int j = 0; j < mm.numf; ++j) {
        const MNFace& face = *mm.F(j);
        if (face.GetFlag(MN_DEAD)) continue;
        if (!text.Room()) return false;
        MaterialGroup(text, first, face.material, material);
        first = false;
        text.Char('f');
        const int* tv = map ? map->F(j)->tv : nullptr;
        for (int c = 0; c < face.deg; ++c) {
            if (!text.Room()) return false;
            Corner(text, face.vtx[c], tv ? tv + c : nullptr);
        }
        text.Char('\n');
        text.Done();
    }
    return text.Flush();
}

bool TriChannelFits(Mesh& mesh, int channel, std::string& why) {
    if (channel < 0) return true;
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
        if (poly) return uint64_t(poly->numv) + (map ? map->numv : 0) + poly->numf;
        return uint64_t(tri->numVerts) + (channel >= 0 ? tri->getNumMapVerts(channel) : 0) +
               tri->numFaces;
    }
    bool Write(ObjText& text) {
        return poly ? WritePoly(text, *poly, map) : WriteTri(text, *tri, channel);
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
    if (!node) {
        result.error = path + ": no node to export";
        return result;
    }
    try {
        const ObjectState& os = node->EvalWorldState(t, TRUE);
        if (!os.obj) {
            result.error = path + ": node \"" + node->GetName() + "\" holds no object";
            return result;
        }
        ExportSource source;
        std::string why;
        if (!source.Take(os.obj, t, options.channel, why)) {
            result.error = path + ": node \"" + node->GetName() + "\" " + why;
            return result;
        }
        std::unique_ptr<Progress> progress;
        if (options.progress && source.Faces() >= kProgressFaces)
            progress = std::make_unique<Progress>("writing " + path, source.Items());
        OutputFile file(path);
        if (!file.Open(result.error)) return result;
        ObjText text(file, progress.get());
        if (!source.Write(text)) {
            result.error = text.error;
            return result;
        }
        if (!file.Commit(result.error)) return result;
        if (progress) progress->Finish();
        result.ok = true;
    } catch (const std::bad_alloc&) {
        result.error = path + ": cannot be written: the host is out of memory";
    } catch (const std::exception& e) {
        result.error = path + ": " + e.what();
    }
    return result;
}

ObjExportResult ExportObj(INode* node, TimeValue t, const std::string& path, int channel) {
    ObjExportOptions options;
    options.channel = channel;
    return ExportObj(node, t, path, options);
}
