#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes the chunks of a scene file into memory (the layout is in chunk_reader.h). A chunk
// holds either data or chunks; a chunk begun inside another makes that one a container.
namespace scenefile {

class ChunkWriter {
public:
    void Begin(uint16_t id);
    // Data of the open chunk.
    void Write(const void* data, size_t n);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteF32(float v);
    // Closes the open chunk and fills in its length.
    void End();

    int Depth() const { return static_cast<int>(open.size()); }
    // False after a misuse (data outside a chunk or beside chunks, an End without a Begin, a
    // chunk too long to measure); Error says which.
    bool Ok() const { return error.empty(); }
    const std::string& Error() const { return error; }
    // The file so far; whole once every chunk has ended.
    const std::vector<uint8_t>& Bytes() const { return bytes; }

private:
    struct OpenChunk {
        uint16_t id;
        size_t header;
        bool hasChunks;
        bool hasData;
    };
    void Refuse(const std::string& why);

    std::vector<uint8_t> bytes;
    std::vector<OpenChunk> open;
    std::string error;
};

}  // namespace scenefile
