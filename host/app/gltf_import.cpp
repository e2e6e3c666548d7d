#include "host/app/gltf_import.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "common/pool_runs.h"
#include "gltffile/gltf_document.h"
#include "host/app/file_block.h"
#include "host/app/model_file.h"
#include "host/app/obj_reader.h"
#include "host/app/windows_error.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/heap.h"
#include "hostsdk/reference_maker.h"
#include "hostsdk/tri_object.h"

namespace {

struct HandleCloser {
    void operator()(void* h) const { CloseHandle(h); }
};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Hears when an imported node is deleted, so that a node made later at its address is never
// taken for it.
class NodeWatch : public ReferenceMaker {
public:
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? node : nullptr; }
    void SetReference(int i, RefTargetHandle target) override {
        if (i == 0) node = static_cast<INode*>(target);
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle target, PartID&,
                               RefMessage message) override {
        if (message == REFMSG_TARGET_DELETED && target == node) deleted = true;
        return REF_SUCCEED;
    }
    INode* node = nullptr;
    bool deleted = false;
};

struct WatchDeleter {
    void operator()(NodeWatch* watch) const { watch->DeleteMe(); }
};

// Nodes imported from glTF, with what each looked like then: a node whose object was replaced
// or reshaped since is written as a new document.
struct Imported {
    std::unique_ptr<NodeWatch, WatchDeleter> watch;
    Object* object = nullptr;
    int faces = 0;
    int vertices = 0;
    GltfSource source;
};
std::mutex importedLock;
std::map<INode*, Imported> imported;

// Forgets the nodes deleted since; never called while a node is being deleted.
void DropDeleted() {
    for (auto it = imported.begin(); it != imported.end();)
        it = it->second.watch->deleted ? imported.erase(it) : std::next(it);
}

// Faces from `first` on, on the given corners (three each), all of one material, and in every
// channel their map faces on the same corners.
void PutFaces(Mesh& mesh, size_t first, const uint32_t* corners, size_t count, int material) {
    Face made;
    made.setEdgeVisFlags(1, 1, 1);
    made.setSmGroup(1);
    made.setMatID(material);
    Face* face = mesh.faces + first;
    const uint32_t* corner = corners;
    for (size_t j = 0; j < count; ++j, corner += 3) {
        made.setVerts(corner[0], corner[1], corner[2]);
        face[j] = made;
    }
    for (int ch = 0; ch < mesh.getNumMaps(); ++ch) {
        if (!mesh.mapSupport(ch)) continue;
        TVFace* tf = mesh.mapFaces(ch) + first;
        corner = corners;
        for (size_t j = 0; j < count; ++j, corner += 3)
            tf[j].setTVerts(corner[0], corner[1], corner[2]);
    }
}

// The faces of a mesh whose vertices and channels are in place, from the layout's corners.
// False when the heap cannot hold them.
bool BuildFaces(Mesh& mesh, const GltfTriangles& t) {
    const int nf = static_cast<int>(t.Faces());
    if (!mesh.setNumFaces(nf)) return false;
    for (const GltfPiece& piece : t.pieces)
        PutFaces(mesh, piece.firstFace, t.corners.data() + 3 * piece.firstFace, piece.faces,
                 piece.faces ? t.materials[piece.firstFace] : 0);
    return true;
}

