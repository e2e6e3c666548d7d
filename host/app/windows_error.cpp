/*
 * Looks up the system's message for an error code and trims its ending.
 */
#include "host/app/windows_error.h"

std::string WindowsErrorText(DWORD code) {
    // Starts empty so that a failed lookup leads to the numeric fallback.
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
    return s.empty() ? "system error " + std::to_string(code) : s;
}
