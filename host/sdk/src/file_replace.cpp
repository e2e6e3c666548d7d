/*
 * Writes a complete new file next to the target and then renames it over the target. The path is
 * resolved and checked before anything is created, and later failures clean up the temporary file.
 * Errors are phrases without the path, and Fail adds the system's reason to them.
 */
#include "file_replace.h"

#include "common/system_message.h"

namespace {

bool Fail(std::string& error, const std::string& what, DWORD code) {
    error = what + ": " + WriteErrorReason(code);
    return false;
}

bool WriteAll(HANDLE file, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit length, so data goes out in parts of at most 1 GiB: 2.5 GiB
        // takes three calls. Size 0 makes none and succeeds.
        const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, at, part, &written, nullptr) || written != part) return false;
        at += part;
        size -= part;
    }
    return true;
}

// A new file beside path, made afresh: its name, or the system's error code in `code`.
HANDLE MakeTemporary(const std::string& full, std::string& temp, DWORD& code) {
    const std::string stem = full + "." + std::to_string(GetCurrentProcessId()) + ".";
    for (unsigned n = 1; n <= 100; ++n) {
        temp = stem + std::to_string(n) + ".tmp";
        // CREATE_NEW fails on an existing file instead of emptying it, so a leftover ending in
        // ".1.tmp" is kept and ".2.tmp" is tried. Other errors end the loop, as another number
        // would not help.
        HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        code = GetLastError();
        if (code != ERROR_FILE_EXISTS) break;
    }
    temp.clear();
    return INVALID_HANDLE_VALUE;
}

}  // namespace

bool ReplaceFileSafely(const char* path, const void* data, size_t size, std::string& error) {
    char full[MAX_PATH];
    char* name = nullptr;
    const DWORD n = GetFullPathNameA(path, sizeof full, full, &name);
    // "nul", "con", "com1.tvscene": Windows takes these for its devices wherever they stand.
    if (n > 0 && n < sizeof full && std::string(full).rfind("\\\\.\\", 0) == 0) {
        error = "is a Windows device name, not a file";
        return false;
    }
    // A result not below the buffer size means the path did not fit; name is null when the path
    // ends in a separator.
    if (n == 0 || n >= sizeof full || !name) {
        error = "not a file path";
        return false;
    }
    const DWORD attributes = GetFileAttributesA(full);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "is a folder, not a file";
        return false;
    }

    std::string temp;
    DWORD code = 0;
    HANDLE file = MakeTemporary(full, temp, code);
    if (file == INVALID_HANDLE_VALUE) {
        std::string folder(full, static_cast<size_t>(name - full));
        // "C:\data\" becomes "C:\data", while "C:\" has just 3 characters and stays.
        if (folder.size() > 3) folder.pop_back();  // a drive's root keeps its separator
        if (code == ERROR_PATH_NOT_FOUND) {
            error = "cannot be written: its folder " + folder + " does not exist";
            return false;
        }
        return Fail(error, "cannot be written", code);
    }
    const bool written = WriteAll(file, data, size) && FlushFileBuffers(file);
    // Read before CloseHandle and DeleteFileA, which may overwrite the error code.
    code = GetLastError();
    // The file was opened without sharing, so neither the move nor the delete could work while
    // this handle is open.
    CloseHandle(file);
    if (!written) {
        DeleteFileA(temp.c_str());
        return Fail(error, "cannot be written", code);
    }
    if (!MoveFileExA(temp.c_str(), full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Fail(error, "the finished file cannot be moved into place from " + temp, GetLastError());
        DeleteFileA(temp.c_str());
        return false;
    }
    return true;
}
