#pragma once

#include <map>
#include <vector>

#include "hostsdk/reference_target.h"
#include "hostsdk/scene_io.h"
#include "scenefile/chunk_reader.h"
#include "scenefile/chunk_writer.h"

// The host's ISave: an object's chunks go into the file being written, and the saved targets
// have the numbers of the file's object table.
class SceneSave : public ISave {
public:
    SceneSave(scenefile::ChunkWriter& writer, const std::map<ReferenceTarget*, int>& numbers)
        : writer(writer), numbers(numbers) {}

    void BeginChunk(USHORT id) override { writer.Begin(id); }
    void EndChunk() override { writer.End(); }
    IOResult Write(const void* buf, ULONG bytes, ULONG* written) override;
    int GetObjectIndex(ReferenceTarget* target) override;

    scenefile::ChunkWriter& writer;

private:
    const std::map<ReferenceTarget*, int>& numbers;
};

// The host's ILoad: reads one object's data chunk out of the file in memory. Every refusal
// names the chunk and the offset in the file.
class SceneLoad : public ILoad {
public:
    SceneLoad(const uint8_t* file, size_t size, const scenefile::ChunkSpan& data,
              const std::vector<ReferenceTarget*>& objects)
        : reader(file, size, data), objects(objects) {}

    IOResult OpenChunk() override;
    USHORT CurChunkID() override { return reader.Id(); }
    ChunkType CurChunkType() override {
        return reader.IsContainer() ? CONTAINER_CHUNK : LEAF_CHUNK;
    }
    ULONG CurChunkLength() override { return static_cast<ULONG>(reader.Length()); }
    ULONG CurChunkBytesLeft() override { return static_cast<ULONG>(reader.Left()); }
    IOResult Read(void* buf, ULONG bytes, ULONG* read) override;
    IOResult CloseChunk() override;
    ReferenceTarget* GetObjectAt(int index) override;
    IOResult Refuse(const char* why) override;

    scenefile::ChunkReader reader;

private:
    const std::vector<ReferenceTarget*>& objects;
};

// The writer and the reader behind the host's own ISave and ILoad, for the records that the
// host's classes share with the file's structure checks. Every ISave and ILoad an object is
// handed is the host's.
inline scenefile::ChunkWriter& WriterOf(ISave* isave) {
    return static_cast<SceneSave*>(isave)->writer;
}
inline scenefile::ChunkReader& ReaderOf(ILoad* iload) {
    return static_cast<SceneLoad*>(iload)->reader;
}
