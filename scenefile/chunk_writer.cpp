/*
 * Builds the file in one growing byte vector, with a stack of the chunks still open. Begin appends
 * a header without its length, Write appends content, and End patches the header once the length
 * is known. A refusal records the first error but does not block later calls, so Ok has to be
 * checked before Bytes is used.
 */
#include "scenefile/chunk_writer.h"

#include <cstring>

#include "scenefile/chunk_reader.h"
#include "scenefile/scene_chunks.h"

namespace scenefile {

void ChunkWriter::Begin(uint16_t id) {
    if (!open.empty()) {
        if (open.back().hasData)
            Refuse(ChunkLabel(open.back().id) + " would hold both data and chunks");
        open.back().hasChunks = true;
    }
    open.push_back(OpenChunk{id, bytes.size(), false, false});
    // The four bytes after the id start as zeros and hold the place of the word that End fills in.
    const uint8_t header[kChunkHeaderSize] = {static_cast<uint8_t>(id),
                                              static_cast<uint8_t>(id >> 8)};
    bytes.insert(bytes.end(), header, header + kChunkHeaderSize);
}

void ChunkWriter::Write(const void* data, size_t n) {
    if (open.empty()) return Refuse("data written outside any chunk");
    if (open.back().hasChunks)
        return Refuse(ChunkLabel(open.back().id) + " would hold both chunks and data");
    // An empty write leaves hasData unset, so the chunk can still take sub-chunks.
    if (n == 0) return;
    open.back().hasData = true;
    const uint8_t* from = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + n);
}

void ChunkWriter::WriteU32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    Write(b, 4);
}

void ChunkWriter::WriteF32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteU32(bits);
}

void ChunkWriter::End() {
    if (open.empty()) return Refuse("a chunk ended that was never begun");
    const OpenChunk chunk = open.back();
    open.pop_back();
    // Headers of sub-chunks count as content. A chunk begun at offset 10 with two 32-bit values
    // ends at 24, giving 24 - 10 - 6 = 8.
    const size_t length = bytes.size() - chunk.header - kChunkHeaderSize;
    if (length > kMaxChunkLength)
        return Refuse(ChunkLabel(chunk.id) + " is too long for a chunk: " + std::to_string(length) +
                      " bytes");
    const uint32_t word = static_cast<uint32_t>(length) | (chunk.hasChunks ? kContainerBit : 0);
    for (int i = 0; i < 4; ++i) bytes[chunk.header + 2 + i] = static_cast<uint8_t>(word >> (8 * i));
}

void ChunkWriter::Refuse(const std::string& why) {
    if (error.empty()) error = why;
}

}  // namespace scenefile
