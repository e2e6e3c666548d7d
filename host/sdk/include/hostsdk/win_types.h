#pragma once

// The Windows base types the SDK's signatures use. The native build of the portable parts
// defines the few it needs with the same sizes as on Windows x64.
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdint>
typedef int BOOL;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint16_t USHORT;
typedef uint8_t BYTE;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#endif
