#include "host/app/obj_export.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "host/app/model_file.h"
#include "host/app/obj_reader.h"
#include "host/app/output_file.h"
#include "host/app/progress.h"
#include "hostsdk/poly_object.h"
#include "hostsdk/tri_object.h"

namespace {

// Items (vertex, texture vertex and face lines) are formatted in runs of this many, each run on
// whichever thread is free, and written in file order.
constexpr size_t kRunItems = size_t(1) << 16;
// Runs held at once per formatting thread: enough that no thread waits for the writer.
constexpr size_t kRunsPerThread = 2;
// Room made in a run's text before each item, and before each corner of a polygon: a usemtl
// line and up to three corners, or one corner.
constexpr size_t kItemRoom = 256;
constexpr size_t kCornerRoom = 32;
// Objects of this many faces and more are written with word of progress.
constexpr int kProgressFaces = 100000;

// The OBJ text of one run: floats as the shortest text that reads back as the same float,
// indices counted from 1.
class RunText {
public:
    void Clear() { at = text.data(); }
    const char* Data() const { return text.data(); }
    size_t Size() const { return size_t(at - text.data()); }

    // Makes room for n more characters.
    void Room(size_t n) {
        const size_t used = Size();
        if (text.size() - used >= n) return;
        text.resize(std::max(text.size() * 2, used + n));
        at = text.data() + used;
    }
    void Text(const char* s, size_t size) {
        std::memcpy(at, s, size);
        at += size;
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

private:
    std::vector<char> text;
    char* at = nullptr;
};

// Formats a file's items run by run on several threads and writes the runs in order as they
// are done, so that the formatting of a large object takes a fraction of one thread's time
// while the file grows as it would from one thread. format(first, last, text) appends the text
// of items [first, last) to text.
class RunWriter {
public:
    RunWriter(OutputFile& file, Progress* progress, size_t items)
        : file(file), progress(progress), items(items), runs((items + kRunItems - 1) / kRunItems) {}

    template <class Items>
    bool Write(const Items& format, std::string& error) {
        const unsigned threads = unsigned(std::min<size_t>(ObjThreads(0), runs));
        if (threads <= 1) return WriteInline(format, error);
        slots.resize(size_t(threads) * kRunsPerThread);
        std::vector<std::thread> formatters;
        for (unsigned i = 0; i < threads; ++i) {
            try {
                formatters.emplace_back([this, &format] { FormatRuns(format); });
            } catch (const std::system_error&) {
                break;  // the threads there are do the work
            }
        }
        if (formatters.empty()) return WriteInline(format, error);
        WriteInOrder(error);
        for (std::thread& formatter : formatters) formatter.join();
        if (outOfMemory) error = file.Path() + ": cannot be written: the host is out of memory";
        return error.empty();
    }

private:
    struct Slot {
        RunText text;
        size_t run = SIZE_MAX;  // the run whose text it holds, once formatted
    };

    size_t First(size_t run) const { return run * kRunItems; }
    size_t Last(size_t run) const { return std::min(items, (run + 1) * kRunItems); }

    template <class Items>
    bool WriteInline(const Items& format, std::string& error) {
        RunText text;
        for (size_t run = 0; run < runs; ++run) {
            text.Clear();
            format(First(run), Last(run), text);
            if (!file.Write(text.Data(), text.Size(), error)) return false;
            if (progress) progress->Update(Last(run));
        }
        return true;
    }

    // A formatting thread: takes the next run, waits for its slot to be written out, fills it.
    template <class Items>
    void FormatRuns(const Items& format) {
        try {
            for (;;) {
                std::unique_lock<std::mutex> hold(lock);
                const size_t run = next++;
                if (run >= runs) return;
                Slot& slot = slots[run % slots.size()];
                changed.wait(hold, [&] { return stopped || run < written + slots.size(); });
                if (stopped) return;
                hold.unlock();
                slot.text.Clear();
                format(First(run), Last(run), slot.text);
                hold.lock();
                slot.run = run;
                changed.notify_all();
            }
        } catch (const std::bad_alloc&) {
            std::lock_guard<std::mutex> hold(lock);
            outOfMemory = stopped = true;
            changed.notify_all();
        }
    }

    // The calling thread: writes each run as soon as it and every run before it are formatted.
    void WriteInOrder(std::string& error) {
        for (size_t run = 0; run < runs; ++run) {
            Slot& slot = slots[run % slots.size()];
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stopped || slot.run == run; });
                if (stopped) return;
            }
            if (!file.Write(slot.text.Data(), slot.text.Size(), error)) {
                std::lock_guard<std::mutex> hold(lock);
                stopped = true;
                changed.notify_all();
                return;
            }
            if (progress) progress->Update(Last(run));
            std::lock_guard<std::mutex> hold(lock);
            ++written;
            changed.notify_all();
        }
    }

    OutputFile& file;
    Progress* progress;
    const size_t items;
    const size_t runs;
    std::vector<Slot> slots;
    std::mutex lock;
    std::condition_variable changed;
    size_t next = 0;
    size_t written = 0;
    bool stopped = false;
    bool outOfMemory = false;
};

// Each run of faces with one material id is a usemtl group named after the id.
void MaterialGroup(RunText& text, bool first, int material, int& current) {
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
