#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/testkit/modal_responder.h"
#include "hostsdk/inode.h"

// Host scripts: the steps a person takes in the host, one command a line, replayed. A verb is a
// user's action or a question the user would ask the host (what a rollout shows, what a click
// hit); it works through the window system and the SDK's interfaces, never a plug-in's classes.

// One call of a verb: its words, where it prints, and why it failed.
struct ScriptCall {
    std::vector<std::string> args;  // the words after the verb
    std::ostream& out;              // what the verb prints, shown under its line
    std::string error;              // a failing verb says why here
};

// True when the verb did what it says; false with call.error set otherwise.
using ScriptVerb = std::function<bool(ScriptCall&)>;

struct VerbInfo {
    std::string usage;  // the verb's words, as the help lists them
    ScriptVerb run;
};

class VerbTable {
public:
    void Add(const std::string& name, const std::string& usage, ScriptVerb run);
    const VerbInfo* Find(const std::string& name) const;
    const std::map<std::string, VerbInfo>& All() const { return verbs; }

private:
    std::map<std::string, VerbInfo> verbs;
};

// The verbs of each area; the runner adds them all.
void AddSceneVerbs(VerbTable& verbs);  // import, create, modifiers, select, parameters, export
// save-scene, load-scene, reset, scene
void AddSceneFileVerbs(VerbTable& verbs);
void AddViewVerbs(VerbTable& verbs);   // views: creation by the mouse, picks, snap, pictures
void AddRolloutVerbs(VerbTable& verbs);  // the Modify panel, its controls, pick mode, pictures
void AddPluginVerbs(VerbTable& verbs);   // more plug-in folders

// The words of a script line: blanks separate them, double quotes keep blanks inside one, and
// a # outside quotes starts a comment. False when a quote is not closed.
bool SplitScriptLine(const std::string& line, std::vector<std::string>& words);

// The line with each ${NAME} replaced by that environment variable; ${SCRIPT_DIR} is the
// script's own folder. False, naming the variable, when one is not set.
bool ExpandScriptLine(const std::string& line, const std::string& scriptDir, std::string& out,
                      std::string& error);

// Runs a script: every line is echoed with its number ("3> select Box001") and what it
// printed; the first failing line stops the run with "line 3: reason". Returns the exit
// status: 0 when every line ran, 1 when one failed, 2 when the script cannot be read.
int RunScript(const std::string& path, std::ostream& out);

// What the verbs of one run share.
namespace script {

// The responder that answers the modal windows raised by the run's verbs. Answers are queued
// by the `answer` verb before the step that raises the window; a modal nobody answered fails
// the line that raised it.
testkit::ModalResponder& Responder();

// The scene node of that name, or null with error set.
INode* FindNode(const std::string& name, std::string& error);

// A number word, or false with error naming what it should have been.
bool ToFloat(const std::string& word, float& value, std::string& error);
bool ToInt(const std::string& word, int& value, std::string& error);

}  // namespace script
