#include "scenefile/scene_file_read.h"

namespace scenefile {

namespace {

// The bytes left in a stream that can seek, or -1 (a pipe, a device).
int64_t BytesLeft(FILE* stream) {
#if defined(_WIN32)
    const int64_t at = _ftelli64(stream);
    if (at < 0 || _fseeki64(stream, 0, SEEK_END) != 0) return -1;
    const int64_t end = _ftelli64(stream);
    if (_fseeki64(stream, at, SEEK_SET) != 0) return -1;
#else
    const int64_t at = ftello(stream);
    if (at < 0 || fseeko(stream, 0, SEEK_END) != 0) return -1;
    const int64_t end = ftello(stream);
    if (fseeko(stream, static_cast<off_t>(at), SEEK_SET) != 0) return -1;
#endif
    return end >= at ? end - at : -1;
}

}  // namespace

SceneFileRead ReadSceneFileStream(FILE* stream, std::vector<uint8_t>& bytes, ReadError& refusal) {
    bytes.assign(kSceneHeaderPrefix, 0);
    const size_t head = std::fread(bytes.data(), 1, bytes.size(), stream);
    if (std::ferror(stream)) return SceneFileRead::Failed;
    bytes.resize(head);
    if (!BeginsAsSceneFile(bytes.data(), bytes.size())) {
        refusal = ReadError();
        refusal.message = "not a scene file: it does not begin with a scene header";
        return SceneFileRead::NotScene;
    }
    // A file says how long it is; a pipe is read until it ends, and never past the most a
    // scene file holds.
    const int64_t left = BytesLeft(stream);
    if (left >= 0 && static_cast<uint64_t>(left) > kMaxSceneFileSize - head)
        return SceneFileRead::TooLarge;
    if (left >= 0) bytes.reserve(head + static_cast<size_t>(left));
    constexpr size_t kBlock = size_t(1) << 20;
    for (;;) {
        const size_t have = bytes.size();
        const uint64_t room = kMaxSceneFileSize + 1 - have;
        const size_t want = room < kBlock ? static_cast<size_t>(room) : kBlock;
        bytes.resize(have + want);
        const size_t got = std::fread(bytes.data() + have, 1, want, stream);
        bytes.resize(have + got);
        if (std::ferror(stream)) return SceneFileRead::Failed;
        if (bytes.size() > kMaxSceneFileSize) return SceneFileRead::TooLarge;
        if (got < want) return SceneFileRead::Read;
    }
}

}  // namespace scenefile