// A mesh of the layout's own vertices and channels.
TriObject* BuildTriObject(const GltfTriangles& t) {
    TriObject* obj = CreateNewTriObject();
    Mesh& mesh = obj->mesh;
    const int nv = static_cast<int>(t.Vertices());
    if (!mesh.setNumVerts(nv)) {
        obj->DeleteThis();
        return nullptr;
    }
    for (int i = 0; i < nv; ++i)
        mesh.verts[i] = Point3(t.positions[3 * i], t.positions[3 * i + 1], t.positions[3 * i + 2]);
    for (int ch = 0; ch < kGltfChannels; ++ch) {
        const std::vector<float>& values = t.channels[ch];
        if (values.empty()) continue;
        if (mesh.getNumMaps() <= ch && !mesh.setNumMaps(ch + 1)) {
            obj->DeleteThis();
            return nullptr;
        }
        mesh.setMapSupport(ch, TRUE);
        if (!mesh.mapSupport(ch) || !mesh.setNumMapVerts(ch, nv)) {
            obj->DeleteThis();
            return nullptr;
        }
        UVVert* tv = mesh.mapVerts(ch);
        for (int i = 0; i < nv; ++i)
            tv[i] = Point3(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
    }
    if (!BuildFaces(mesh, t)) {
        obj->DeleteThis();
        return nullptr;
    }
    return obj;
}

// Elements of one run of the conversion: an array of fewer than two runs stays on one thread.
constexpr size_t kRunElements = size_t(1) << 15;

// The host's mesh, made as soon as the reader knows the counts, so that the vertices and
// channels are read straight into it, in runs side by side on the threads of the host's file
// work; each run writes its own elements, so the mesh is the same on any number.
static_assert(sizeof(Point3) == 3 * sizeof(float), "a vertex is three packed floats");
class MeshSink : public GltfVertexSink {
public:
    explicit MeshSink(unsigned threads) : threads(threads) {}
    ~MeshSink() override {
        if (obj) obj->DeleteThis();
    }
    bool Reserve(size_t vertices, const bool* channels, std::string& why) override {
        obj = CreateNewTriObject();
        Mesh& mesh = obj->mesh;
        const int nv = static_cast<int>(vertices);
        bool held = mesh.setNumVerts(nv);
        for (int ch = 0; held && ch < kGltfChannels; ++ch) {
            if (!channels[ch]) continue;
            held = mesh.getNumMaps() > ch || mesh.setNumMaps(ch + 1);
            if (held) mesh.setMapSupport(ch, TRUE);
            held = held && mesh.mapSupport(ch) && mesh.setNumMapVerts(ch, nv);
        }
        if (!held) why = "the host heap cannot hold its mesh";
        return held;
    }
    float* Positions() override { return reinterpret_cast<float*>(obj->mesh.verts); }
    float* Channel(int channel) override {
        return reinterpret_cast<float*>(obj->mesh.mapVerts(channel));
    }
    // The faces go straight into the mesh, never through an array of corners first.
    bool TakesFaces() const override { return true; }
    bool ReserveFaces(size_t faces, std::string& why) override {
        // Map faces sized without keep are not cleared first, and a keeping resize of the
        // faces leaves them so: Faces writes every one of them.
        Mesh& mesh = obj->mesh;
        const int nf = static_cast<int>(faces);
        bool held = true;
        for (int ch = 0; held && ch < mesh.getNumMaps(); ++ch)
            held = !mesh.mapSupport(ch) || mesh.setNumMapFaces(ch, nf, FALSE);
        if (held && mesh.setNumFaces(nf, TRUE)) return true;
        why = "the host heap cannot hold its mesh";
        return false;
    }
    void Faces(size_t first, const uint32_t* corners, size_t count, int material) override {
        if (first <= size_t(obj->mesh.numFaces) && count <= size_t(obj->mesh.numFaces) - first)
            PutFaces(obj->mesh, first, corners, count, material);
    }
    void ForEachRun(size_t count, const std::function<void(size_t, size_t)>& work) override {
        const size_t runs = (count + kRunElements - 1) / kRunElements;
        const size_t helpers = runs > 1 ? std::min<size_t>(threads, runs) - 1 : 0;
        RunOnPool(count, kRunElements, helpers, work);
    }
    TriObject* Take() {
        TriObject* taken = obj;
        obj = nullptr;
        return taken;
    }

private:
    TriObject* obj = nullptr;
    unsigned threads;
};

// The corners of a document's faces alone, for a layout whose faces went straight into the
// host's mesh: writing the document back needs them, and nothing else of the faces.
class CornerSink : public GltfVertexSink {
public:
    bool Reserve(size_t, const bool*, std::string&) override { return true; }
    float* Positions() override { return nullptr; }
    float* Channel(int) override { return nullptr; }
    bool TakesFaces() const override { return true; }
    bool ReserveFaces(size_t faces, std::string&) override {
        corners.reserve(3 * faces);
        return true;
    }
    void Faces(size_t first, const uint32_t* given, size_t count, int) override {
        corners.resize(3 * first);  // a run given again replaces what followed it
        corners.insert(corners.end(), given, given + 3 * count);
    }
    std::vector<uint32_t> corners;
};

// The layout with its corners, made again from the document when the import put them straight
// into the mesh; null when they cannot be had.
std::shared_ptr<const GltfTriangles> WithCorners(const GltfSource& source) {
    const GltfTriangles& layout = *source.layout;
    if (layout.corners.size() == 3 * layout.Faces()) return source.layout;
    auto made = std::make_shared<GltfTriangles>();
    CornerSink sink;
    std::string why;
    if (!source.document->Triangles(*made, sink, why) || made->Faces() != layout.Faces() ||
        sink.corners.size() != 3 * layout.Faces())
        return nullptr;
    made->corners = std::move(sink.corners);
    return made;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& why) {
    std::unique_ptr<void, HandleCloser> file(CreateFileA(path.c_str(), GENERIC_READ,
                                                         FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        why = "cannot be opened: " + WindowsErrorText(GetLastError());
        return false;
    }
    if (GetFileType(file.get()) == FILE_TYPE_CHAR) {
        why = "is a device, not a file";
        return false;
    }
    bytes.clear();
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
        if (uint64_t(size.QuadPart) > 0x7FFFFFFFu) {
            why = "is larger than 2 GB, more than a glTF file can be read as";
            return false;
        }
        // A file of known size is read straight into place.
        bytes.resize(size_t(size.QuadPart));
        size_t at = 0;
        while (at < bytes.size()) {
            DWORD got = 0;
            const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - at, size_t(1) << 30));
            if (!ReadFile(file.get(), bytes.data() + at, chunk, &got, nullptr)) {
                why = "cannot be read: " + WindowsErrorText(GetLastError());
                return false;
            }
            if (got == 0) break;
            at += got;
        }
        bytes.resize(at);
    }
    unsigned char block[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), block, sizeof block, &got, nullptr)) {
            const DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) break;
            why = "cannot be read: " + WindowsErrorText(code);
            return false;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), block, block + got);
        if (bytes.size() > 0x7FFFFFFFu) {
            why = "is larger than 2 GB, more than a glTF file can be read as";
            return false;
        }
    }
    return true;
}

