#include "host/app/path_checks.h"
#include "host/app/script_runner.h"
#include "hostsdk/plugin_loader.h"

// Verbs of the host's plug-in manager: load the plug-ins of another folder as well, as a user
// adds a folder of plug-ins to those the host found at its start.

namespace {

// Loads the plug-in libraries of a folder too.
bool LoadFolder(ScriptCall& call) {
    if (call.args.size() != 1) return script::Usage(call);
    const std::string why = InputFolderProblem(call.args[0]);
    if (!why.empty()) {
        call.error = call.args[0] + ": " + why;
        return false;
    }
    CStr error;
    PluginFolder* folder = LoadPluginFolder(call.args[0].c_str(), error);
    if (!folder) {
        call.error = error.data();
        return false;
    }
    for (int i = 0; i < folder->Count(); ++i) {
        const PluginLibrary& lib = folder->Library(i);
        if (lib.loaded)
            call.out << "loaded " << lib.file.data() << "\n";
        else
            call.out << lib.file.data() << ": refused: " << lib.refusal.data() << "\n";
    }
    return true;
}

}  // namespace

void AddPluginVerbs(VerbTable& verbs) {
    verbs.Add("plugins", "plugins FOLDER", LoadFolder);
}
