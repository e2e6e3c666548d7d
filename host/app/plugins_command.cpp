/*
 * Loads a folder of plug-ins through LoadPluginFolder and reports what came of each library.
 * RunPluginsCommand checks a folder the user named and prints all its libraries and classes, while
 * LoadHostPlugins takes the host's own folder and mentions only refusals. In both, a refused
 * library is reported and passed over; only a folder that gives no PluginFolder counts as failure.
 */
#include "host/app/plugins_command.h"

#include <cstdio>

#include "host/app/path_checks.h"
#include "host/automation/plugins.h"
#include "hostsdk/plugin_loader.h"

namespace {

// Passing a null pointer to printf for %s is undefined, so missing names are printed as empty
// text.
const char* OrEmpty(const char* s) {
    return s ? s : "";
}

void PrintClass(ClassDesc* cd) {
    const Class_ID id = cd->ClassID();
    std::printf(
        "  class \"%s\" superclass 0x%lX class_id (0x%08lx, 0x%08lx) internal \"%s\" "
        "category \"%s\" public %d\n",
        OrEmpty(cd->ClassName()), static_cast<unsigned long>(cd->SuperClassID()),
        static_cast<unsigned long>(id.PartA()), static_cast<unsigned long>(id.PartB()),
        OrEmpty(cd->InternalName()), OrEmpty(cd->Category()), cd->IsPublic());
}

}  // namespace

// The status is 0 even if libraries were refused, so a caller has to read the output to learn of
// them.
int RunPluginsCommand(const std::string& folder) {
    const std::string usage = InputFolderProblem(folder);
    if (!usage.empty()) {
        std::fprintf(stderr, "host plugins: --dir %s: %s\n", folder.c_str(), usage.c_str());
        return 2;
    }
    CStr error;
    PluginFolder* plugins = LoadPluginFolder(folder.c_str(), error);
    if (!plugins) {
        std::fprintf(stderr, "%s\n", error.data());
        return 1;
    }
    std::printf("plug-in folder %s: %d libraries\n", folder.c_str(), plugins->Count());
    for (int i = 0; i < plugins->Count(); ++i) {
        PluginLibrary& lib = plugins->Library(i);
        // A refused library gets its reason alone; the version and class list are printed only for
        // loaded ones.
        if (!lib.loaded) {
            std::printf("%s: refused: %s\n", lib.file.data(), lib.refusal.data());
            continue;
        }
        std::printf("%s: \"%s\" version 0x%08lX (release %d, interface %d, revision %d)\n",
                    lib.file.data(), lib.description.data(),
                    static_cast<unsigned long>(lib.version), LibVersionRelease(lib.version),
                    LibVersionInterface(lib.version), LibVersionRevision(lib.version));
        for (int c = 0; c < lib.classes.Count(); ++c) PrintClass(lib.classes[c]);
    }
    return 0;
}

// error is written only on failure, and out stays untouched when every library loads.
bool LoadHostPlugins(std::ostream& out, std::string& error) {
    CStr why;
    PluginFolder* plugins = LoadPluginFolder(automation::PluginDir().c_str(), why);
    if (!plugins) {
        error = why.data();
        return false;
    }
    for (int i = 0; i < plugins->Count(); ++i) {
        const PluginLibrary& lib = plugins->Library(i);
        if (!lib.loaded) out << lib.file.data() << ": refused: " << lib.refusal.data() << "\n";
    }
    return true;
}
