/*
 * Finds the plug-in folder beside the running executable and loads it on first use; when the
 * folder or one of its libraries does not load, the reason goes to standard error and the process
 * exits with code 3.
 */
#include "host/automation/plugins.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace automation {

std::string ExecutableDir() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir = path;
    const size_t slash = dir.find_last_of("\\/");
    // The separator is dropped, so C:\host\run.exe gives C:\host.
    return slash == std::string::npos ? "." : dir.substr(0, slash);
}

std::string PluginDir() {
    return ExecutableDir() + "\\plugins";
}

PluginFolder& ProjectPlugins() {
    // Never deleted, so the reference stays valid until the process ends.
    static PluginFolder* folder = [] {
        CStr error;
        PluginFolder* f = LoadPluginFolder(PluginDir().c_str(), error);
        if (!f) {
            std::fprintf(stderr, "%s\n", error.data());
            std::exit(3);
        }
        for (int i = 0; i < f->Count(); ++i) {
            if (!f->Library(i).loaded) {
                std::fprintf(stderr, "%s: %s\n", f->Library(i).file.data(),
                             f->Library(i).refusal.data());
                std::exit(3);
            }
        }
        return f;
    }();
    return *folder;
}

}  // namespace automation
