#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Chunks of a scene file: a 16-bit id, a 32-bit word, then the content. The word's low 31 bits
// are the content's length in bytes; its top bit says that the content is a run of chunks
// rather than data. So a reader can step over any chunk it does not know. All numbers are
// little-endian.
namespace scenefile {

constexpr size_t kChunkHeaderSize = 6;
constexpr uint32_t kContainerBit = 0x80000000u;
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;
// Deeper nesting than any writer makes; a reader that walks chunks recursively stays shallow.
constexpr int kMaxChunkDepth = 32;

// Why a read was refused: the innermost chunk being read (none at file level), the offset in
// the file of the field at fault, and what is wrong with it.
struct ReadError {
    bool inChunk = false;
    uint16_t chunk = 0;
    uint64_t offset = 0;
    std::string message;
};

// Where a chunk's content lies in the file.
struct ChunkSpan {
    uint16_t id = 0;
    size_t header = 0;  // offset of the chunk's header
    size_t begin = 0;   // offset of its content
    size_t end = 0;     // offset just past it
    bool container = false;
};

// Reads chunks out of a file held in memory, never past the end of the chunk it is in. Every
// refusal names the chunk and the offset; after the first, every call fails.
class ChunkReader {
public:
    // The whole file, as a run of chunks.
    ChunkReader(const uint8_t* file, size_t size);
    // The content of one chunk of the file: opened chunks are its sub-chunks, reads read its
    // data.
    ChunkReader(const uint8_t* file, size_t size, const ChunkSpan& chunk);

    enum class Next { Chunk, End, Fault };
    // Opens the next chunk inside the current one. End when the current one holds no more (a
    // chunk of data holds none only when it is empty); Fault when the header is damaged.
    Next Open();
    // Leaves the open chunk, passing over what was not read of it.
    void Close();

    uint16_t Id() const { return Top().id; }
    bool IsContainer() const { return Top().container; }
    size_t Length() const { return Top().end - Top().begin; }
    // Bytes of the current chunk after the read position.
    size_t Left() const { return Top().end - pos; }
    // The read position, as an offset in the file.
    size_t Offset() const { return pos; }
    const ChunkSpan& Span() const { return Top(); }
    // Chunks opened and not closed; 0 at the level the reader started at.
    int Depth() const { return static_cast<int>(stack.size()) - 1; }

    // Reads n bytes of the current chunk's data; `what` names them when the chunk ends first.
    bool Read(void* to, size_t n, const char* what);
    bool ReadU32(uint32_t& v, const char* what);
    bool ReadI32(int32_t& v, const char* what);
    // The next n bytes of data in place, or null after refusing.
    const uint8_t* Take(size_t n, const char* what);

    // Refuses the file at the read position, or at an offset, in the current chunk.
    bool Fail(const std::string& message) { return FailAt(pos, message); }
    bool FailAt(size_t offset, const std::string& message);
    bool Failed() const { return failed; }
    const ReadError& Error() const { return error; }

private:
    const ChunkSpan& Top() const { return stack.back(); }
    // The current chunk as a message names it.
    std::string Where() const;

    const uint8_t* file;
    size_t pos;
    std::vector<ChunkSpan> stack;
    bool wholeFile = false;
    bool failed = false;
    ReadError error;
};

// Little-endian numbers of chunk data.
inline uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(GetU32(p));
}
inline uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace scenefile
