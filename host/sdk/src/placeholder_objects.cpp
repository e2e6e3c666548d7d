/*
 * Keeps the data of an object whose class is missing as a tree of chunks, so that it can be saved
 * again. Loading and saving walk the tree recursively: a container holds further chunks, a leaf
 * holds plain bytes.
 */
#include "placeholder_objects.h"

#include <cstdio>

namespace {

IOResult SaveChunk(ISave* isave, const SavedChunk& chunk) {
    if (!chunk.container) {
        ULONG written;
        return chunk.data.empty() ? IO_OK
                                  : isave->Write(chunk.data.data(),
                                                 static_cast<ULONG>(chunk.data.size()), &written);
    }
    for (const SavedChunk& inner : chunk.chunks) {
        isave->BeginChunk(inner.id);
        const IOResult r = SaveChunk(isave, inner);
        // Closed even after a failed write, so that each begun chunk is ended on the way out.
        isave->EndChunk();
        if (r != IO_OK) return r;
    }
    return IO_OK;
}

// The open chunk's content, as chunks or bytes; the reader keeps the nesting shallow.
IOResult LoadChunk(ILoad* iload, SavedChunk& chunk) {
    chunk.container = iload->CurChunkType() == CONTAINER_CHUNK;
    if (!chunk.container) {
        chunk.data.resize(iload->CurChunkLength());
        ULONG read;
        return chunk.data.empty()
                   ? IO_OK
                   : iload->Read(chunk.data.data(), static_cast<ULONG>(chunk.data.size()), &read);
    }
    IOResult r;
    while ((r = iload->OpenChunk()) == IO_OK) {
        chunk.chunks.emplace_back();
        chunk.chunks.back().id = iload->CurChunkID();
        // The child is filled in place; the recursion adds only to the child's own list, so the
        // reference to it stays valid.
        if (LoadChunk(iload, chunk.chunks.back()) != IO_OK || iload->CloseChunk() != IO_OK)
            return IO_ERROR;
    }
    // IO_END is the normal way out of the loop; another result means the file could not be read.
    return r == IO_END ? IO_OK : IO_ERROR;
}

}  // namespace

IOResult PlaceholderState::Save(ISave* isave) const {
    return SaveChunk(isave, data);
}

IOResult PlaceholderState::Load(ILoad* iload) {
    return LoadChunk(iload, data);
}

void PlaceholderState::Name(CStr& s) const {
    char text[96];
    std::snprintf(text, sizeof text, "Missing (0x%08lx, 0x%08lx)",
                  static_cast<unsigned long>(id.PartA()), static_cast<unsigned long>(id.PartB()));
    s = text;
}
