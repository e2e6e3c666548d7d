#pragma once

// Symbols of hostsdk.dll. The native (non-Windows) build compiles the portable parts in place.
#if defined(_WIN32)
#if defined(HOSTSDK_BUILD)
#define HOSTSDK_API __declspec(dllexport)
#else
#define HOSTSDK_API __declspec(dllimport)
#endif
#else
#define HOSTSDK_API
#endif
