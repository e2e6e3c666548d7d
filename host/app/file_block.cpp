/*
 * Reads a disk file into one host-heap block, split into runs that pool threads read side by side
 * through a single overlapped handle. Runs share only that handle, the block and a flag that a
 * failed run clears. The length is taken once, before allocation, and a one-byte read past it at
 * the end detects growth. A null return can still leave size set.
 */
#include "host/app/file_block.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "common/pool_runs.h"
#include "hostsdk/heap.h"

namespace {

struct HandleCloser {
    void operator()(void* h) const { CloseHandle(h); }
};

// Reads `bytes` at `offset` of a file opened for overlapped reads, whole; false on a fault or a
// short read.
bool ReadAt(HANDLE file, unsigned char* to, size_t bytes, size_t offset) {
    // One event per call, so that concurrent reads on the same handle each wait for their own
    // completion.
    std::unique_ptr<void, HandleCloser> done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!done) return false;
    while (bytes > 0) {
        OVERLAPPED at{};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
        at.hEvent = done.get();
        DWORD got = 0;
        if (!ReadFile(file, to, DWORD(bytes), &got, &at) &&
            (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(file, &at, &got, TRUE)))
            return false;
        if (got == 0) return false;
        to += got;
        offset += got;
        bytes -= got;
    }
    return true;
}

}  // namespace

std::shared_ptr<unsigned char> ReadIntoHostBlock(const std::string& path, size_t& size,
                                                 unsigned threads, size_t run) {
    // Overlapped, so that reads side by side are not queued behind one another.
    std::unique_ptr<void, HandleCloser> file(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OVERLAPPED | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // The failure value is not null, so it is released before the deleter would close it.
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return nullptr;
    }
    LARGE_INTEGER length{};
    // The upper bound also keeps a run's length within ReadFile's DWORD.
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &length) ||
        length.QuadPart <= 0 || length.QuadPart > 0x7FFFFFFF)
        return nullptr;
    size = size_t(length.QuadPart);
    std::shared_ptr<unsigned char> block(static_cast<unsigned char*>(HostMalloc(size)), HostFree);
    if (!block) return nullptr;
    std::atomic<bool> whole{true};
    auto read = [&](size_t first, size_t last) {
        if (!ReadAt(file.get(), block.get() + first, last - first, first)) whole = false;
    };
    run = std::max<size_t>(run, 1);
    // Rounded up: 10 MB in 4 MB runs makes 3, which with 8 threads asks for 2 helpers.
    const size_t runs = (size + run - 1) / run;
    RunOnPool(size, run, std::min<size_t>(std::max(threads, 1u), runs) - 1, read);
    if (!whole) return nullptr;
    // A file that grew meanwhile is read as a stream, whole.
    unsigned char probe;
    if (ReadAt(file.get(), &probe, 1, size)) return nullptr;
    return block;
}
