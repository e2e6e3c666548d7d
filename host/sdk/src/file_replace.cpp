#include "file_replace.h"

#include "system_message.h"

namespace {

bool Fail(std::string& error, const std::string& what) {
    error = what + ": " + SystemMessage(GetLastError());
    return false;
}

bool WriteAll(HANDLE file, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, at, part, &written, nullptr) || written != part) return false;
        at += part;
        size -= part;
    }
    return true;
}

}  // namespace

bool ReplaceFileSafely(const char* path, const void* data, size_t size, std::string& error) {
    char full[MAX_PATH];
    char* name = nullptr;
    const DWORD n = GetFullPathNameA(path, sizeof full, full, &name);
    if (n == 0 || n >= sizeof full || !name) return Fail(error, "not a file path");
    const std::string folder(full, static_cast<size_t>(name - full));

    char temp[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), "tvs", 0, temp))
        return Fail(error, "no temporary file can be made in " + folder);
    HANDLE file =
        CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Fail(error, std::string("the temporary file ") + temp + " cannot be opened");
        DeleteFileA(temp);
        return false;
    }
    const bool written = WriteAll(file, data, size) && FlushFileBuffers(file);
    if (!written) Fail(error, std::string("the temporary file ") + temp + " cannot be written");
    CloseHandle(file);
    if (!written) {
        DeleteFileA(temp);
        return false;
    }
    if (!MoveFileExA(temp, full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Fail(error, std::string("the finished file cannot be moved into place from ") + temp);
        DeleteFileA(temp);
        return false;
    }
    return true;
}
