/*
 * Loads the plug-in libraries of a folder and registers their classes. Scan collects the matching
 * file names, sorts them and passes each to Load, which checks the library's exports and interface
 * number before asking for its classes. A library that fails is kept in the list with the reason
 * in its refusal, so one bad plug-in does not stop the others; only a folder that cannot be read
 * makes the scan fail.
 */
#include "hostsdk/plugin_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostsdk/class_directory.h"

namespace {

// Only the part from the last dot counts, in either case: "Tool.DLM" passes, "tool.dlm.bak" does
// not.
bool HasPluginExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return char(tolower(c)); });
    return ext == ".dlo" || ext == ".dlm" || ext == ".dlu";
}

// The system's text for a code, with a file's name in place of its inserts ("%1").
std::string SystemMessage(DWORD code, const std::string& file = "") {
    char text[512] = "";
    // As many inserts as a message can name (%1 to %99), each the file.
    std::vector<DWORD_PTR> inserts(99, reinterpret_cast<DWORD_PTR>(file.c_str()));
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, code, 0,
                       text, sizeof text, reinterpret_cast<va_list*>(inserts.data()));
    // The closing full stop and line break go, because the text is put at the end of the host's
    // own message.
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.'))
        text[--n] = 0;
    if (n == 0)
        std::snprintf(text, sizeof text, "system error %lu", static_cast<unsigned long>(code));
    return text;
}

// Why a file that LoadLibrary refused cannot be a plug-in, read from its headers in a user's
// words; empty when its headers are those of a 64-bit Windows DLL.
std::string WhyNotA64BitDll(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // An empty answer makes the caller fall back on the system's own message.
    if (f == INVALID_HANDLE_VALUE) return "";
    IMAGE_DOS_HEADER dos = {};
    IMAGE_FILE_HEADER pe = {};
    DWORD signature = 0, got = 0;
    // The DOS header holds in e_lfanew the file offset of the PE signature. Each read must also
    // deliver its full size, since ReadFile succeeds with fewer bytes at the end of a short file.
    bool headers = ReadFile(f, &dos, sizeof dos, &got, nullptr) && got == sizeof dos &&
                   dos.e_magic == IMAGE_DOS_SIGNATURE && dos.e_lfanew > 0;
    if (headers)
        headers =
            SetFilePointer(f, dos.e_lfanew, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
            ReadFile(f, &signature, sizeof signature, &got, nullptr) && got == sizeof signature &&
            signature == IMAGE_NT_SIGNATURE && ReadFile(f, &pe, sizeof pe, &got, nullptr) &&
            got == sizeof pe;
    CloseHandle(f);
    if (!headers) return "it is not a Windows DLL (it has no Windows program headers)";
    if (pe.Machine == IMAGE_FILE_MACHINE_I386)
        return "it is a 32-bit Windows DLL; the host loads 64-bit Windows DLLs only";
    if (pe.Machine != IMAGE_FILE_MACHINE_AMD64) {
        char why[128];
        std::snprintf(why, sizeof why,
                      "it is built for another processor (machine 0x%04X), not as a 64-bit "
                      "Windows DLL",
                      pe.Machine);
        return why;
    }
    if (!(pe.Characteristics & IMAGE_FILE_DLL)) return "it is a Windows program, not a DLL";
    return "";
}

// Loads one library and registers its classes; on refusal the library is unloaded again and
// nothing of it stays registered.
void Load(PluginLibrary& lib) {
    HMODULE module = LoadLibraryA(lib.path.data());
    if (!module) {
        // Taken at once, because the file calls in WhyNotA64BitDll can overwrite the thread's last
        // error.
        const DWORD code = GetLastError();
        std::string why = WhyNotA64BitDll(lib.path.data());
        // Headers in order mean the cause lies elsewhere, such as a DLL it depends on that was not
        // found, and the system's text has to explain it.
        if (why.empty()) why = SystemMessage(code, lib.file.data());
        lib.refusal = ("cannot be loaded: " + why).c_str();
        return;
    }
    // Undoes a partly done load. The classes must leave the directory before FreeLibrary, since
    // their descriptors come from the library and may go with it.
    auto refuse = [&](const std::string& why) {
        for (int i = 0; i < lib.classes.Count(); ++i)
            ClassDirectory::Get().RemoveClass(lib.classes[i]);
        lib.classes.Init();
        lib.refusal = why.c_str();
        FreeLibrary(module);
    };

    auto description = PluginExport<LibDescriptionFn>(module, "LibDescription");
    auto count = PluginExport<LibNumberClassesFn>(module, "LibNumberClasses");
    auto classDesc = PluginExport<LibClassDescFn>(module, "LibClassDesc");
    auto version = PluginExport<LibVersionFn>(module, "LibVersion");
    // Missing exports are gathered first, so that one message names them all. Each name brings its
    // leading space, as in "does not export LibVersion".
    std::string missing;
    if (!description) missing += " LibDescription";
    if (!count) missing += " LibNumberClasses";
    if (!classDesc) missing += " LibClassDesc";
    if (!version) missing += " LibVersion";
    if (!missing.empty()) return refuse("does not export" + missing);

    lib.version = version();
    // Checked before the library is asked for its description or classes, so one with an unknown
    // interface number gets no further.
    const int interfaceNumber = LibVersionInterface(lib.version);
    if (!IsKnownInterfaceNumber(interfaceNumber)) {
        char why[160];
        std::snprintf(why, sizeof why,
                      "declares host interface number %d (LibVersion 0x%08lX), which this host "
                      "does not know",
                      interfaceNumber, static_cast<unsigned long>(lib.version));
        return refuse(why);
    }
    const char* text = description();
    // A null description is kept as an empty one.
    lib.description = text ? text : "";

    const int n = count();
    for (int i = 0; i < n; ++i) {
        ClassDesc* cd = classDesc(i);
        if (!cd) return refuse("LibClassDesc(" + std::to_string(i) + ") gives no class descriptor");
        CStr why;
        // A class joins lib.classes only once the directory has taken it, so refuse removes just
        // those: if the third of five is turned down, the first two are taken out again.
        if (!ClassDirectory::Get().AddClass(cd, &why)) return refuse(why.data());
        lib.classes.Append(1, &cd, 2);
    }
    // Set last, so a refused library is never marked as loaded.
    lib.module = module;
    lib.loaded = TRUE;
}

}  // namespace

