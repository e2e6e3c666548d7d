#pragma once

// Header-only, for the plug-ins and the host alike: each module builds its own copy.

#include <windows.h>

#include <string>

// The system's text for an error code, as a clause inside a message of our own: without its
// trailing full stop and line break.
inline std::string SystemMessage(DWORD code) {
    char text[512] = "";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, sizeof text, nullptr);
    std::string s(text, n);
    while (!s.empty() &&
           (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s.empty() ? "system error " + std::to_string(code) : s;
}

// Why a file cannot be opened, read or written, in a user's words, for the codes we know better
// words for; else null.
inline const char* FileErrorReason(DWORD code) {
    switch (code) {
        case ERROR_PATH_NOT_FOUND:
            return "its folder does not exist";
        case ERROR_ACCESS_DENIED:
            return "access is denied";
        case ERROR_SHARING_VIOLATION:
            return "another program has it open";
    }
    return nullptr;
}

// Why a file cannot be written or put in place: FileErrorReason, a full disk, else the
// system's text.
inline std::string WriteErrorReason(DWORD code) {
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) return "the disk is full";
    const char* reason = FileErrorReason(code);
    return reason ? reason : SystemMessage(code);
}
