#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Reads a file a document names by a relative path (already checked to stay in the document's
// folder): false, with the reason, when it cannot.
using GltfFileReader = std::function<bool(const std::string& relative,
                                          std::vector<unsigned char>& bytes, std::string& why)>;

// Map channels as the host numbers them: 0 is COLOR_0, n is TEXCOORD_(n-1).
constexpr int kGltfChannels = 100;

// One triangle primitive as one node of the scene draws it.
struct GltfPiece {
    int node = 0;
    int mesh = 0;
    int primitive = 0;
    size_t firstVertex = 0;  // the primitive's vertices, all of them, from here
    size_t vertices = 0;
    size_t firstFace = 0;
    size_t faces = 0;
    bool mirrored = false;  // the node flips the winding, so each face's corners 1 and 2 swap
};

// The triangles of a document's scene in the host's space (+Z up, node transforms applied),
// every instance of a mesh on its own vertices.
struct GltfTriangles {
    std::vector<float> positions;   // x y z of each vertex, unless a sink took them
    std::vector<uint32_t> corners;  // three vertices per face
    std::vector<int> materials;     // material index of each face's primitive, 0 for none
    // Per channel: u v w (or r g b) of each vertex, or empty when no primitive has it.
    std::vector<std::vector<float>> channels = std::vector<std::vector<float>>(kGltfChannels);
    std::vector<GltfPiece> pieces;
    size_t vertices = 0;
    size_t faces = 0;  // corners and materials hold them, unless a sink took them
    size_t Vertices() const { return vertices; }
    size_t Faces() const { return faces; }
};

// Fills count elements of a part, from its element first on, into to.
using GltfFill = std::function<void(size_t first, size_t count, unsigned char* to)>;

// A file's bytes as parts written one after the other: blocks a writer made, which it holds,
// spans of a document's own buffers, which must outlive it, and parts made only as they are
// written, a piece at a time, from arrays that must outlive it too. A big file is written from
// where its bytes already are or through one small buffer, never copied into one block first.
class GltfBytes {
public:
    // The bytes stay where they are: the caller keeps them as they are while this lives.
    void Refer(const void* data, size_t size);
    // Takes the block over.
    template <class T>
    void Take(std::vector<T>&& block) {
        if (block.empty()) return;
        auto held = std::make_shared<std::vector<T>>(std::move(block));
        Refer(held->data(), held->size() * sizeof(T));
        owned.push_back(std::shared_ptr<const void>(held, held->data()));
    }
    // elements of elementSize bytes each (at most kPieceBytes), made by fill when written.
    void Produce(size_t elements, size_t elementSize, GltfFill fill);
    void Append(GltfBytes&& other);
    size_t Size() const { return size; }
    // Every byte in order, in pieces of at most kPieceBytes but for spans referred to: false,
    // and no more pieces, once write gives false. Made parts may be made on up to `threads`
    // threads beside the caller's, which writes; what a fill throws comes out here.
    bool Write(const std::function<bool(const unsigned char* data, size_t size)>& write,
               unsigned threads = 1) const;
    std::vector<unsigned char> Joined() const;
    // Moves the parts from byte `at` on, which must start one, to rest.
    void Split(size_t at, GltfBytes& rest);

    static constexpr size_t kPieceBytes = size_t(256) << 10;

private:
    struct Part {
        const unsigned char* data;  // null: made by fill
        size_t size;
        size_t elementSize;
        GltfFill fill;
    };
    std::vector<Part> parts;
    std::vector<std::shared_ptr<const void>> owned;
    size_t size = 0;
};

// A kept document's channel, found while the bytes before it are written: WriteWithChannel
// makes the document as if no vertex of a primitive large enough to share out needed a second
// value, and leaves finding each one's value to Finish.
class GltfChannelSearch {
public:
    bool Pending() const { return !works.empty(); }
    // The document's bytes before this one do not wait for Finish.
    size_t Ready() const { return ready; }
    // False where a vertex needs a second value: the bytes from Ready on are then of no use,
    // and the document is to be made again without a search left for later.
    bool Finish() const;

private:
    friend class GltfDocument;
    std::vector<std::function<bool()>> works;
    size_t ready = 0;
};

// Takes the vertices' values that Triangles finds into arrays of the caller's, in place of
// GltfTriangles' own: the values go straight where they are used.
class GltfVertexSink {
public:
    virtual ~GltfVertexSink() = default;
    // Called once, before any value, with the scene's vertex count and, for each channel,
    // whether a primitive names it. Gives false, with the reason, when they cannot be held.
    virtual bool Reserve(size_t vertices, const bool* channels, std::string& why) = 0;
    // x y z of each vertex, packed; u v w (or r g b) of each vertex of a channel Reserve was
    // told of. Null for values the sink does not want: they are then neither read nor checked.
    virtual float* Positions() = 0;
    virtual float* Channel(int channel) = 0;
    // A sink that takes the faces too, in place of GltfTriangles' corners and materials, says
    // so; ReserveFaces is then called once after Reserve with the scene's face count, and Faces
    // with each run of faces in order: three vertices each, from face `first` on, all of one
    // material. After a failure, what a sink holds is of no use.
    virtual bool TakesFaces() const { return false; }
    virtual bool ReserveFaces(size_t /*faces*/, std::string& /*why*/) { return true; }
    virtual void Faces(size_t /*first*/, const uint32_t* /*corners*/, size_t /*count*/,
                       int /*material*/) {}
    // Calls work(first, last) on runs that together cover [0, count) of one array the reader
    // converts into the sink. A sink may run them side by side; Faces is then called from
    // them too, each run with its own faces, in no order. Work does not throw.
    virtual void ForEachRun(size_t count, const std::function<void(size_t, size_t)>& work) {
        work(0, count);
    }
};