bool IsKnownInterfaceNumber(int interfaceNumber) {
    // The interface levels of host releases 11000 and 12000.
    return interfaceNumber == 25 || interfaceNumber == 33;
}

PluginFolder::~PluginFolder() {
    // Loaded libraries stay for the life of the process: objects made from their classes may.
    for (int i = 0; i < libraries.Count(); ++i) delete libraries[i];
}

// True means the folder was read, not that a library loaded; callers must look at each library's
// own state.
bool PluginFolder::Scan(const char* folder) {
    const std::string dir = folder ? folder : "";
    // Asked first so that a path naming a plain file gets its own message.
    const DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error =
            ("cannot read plug-in folder " + dir + ": " + SystemMessage(GetLastError())).c_str();
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = ("cannot read plug-in folder " + dir + ": it is not a folder").c_str();
        return false;
    }

    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        error =
            ("cannot read plug-in folder " + dir + ": " + SystemMessage(GetLastError())).c_str();
        return false;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            HasPluginExtension(found.cFileName))
            names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    // FindNextFile promises no order; sorting makes libraries load in the same order each time.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        PluginLibrary* lib = new PluginLibrary;
        lib->file = name.c_str();
        lib->path = (dir + "\\" + name).c_str();
        Load(*lib);
        // The folder owns the record from here on, and its destructor deletes it.
        libraries.Append(1, &lib, 4);
    }
    return true;
}

// On success the caller owns the folder and error is left alone; on failure the result is null and
// error says why.
PluginFolder* LoadPluginFolder(const char* folder, CStr& error) {
    auto* plugins = new PluginFolder;
    if (plugins->Scan(folder)) return plugins;
    // Copied out before the folder that holds it is deleted.
    error = plugins->Error();
    delete plugins;
    return nullptr;
}
