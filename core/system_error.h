#pragma once

#include <windows.h>

#include <string>

// The system's text for an error code, as a clause inside a plug-in's own message: without its
// trailing full stop and line break.
inline std::string SystemErrorText(DWORD code) {
    char text[512] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, sizeof text, nullptr);
    std::string reason(text, length);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' ||
                               reason.back() == '\r' || reason.back() == '\n'))
        reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(code) : reason;
}