bool GltfSourceOf(INode* node, int faces, int vertices, GltfSource& source) {
    std::lock_guard<std::mutex> hold(importedLock);
    DropDeleted();
    const auto it = imported.find(node);
    if (it == imported.end() || it->second.object != node->GetObjectRef() ||
        it->second.faces != faces || it->second.vertices != vertices)
        return false;
    // Made once, on the first write back that needs them.
    try {
        std::shared_ptr<const GltfTriangles> layout = WithCorners(it->second.source);
        if (!layout) return false;
        it->second.source.layout = std::move(layout);
    } catch (const std::bad_alloc&) {
        return false;
    }
    source = it->second.source;
    return true;
}

ObjImportResult ImportGltf(const std::string& path, const ObjImportOptions& options) {
    ObjImportResult result;
    try {
        {
            // What nodes deleted since kept of their documents goes first, for this one's use.
            std::lock_guard<std::mutex> hold(importedLock);
            DropDeleted();
        }
        std::vector<unsigned char> bytes;
        std::string why;
        size_t size = 0;
        const unsigned threads = ObjThreads(options.threads);
        std::shared_ptr<unsigned char> block = ReadIntoHostBlock(path, size, threads);
        if (!block && !ReadWholeFile(path, bytes, why)) {
            result.error = path + ": " + why;
            return result;
        }
        const std::string folder = FolderOf(path);
        GltfFileReader reader = [&folder](const std::string& relative,
                                          std::vector<unsigned char>& out, std::string& error) {
            return GltfRelativeUriIsSafe(relative) && ReadWholeFile(folder + relative, out, error);
        };
        auto document = std::make_shared<GltfDocument>();
        // The document keeps the block while it reads a .glb's binary chunk there.
        const bool parsed = block ? document->Parse(block, block.get(), size, reader, why)
                                  : document->Parse(bytes.data(), bytes.size(), reader, why);
        if (!parsed) {
            result.error = path + ": " + why;
            return result;
        }
        block.reset();
        bytes = std::vector<unsigned char>();
        auto layout = std::make_shared<GltfTriangles>();
        MeshSink sink(threads);
        if (!document->Triangles(*layout, sink, why)) {
            result.error = path + ": " + why;
            return result;
        }
        TriObject* obj = sink.Take();
        if (obj && size_t(obj->mesh.numFaces) != layout->Faces()) {
            obj->DeleteThis();
            obj = nullptr;
        } else if (!obj) {
            // No vertex came through the sink: the layout holds them (or there are none).
            obj = BuildTriObject(*layout);
        }
        if (!obj) {
            result.error = path + ": the host heap cannot hold its mesh";
            return result;
        }
        result.node = GetCOREInterface()->CreateObjectNode(obj);
        result.node->SetName(NodeNameOf(path).c_str());
        result.faces = static_cast<int>(layout->Faces());
        // The layout is kept for writing back; the values are in the node now.
        layout->positions = std::vector<float>();
        for (auto& values : layout->channels) values = std::vector<float>();
        Imported entry;
        entry.object = obj;
        entry.faces = result.faces;
        entry.vertices = obj->mesh.numVerts;
        entry.source = {document, layout, folder};
        entry.watch.reset(new NodeWatch);
        entry.watch->ReplaceReference(0, result.node, FALSE);
        std::lock_guard<std::mutex> hold(importedLock);
        DropDeleted();
        imported[result.node] = std::move(entry);
    } catch (...) {
        ImportFailed(result, path);
    }
    return result;
}
