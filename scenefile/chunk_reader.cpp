/*
 * Walks nested chunks with one read position and a stack of spans, the top of which bounds each
 * read. Open pushes a chunk and moves the position to its content, Take advances through data on
 * behalf of the Read functions, and Close jumps to the chunk's end and pops it. The first failure
 * is kept, and Open and Take refuse from then on. A caller pairs each Open that returned Chunk
 * with one Close.
 */
#include "scenefile/chunk_reader.h"

#include <cstring>

#include "scenefile/scene_chunks.h"

namespace scenefile {

ChunkReader::ChunkReader(const uint8_t* file, size_t size) : file(file), pos(0), wholeFile(true) {
    ChunkSpan whole;
    whole.end = size;
    whole.container = true;
    stack.push_back(whole);
}

// wholeFile stays false here, so errors at depth 0 name this chunk instead of the file.
ChunkReader::ChunkReader(const uint8_t* file, size_t, const ChunkSpan& chunk)
    : file(file), pos(chunk.begin) {
    stack.push_back(chunk);
}

ChunkReader::Next ChunkReader::Open() {
    if (failed) return Next::Fault;
    const ChunkSpan& top = Top();
    if (pos == top.end) return Next::End;
    // Only a refusal says where it is: building that text for every chunk read cost a tenth of
    // the reader's time.
    if (!top.container) {
        Fail(Where() + " holds data, not chunks");
        return Next::Fault;
    }
    const size_t left = top.end - pos;
    if (left < kChunkHeaderSize) {
        Fail("a chunk header needs 6 bytes but only " + std::to_string(left) + " remain in " +
             Where());
        return Next::Fault;
    }
    ChunkSpan chunk;
    chunk.id = GetU16(file + pos);
    const uint32_t word = GetU32(file + pos + 2);
    const size_t length = word & kMaxChunkLength;
    chunk.container = (word & kContainerBit) != 0;
    chunk.header = pos;
    chunk.begin = pos + kChunkHeaderSize;
    // The length is compared with what remains after the header before it is added to any offset,
    // so chunk.end never passes the parent's end. With 10 bytes left, a length of 5 is refused
    // because only 4 follow the header.
    if (length > left - kChunkHeaderSize) {
        FailAt(pos, "the chunk is " + std::to_string(length) + " bytes long but only " +
                        std::to_string(left - kChunkHeaderSize) + " remain in " + Where());
        // FailAt has named the enclosing chunk, which is still on top; the fault lies in the
        // header just read, so the error is redirected to that chunk.
        error.inChunk = true;
        error.chunk = chunk.id;
        return Next::Fault;
    }
    // Depth is taken before the push: with 32 chunks open the next is refused, so the stack never
    // exceeds 33 spans, the starting one included.
    if (Depth() >= kMaxChunkDepth) {
        FailAt(pos, "chunks nest deeper than " + std::to_string(kMaxChunkDepth) + " levels");
        error.inChunk = true;
        error.chunk = chunk.id;
        return Next::Fault;
    }
    chunk.end = chunk.begin + length;
    stack.push_back(chunk);
    pos = chunk.begin;
    return Next::Chunk;
}

void ChunkReader::Close() {
    // The starting span is never popped, because Top needs an element to return.
    if (stack.size() < 2) return;
    pos = Top().end;
    stack.pop_back();
}

const uint8_t* ChunkReader::Take(size_t n, const char* what) {
    if (failed) return nullptr;
    if (Top().container && Length() > 0) {
        Fail(Where() + " holds chunks, not data");
        return nullptr;
    }
    if (n > Left()) {
        Fail(std::string("the chunk ends inside ") + what + ": it needs " + std::to_string(n) +
             " bytes but " + std::to_string(Left()) + " remain");
        return nullptr;
    }
    const uint8_t* at = file + pos;
    pos += n;
    return at;
}

bool ChunkReader::Read(void* to, size_t n, const char* what) {
    const uint8_t* from = Take(n, what);
    if (!from) return false;
    if (n) std::memcpy(to, from, n);
    return true;
}

bool ChunkReader::ReadU32(uint32_t& v, const char* what) {
    const uint8_t* p = Take(4, what);
    if (!p) return false;
    v = GetU32(p);
    return true;
}

bool ChunkReader::ReadI32(int32_t& v, const char* what) {
    const uint8_t* p = Take(4, what);
    if (!p) return false;
    v = GetI32(p);
    return true;
}

std::string ChunkReader::Where() const {
    return stack.size() == 1 && wholeFile ? "the file" : ChunkLabel(Top().id);
}

bool ChunkReader::FailAt(size_t offset, const std::string& message) {
    if (failed) return false;
    failed = true;
    error.inChunk = !(stack.size() == 1 && wholeFile);
    error.chunk = Top().id;
    error.offset = offset;
    error.message = message;
    return false;
}

}  // namespace scenefile
