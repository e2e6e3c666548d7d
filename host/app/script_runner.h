#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/automation/modal_responder.h"
#include "hostsdk/class_desc.h"
#include "hostsdk/inode.h"

// Host scripts: the steps a person takes in the host, one command a line, replayed. A verb is a
// user's action or a question the user would ask the host (what a rollout shows, what a click
// hit); it works through the window system and the SDK's interfaces, never a plug-in's classes.

// One call of a verb: its words, where it prints, and why it failed.
struct ScriptCall {
    std::vector<std::string> args;  // the words after the verb
    std::ostream& out;              // what the verb prints, shown under its line
    std::string error;              // a failing verb says why here
    std::string usage;              // the verb's words, as it was added to the table
};

// True when the verb did what it says; false with call.error set otherwise.
using ScriptVerb = std::function<bool(ScriptCall&)>;

struct VerbInfo {
    std::string usage;  // the verb's words, as the help lists them and a call is told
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
void AddViewVerbs(VerbTable& verbs);     // views: creation by the mouse, picks, snap, pictures
void AddRolloutVerbs(VerbTable& verbs);  // the Modify panel, its controls, pick mode, pictures
void AddPluginVerbs(VerbTable& verbs);   // more plug-in folders

// The words of a script line: blanks separate them, double quotes keep blanks inside one, a #
// outside quotes and words starts a comment, and ${NAME} stands for that environment variable
// (${SCRIPT_DIR} for the script's own folder). A variable's value is a part of the word it
// stands in, whatever it holds: blanks, quotes and # in it are letters of that word. False with
// error set when a quote is not closed or a variable is not set.
bool SplitScriptLine(const std::string& line, const std::string& scriptDir,
                     std::vector<std::string>& words, std::string& error);

// The most bytes a script file may hold: far more than any script a person writes, little
// enough that an endless input is refused at once.
constexpr size_t kLongestScript = size_t(4) << 20;

// The text of a script file, read up to kLongestScript bytes; false with error saying why it
// cannot be used. Reading stops at the first NUL byte, which no script holds.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error);

// The lines of a script's text: a leading UTF-8 byte order mark is skipped, and CR, LF and CR LF
// each end a line. False with error naming the line when one holds a NUL byte.
bool SplitScriptText(const std::string& text, std::vector<std::string>& lines, std::string& error);

// Runs lines of a script in the host as it is (its plug-ins loaded): every line is echoed with
// its number ("3> select Box001") and what it printed, and out is flushed as each step starts
// and ends, so that what came before a crash is kept; the first failing line stops the run with
// "line 3: reason". Returns 0 when every line ran, 1 when one failed.
int RunScriptLines(const std::vector<std::string>& lines, const std::string& scriptDir,
                   std::ostream& out);

// Runs a script file after loading the plug-ins beside host.exe. Returns the exit status: 0
// when every line ran, 1 when one failed, 2 when the script cannot be read or used (too long,
// a NUL byte) and nothing ran.
int RunScript(const std::string& path, std::ostream& out);

// A left click of the mouse on a control of the open rollouts, by its id: "click ID".
bool ClickRolloutControl(ScriptCall& call);

// What the verbs of one run share.
namespace script {

// The responder that answers the modal windows raised by the run's verbs. Answers are queued
// by the `answer` verb before the step that raises the window; a modal nobody answered fails
// the line that raised it.
automation::ModalResponder& Responder();

// Fails a call whose words do not fit its verb, saying the verb's words: "usage: ...".
bool Usage(ScriptCall& call);

// The registered class a user names by its class name or internal name, among the modifiers
// or the others (objects); null when there is none.
ClassDesc* FindClass(const std::string& name, bool modifier);

// The scene node of that name, or null with error set.
INode* FindNode(const std::string& name, std::string& error);

// A number word, or false with error saying what is wrong with it. A number is written in
// decimal and is finite, within the range of a float and, unless 0, no nearer to 0 than a float
// holds at its full precision.
bool ToFloat(const std::string& word, float& value, std::string& error);
bool ToInt(const std::string& word, int& value, std::string& error);
// A map channel word: 0 (the vertex colour) to 99.
bool ToChannel(const std::string& word, int& channel, std::string& error);

}  // namespace script
