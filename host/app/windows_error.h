#pragma once

#include <windows.h>

#include <string>

// What Windows says a system error code means, as one line without its closing full stop.
std::string WindowsErrorText(DWORD code);
