#pragma once

#include "hostsdk/win_types.h"

class ReferenceTarget;

enum IOResult : int {
    IO_OK = 0,
    IO_END = 1,  // OpenChunk: the current chunk holds no more chunks
    IO_ERROR = 2,
};

enum ChunkType { LEAF_CHUNK, CONTAINER_CHUNK };

// How an object writes its own data into a scene file. The host opens a chunk for each object
// and calls its Save there; the object writes chunks of its own ids, each holding either data
// or further chunks. The object's references are saved by the host.
class ISave {
public:
    virtual ~ISave() = default;
    virtual void BeginChunk(USHORT id) = 0;
    virtual void EndChunk() = 0;
    // Data of the chunk begun last; written is set to the bytes taken.
    virtual IOResult Write(const void* buf, ULONG bytes, ULONG* written) = 0;
    // The number the file gives a target that is saved with the scene, or -1.
    virtual int GetObjectIndex(ReferenceTarget* target) = 0;
};

// How an object reads back what its Save wrote. The host has opened the object's chunk and
// calls its Load there; the object opens the chunks inside it one by one.
class ILoad {
public:
    virtual ~ILoad() = default;
    // IO_OK with the next chunk open, IO_END when the current chunk holds no more, IO_ERROR
    // when the file is damaged there.
    virtual IOResult OpenChunk() = 0;
    virtual USHORT CurChunkID() = 0;
    virtual ChunkType CurChunkType() = 0;
    virtual ULONG CurChunkLength() = 0;
    // Bytes of the open chunk's data not read yet: a count is checked against these before
    // anything is made for it.
    virtual ULONG CurChunkBytesLeft() = 0;
    // IO_ERROR, read set to 0, when the chunk holds fewer than `bytes` more.
    virtual IOResult Read(void* buf, ULONG bytes, ULONG* read) = 0;
    virtual IOResult CloseChunk() = 0;
    // Every object of the file exists while objects load: the object of that number, or null.
    virtual ReferenceTarget* GetObjectAt(int index) = 0;
    // Refuses the file at the read position, saying why; returns IO_ERROR for the caller to
    // pass on.
    virtual IOResult Refuse(const char* why) = 0;
};
