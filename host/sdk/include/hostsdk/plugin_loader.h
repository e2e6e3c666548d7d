#pragma once

#include "hostsdk/class_desc.h"

// The four exports of a plug-in library.
typedef const char* (*LibDescriptionFn)();
typedef int (*LibNumberClassesFn)();
typedef ClassDesc* (*LibClassDescFn)(int);
typedef ULONG (*LibVersionFn)();

// A library's export of that name as the function type it has, or null. GetProcAddress gives a
// generic function pointer; going through void (*)() says the cast is meant.
template <class Fn>
Fn PluginExport(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The host interface levels a plug-in may declare in bits 8 to 15 of its LibVersion.
HOSTSDK_API bool IsKnownInterfaceNumber(int interfaceNumber);

inline int LibVersionRelease(ULONG v) {
    return static_cast<int>(v >> 16);
}
inline int LibVersionInterface(ULONG v) {
    return static_cast<int>((v >> 8) & 0xFF);
}
inline int LibVersionRevision(ULONG v) {
    return static_cast<int>(v & 0xFF);
}

// One plug-in library met by a folder scan.
struct PluginLibrary : public MaxHeapOperators {
    CStr file;  // file name, without the folder
    CStr path;  // full path
    BOOL loaded = FALSE;
    CStr refusal;       // why it was not loaded
    CStr description;   // LibDescription
    ULONG version = 0;  // LibVersion
    Tab<ClassDesc*> classes;
    HMODULE module = nullptr;
};

// Loads every plug-in library (*.dlo, *.dlm, *.dlu) of a folder, in name order, and registers
// its classes. A library without the four exports, with an unknown interface number or with a
// malformed class is refused (the reason is kept) and the scan goes on.
class HOSTSDK_API PluginFolder {
public:
    ~PluginFolder();
    // False when the folder cannot be read; the reason is then in error.
    bool Scan(const char* folder);
    int Count() const { return libraries.Count(); }
    PluginLibrary& Library(int i) { return *libraries[i]; }
    const char* Error() const { return error.data(); }

private:
    Tab<PluginLibrary*> libraries;
    CStr error;
};

// Loads every plug-in library of a folder for the rest of the process: the folder it returns
// is never released, as objects made from its classes may live until exit. Null when the
// folder cannot be read, with the reason in error.
HOSTSDK_API PluginFolder* LoadPluginFolder(const char* folder, CStr& error);
