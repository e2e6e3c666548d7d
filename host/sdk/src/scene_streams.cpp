/*
 * Adapts the chunk writer and reader to the ISave and ILoad calls that objects make: failures
 * become an IOResult, and object pointers and table numbers are turned into one another.
 */
#include "scene_streams.h"

IOResult SceneSave::Write(const void* buf, ULONG bytes, ULONG* written) {
    writer.Write(buf, bytes);
    // The count is all or nothing, and a caller may pass null for it.
    if (written) *written = writer.Ok() ? bytes : 0;
    return writer.Ok() ? IO_OK : IO_ERROR;
}

int SceneSave::GetObjectIndex(ReferenceTarget* target) {
    const auto found = numbers.find(target);
    return found == numbers.end() ? -1 : found->second;
}

IOResult SceneLoad::OpenChunk() {
    switch (reader.Open()) {
        case scenefile::ChunkReader::Next::Chunk:
            return IO_OK;
        case scenefile::ChunkReader::Next::End:
            return IO_END;
        default:
            return IO_ERROR;
    }
}

IOResult SceneLoad::Read(void* buf, ULONG bytes, ULONG* read) {
    const bool ok = reader.Read(buf, bytes, "the data");
    if (read) *read = ok ? bytes : 0;
    return ok ? IO_OK : IO_ERROR;
}

IOResult SceneLoad::CloseChunk() {
    reader.Close();
    return reader.Failed() ? IO_ERROR : IO_OK;
}

// An index out of range, such as the -1 of a null reference, gives null.
ReferenceTarget* SceneLoad::GetObjectAt(int index) {
    return index >= 0 && index < static_cast<int>(objects.size()) ? objects[index] : nullptr;
}

IOResult SceneLoad::Refuse(const char* why) {
    reader.Fail(why);
    return IO_ERROR;
}