// How the host's positions of a layout's vertices stand to the ones the document gives them.
enum class GltfPositions {
    Same,     // bit for bit what the document gives
    Held,     // moved, and the document's POSITION data can take them
    NotHeld,  // moved where the document cannot take them
    Failed,   // not known: the comparison itself failed
};

// A parsed and checked glTF 2.0 document (.gltf text or .glb), with everything it refers to.
class GltfDocument {
public:
    GltfDocument();
    ~GltfDocument();
    GltfDocument(const GltfDocument&) = delete;
    GltfDocument& operator=(const GltfDocument&) = delete;

    // Parses the bytes of a file and the buffers it names, and checks everything the document
    // claims. False, with what is wrong, for anything this reader cannot trust or use.
    bool Parse(const unsigned char* bytes, size_t size, const GltfFileReader& reader,
               std::string& why);
    // The same for bytes that stay as they are while `owner` lives: a .glb's binary chunk is
    // then read where it lies, never copied, and the document keeps the owner while it does.
    bool Parse(std::shared_ptr<const void> owner, const unsigned char* bytes, size_t size,
               const GltfFileReader& reader, std::string& why);
    // The triangles of the default scene (scene 0 when none is named). False, with the reason,
    // when a value cannot be used; a scene of no triangles is not an error here.
    bool Triangles(GltfTriangles& out, std::string& why) const;
    // The same, the positions and channels written through the sink.
    bool Triangles(GltfTriangles& out, GltfVertexSink& sink, std::string& why) const;
    // The most vertices, and the most faces, Triangles takes from a file before it refuses it
    // as more than the host can hold.
    void LimitElements(uint64_t most) { limit = most; }
    // The document again with one channel (values of each face corner of `layout`'s faces,
    // three floats each) added or replaced on every primitive that was drawn, every buffer and
    // image file it names carried inside. Binary is a .glb, else .gltf text with its buffer
    // embedded.
    bool WriteWithChannel(const GltfTriangles& layout, int channel, const float* cornerValues,
                          bool binary, const GltfFileReader& reader,
                          std::vector<unsigned char>& out, std::string& why) const;
    // The same with the channel as its own vertices (three floats each) and the one of each
    // face corner, in parts that refer to this document's buffers and to mapValues, which must
    // outlive out. With positions (x y z of
    // each of layout's vertices in the host's space, which Compare found Held), every
    // primitive they move gets them in its node's space, with new bounds. It may use up to
    // `threads` threads, the caller's among them. With `later`, a .glb's search for the values
    // of large primitives is left to it.
    bool WriteWithChannel(const GltfTriangles& layout, int channel, const float* mapValues,
                          const uint32_t* mapCorners, bool binary, const GltfFileReader& reader,
                          GltfBytes& out, std::string& why, const float* positions = nullptr,
                          unsigned threads = 1, GltfChannelSearch* later = nullptr) const;
    // Compares positions (x y z of each of layout's vertices, host space) with the ones the
    // document gives them, bit for bit. For NotHeld or Failed, why says what stands in the way.
    // It may use up to `threads` threads, the caller's among them.
    GltfPositions ComparePositions(const GltfTriangles& layout, const float* positions,
                                   std::string& why, unsigned threads = 1) const;

private:
    bool Collect(GltfTriangles& out, GltfVertexSink* sink, std::string& why) const;

    struct Impl;
    std::unique_ptr<Impl> impl;
    uint64_t limit = 0x3FFFFFFF;
};

// A mesh to be written as a new document: the host's own vertices, faces and channels, read
// where they are. Every value is a 32-bit word or float in the machine's order.
struct GltfMeshChannel {
    const void* values = nullptr;   // u v w of each map vertex, packed; null: no such channel
    const void* corners = nullptr;  // map vertex of each face corner, three per face, packed
};
struct GltfMeshOut {
    size_t vertices = 0, faces = 0;
    const void* positions = nullptr;  // x y z of each vertex, packed, host space
    // Each face's three vertices from its start, faceStride bytes from one face to the next,
    // and at materialAt bytes into it the word whose bits from materialShift hold its
    // material id (16 bits).
    const void* faceData = nullptr;
    size_t faceStride = 12, materialAt = 0;
    int materialShift = 0;
    std::vector<GltfMeshChannel> channels = std::vector<GltfMeshChannel>(kGltfChannels);
    std::string name;
    unsigned threads = 1;  // the most the work on its arrays may use, the caller's among them
};

// Where a new document's tables of output vertices come from: blocks of megabytes for a dense
// mesh, which a host whose heap keeps its freed large blocks serves best in a session of many
// jobs. By default the C++ heap. Set before any write, not while one runs.
struct GltfTableMemory {
    void* (*take)(size_t bytes);  // null when it cannot
    void (*give)(void* block);
};
void GltfSetTableMemory(const GltfTableMemory& memory);

// One node and mesh, a primitive per material id (each id its own material), vertices split
// where a corner's channels differ. The parts of out read the mesh's arrays as they are
// written: the arrays must outlive out. False, with the reason, when it cannot be held.
bool WriteGltfMesh(const GltfMeshOut& mesh, bool binary, GltfBytes& out, std::string& why);

// True for a URI this reader would read as a file beside the document: relative, without a
// scheme, never above the document's folder.
bool GltfRelativeUriIsSafe(const std::string& decoded);
