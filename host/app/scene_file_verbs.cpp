/*
 * Registers the script verbs that save, load, reset and print the whole scene. Each verb checks
 * its argument count first, then its path if it takes one, and only then touches the scene. A verb
 * reports failure by filling call.error and returning false; what it has to say on success goes to
 * call.out.
 */
#include "host/app/path_checks.h"
#include "host/app/scene_print.h"
#include "host/app/script_runner.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/scene_file.h"

// Verbs of the host's File menu and what the user reads of the scene: save it, open a saved
// one in its place, start again from an empty one, and print the scene as it stands.

namespace {

// Returns false so that a verb can set the error and leave in one statement.
bool Usage(ScriptCall& call, const char* usage) {
    call.error = std::string("usage: ") + usage;
    return false;
}

}  // namespace

void AddSceneFileVerbs(VerbTable& verbs) {
    verbs.Add("save-scene", "save-scene FILE.tvscene", [](ScriptCall& call) {
        if (call.args.size() != 1) return Usage(call, "save-scene FILE.tvscene");
        // The path check fills call.error itself, so a refused path ends the verb before SaveScene
        // is called.
        if (!CheckOutputPath(call.args[0], call.error)) return false;
        SceneFileReport report;
        if (!SaveScene(call.args[0].c_str(), report)) {
            call.error = report.error.data();
            return false;
        }
        call.out << "saved " << call.args[0] << ": " << report.nodes << " nodes, " << report.objects
                 << " objects\n";
        return true;
    });

    verbs.Add("load-scene", "load-scene FILE.tvscene: in place of the scene", [](ScriptCall& call) {
        if (call.args.size() != 1) return Usage(call, "load-scene FILE.tvscene");
        if (!CheckInputPath(call.args[0], call.error)) return false;
        SceneFileReport report;
        if (!LoadScene(call.args[0].c_str(), report)) {
            call.error = report.error.data();
            return false;
        }
        // The loader's notes come ahead of the summary line, and only when the load succeeded; on
        // failure the report's error is passed on instead.
        call.out << report.notes.data() << "loaded " << call.args[0] << ": " << report.nodes
                 << " nodes, " << report.objects << " objects\n";
        return true;
    });

    verbs.Add("reset", "reset: an empty scene", [](ScriptCall& call) {
        if (!call.args.empty()) return Usage(call, "reset");
        ResetScene();
        return true;
    });

    verbs.Add("scene", "scene: every node, its object, modifiers and parameters",
              [](ScriptCall& call) {
                  if (!call.args.empty()) return Usage(call, "scene");
                  PrintScene(call.out);
                  return true;
              });
}
