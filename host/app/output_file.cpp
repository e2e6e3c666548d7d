/*
 * Writes go to a temporary file that is moved over the destination at the end. The handle and the
 * temporary name are the shared state: Open sets both, Write and Commit refuse to run without a
 * handle, and Commit gives up first the handle, then the name. A failed write, close or move goes
 * through Fail, which discards the file, so later calls report that it is not open. The destructor
 * discards whatever is still held.
 */
#include "host/app/output_file.h"

#include <atomic>
#include <utility>

#include "common/system_message.h"

namespace {

// Tries to move the file into place, 10 ms apart.
constexpr int kMoveAttempts = 100;

}  // namespace

OutputFile::OutputFile(std::string path) : path(std::move(path)) {}

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Open(std::string& error) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            error = path + ": is a folder";
            return false;
        }
        // Windows refuses to replace a read-only file; wine would replace it.
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            error = path + ": is read-only";
            return false;
        }
    }
    // Unique across the threads of this job and across jobs.
    static std::atomic<unsigned> made{0};
    const std::string stem = path + "." + std::to_string(GetCurrentProcessId()) + ".";
    // CREATE_NEW fails on a name already taken, so a leftover file is never overwritten; the next
    // number is tried instead. Any other error ends the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_string(++made) + ".tmp";
        handle = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return true;
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    const DWORD code = GetLastError();
    // No file was made under this name, and one that exists there belongs to someone else:
    // cleared, so that Discard in Fail does not delete it.
    temporary.clear();
    return Fail("cannot be written", code, error);
}

bool OutputFile::Write(const void* data, size_t size, std::string& error) {
    if (handle == INVALID_HANDLE_VALUE) {
        error = path + ": cannot be written: it is not open";
        return false;
    }
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk = size > (DWORD(1) << 30) ? DWORD(1) << 30 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle, at, chunk, &written, nullptr) || written == 0)
            return Fail("cannot be written", GetLastError(), error);
        at += written;
        size -= written;
    }
    return true;
}

bool OutputFile::Commit(std::string& error) {
    if (handle == INVALID_HANDLE_VALUE) {
        error = path + ": cannot be written: it is not open";
        return false;
    }
    // The handle shares nothing, so the file must be closed before it can be moved. The handle is
    // reset even when closing fails, or Discard would close it twice.
    const bool closed = CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    if (!closed) return Fail("cannot be written", GetLastError(), error);
    // Another job putting the same file in place holds it for an instant: the last one wins.
    for (int attempt = 1; !MoveFileExA(temporary.c_str(), path.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
         ++attempt) {
        const DWORD code = GetLastError();
        // The hundredth failure is reported without another wait, after 99 sleeps, or about a
        // second.
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) ||
            attempt == kMoveAttempts)
            return Fail("cannot be replaced", code, error);
        Sleep(10);
    }
    temporary.clear();
    return true;
}

// Closes before deleting, as the open handle would block the deletion. Calling it again does
// nothing.
void OutputFile::Discard() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    if (!temporary.empty()) DeleteFileA(temporary.c_str());
    temporary.clear();
}

// Whatever was written so far goes: nothing partial is left behind.
bool OutputFile::Fail(const std::string& what, DWORD code, std::string& error) {
    Discard();
    error = path + ": " + what + ": " + WriteErrorReason(code);
    return false;
}
