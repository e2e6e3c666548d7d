#include "host/app/script_runner.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/app/path_checks.h"
#include "host/testkit/plugins.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/plugin_loader.h"

void VerbTable::Add(const std::string& name, const std::string& usage, ScriptVerb run) {
    verbs[name] = VerbInfo{usage, std::move(run)};
}

const VerbInfo* VerbTable::Find(const std::string& name) const {
    const auto found = verbs.find(name);
    return found == verbs.end() ? nullptr : &found->second;
}

bool SplitScriptLine(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == '#' && !inWord) {
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return false;
    if (inWord) words.push_back(word);
    return true;
}

bool ExpandScriptLine(const std::string& line, const std::string& scriptDir, std::string& out,
                      std::string& error) {
    out.clear();
    for (size_t at = 0; at < line.size();) {
        const size_t open = line.find("${", at);
        const size_t close = open == std::string::npos ? open : line.find('}', open);
        if (close == std::string::npos) {
            out += line.substr(at);
            break;
        }
        out += line.substr(at, open - at);
        const std::string name = line.substr(open + 2, close - open - 2);
        const char* value = name == "SCRIPT_DIR" ? scriptDir.c_str() : std::getenv(name.c_str());
        if (!value) {
            error = "the variable " + name + " is not set";
            return false;
        }
        out += value;
        at = close + 1;
    }
    return true;
}

namespace {

// The line of the script that runs, which the answers it gives keep.
int runningLine = 0;

// The verbs every run has, besides those of the areas.
void AddRunnerVerbs(VerbTable& verbs) {
    verbs.Add("echo", "echo WORDS...", [](ScriptCall& call) {
        for (size_t i = 0; i < call.args.size(); ++i) call.out << (i ? " " : "") << call.args[i];
        call.out << "\n";
        return true;
    });
    verbs.Add(
        "answer",
        "answer ok|yes|no|cancel|escape|enter|close|path FILE|click X Y [--png FILE]: how "
        "to answer the next window",
        [](ScriptCall& call) {
            std::vector<std::string> a = call.args;
            std::string png;
            if (a.size() >= 2 && a[a.size() - 2] == "--png") {
                png = a.back();
                a.resize(a.size() - 2);
            }
            testkit::ModalAnswer answer;
            if (a.size() == 1 && a[0] == "ok") {
                answer = testkit::ModalAnswer::Press(IDOK);
            } else if (a.size() == 1 && a[0] == "yes") {
                answer = testkit::ModalAnswer::Press(IDYES);
            } else if (a.size() == 1 && a[0] == "no") {
                answer = testkit::ModalAnswer::Press(IDNO);
            } else if (a.size() == 1 && a[0] == "cancel") {
                answer = testkit::ModalAnswer::Cancel();
            } else if (a.size() == 1 && a[0] == "escape") {
                answer = testkit::ModalAnswer::Escape();
            } else if (a.size() == 1 && a[0] == "enter") {
                answer = testkit::ModalAnswer::Enter();
            } else if (a.size() == 1 && a[0] == "close") {
                answer = testkit::ModalAnswer::CloseBox();
            } else if (a.size() == 3 && a[0] == "click") {
                int x, y;
                if (!script::ToInt(a[1], x, call.error) || !script::ToInt(a[2], y, call.error))
                    return false;
                answer = testkit::ModalAnswer::Click(x, y);
            } else if (a.size() == 2 && a[0] == "path") {
                // A path the dialog's buffer cannot hold would be dropped without a word.
                const std::string why = DialogPathProblem(a[1]);
                if (!why.empty()) {
                    call.error = a[1] + ": " + why;
                    return false;
                }
                char full[MAX_PATH];
                const DWORD n = GetFullPathNameA(a[1].c_str(), sizeof full, full, nullptr);
                if (n == 0 || n >= sizeof full) {
                    call.error = a[1] + ": not a path a file dialog can take";
                    return false;
                }
                answer = testkit::ModalAnswer::TypePath(full);
            } else {
                call.error =
                    "answer what? ok, yes, no, cancel, escape, enter, close, path FILE or "
                    "click X Y, then --png FILE for a picture";
                return false;
            }
            if (!png.empty()) answer.Picture(png);
            answer.line = runningLine;
            script::Responder().Expect(answer);
            return true;
        });
}

VerbTable& Verbs() {
    static VerbTable* verbs = [] {
        VerbTable* v = new VerbTable;
        AddRunnerVerbs(*v);
        AddSceneVerbs(*v);
        AddSceneFileVerbs(*v);
        AddViewVerbs(*v);
        AddRolloutVerbs(*v);
        AddPluginVerbs(*v);
        return v;
    }();
    return *verbs;
}

// Loads every library of the plug-in folder beside host.exe; false after saying why.
bool LoadPlugins(std::ostream& out) {
    static PluginFolder plugins;
    const std::string dir = testkit::ExecutableDir() + "\\plugins";
    if (!plugins.Scan(dir.c_str())) {
        out << plugins.Error() << "\n";
        return false;
    }
    for (int i = 0; i < plugins.Count(); ++i)
        if (!plugins.Library(i).loaded)
            out << plugins.Library(i).file.data()
                << ": refused: " << plugins.Library(i).refusal.data() << "\n";
    return true;
}

// A line that ran, checked against the windows it raised: every window it met was expected,
// and every answer queued for it was used. An answer that failed is the fault of its own line,
// which number becomes.
bool CheckWindows(const std::vector<testkit::ModalRecord>& unexpected, size_t before,
                  bool answerLine, int& number, std::string& error) {
    if (unexpected.size() > before) {
        const testkit::ModalRecord& r = unexpected[before];
        const std::string what = "\"" + r.caption + "\"" + (r.text.empty() ? "" : ": " + r.text);
        if (!r.failure.empty() && r.answerLine > 0) {
            error = "answering " + what + " (raised by line " + std::to_string(number) +
                    "): " + r.failure;
            number = r.answerLine;
        } else if (!r.failure.empty())
            error = "answering " + what + ": " + r.failure;
        else if (r.stillOpen)
            error = "a window was still open after its answer and was closed: " + what;
        else
            error = "a window nobody answered came up and was closed: " + what;
        return false;
    }
    if (!answerLine && !script::Responder().AllAnswered()) {
        script::Responder().ClearScript();
        error = "no window came up for the queued answer";
        return false;
    }
    return true;
}

}  // namespace

int RunScript(const std::string& path, std::ostream& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out << path << ": cannot be read: " << std::strerror(errno) << "\n";
        return 2;
    }
    if (!LoadPlugins(out)) return 2;
    std::vector<testkit::ModalRecord> unexpected;
    script::Responder().OnUnexpected(
        [&unexpected](const testkit::ModalRecord& r) { unexpected.push_back(r); });

    const size_t slash = path.find_last_of("\\/");
    const std::string scriptDir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string raw, line, error;
    for (int number = 1; std::getline(file, raw); ++number) {
        std::vector<std::string> words;
        if (!ExpandScriptLine(raw, scriptDir, line, error)) {
            out << "line " << number << ": " << error << "\n";
            return 1;
        }
        if (!SplitScriptLine(line, words)) {
            out << "line " << number << ": a quote is not closed\n";
            return 1;
        }
        if (words.empty()) continue;
        out << number << "> " << line << "\n";
        const VerbInfo* verb = Verbs().Find(words[0]);
        if (!verb) {
            out << "line " << number << ": no verb \"" << words[0] << "\"\n";
            return 1;
        }
        std::ostringstream printed;
        ScriptCall call{std::vector<std::string>(words.begin() + 1, words.end()), printed, {}};
        const size_t before = unexpected.size();
        runningLine = number;
        bool ok = verb->run(call);
        int failed = number;
        ok = CheckWindows(unexpected, before, words[0] == "answer", failed, call.error) && ok;
        out << printed.str();
        if (!ok) {
            out << "line " << failed << ": " << call.error << "\n";
            return 1;
        }
    }
    if (const testkit::ModalAnswer* left = script::Responder().NextAnswer()) {
        out << "line " << left->line << ": no window came up for this answer\n";
        script::Responder().ClearScript();
        return 1;
    }
    return 0;
}

namespace script {

testkit::ModalResponder& Responder() {
    static testkit::ModalResponder* responder = new testkit::ModalResponder;
    return *responder;
}

INode* FindNode(const std::string& name, std::string& error) {
    INode* node = GetCOREInterface()->GetINodeByName(name.c_str());
    if (!node) error = "no node \"" + name + "\" in the scene";
    return node;
}

bool ToFloat(const std::string& word, float& value, std::string& error) {
    char* end = nullptr;
    errno = 0;
    value = std::strtof(word.c_str(), &end);
    if (word.empty() || *end || errno == ERANGE || value != value) {
        error = "\"" + word + "\" is not a number";
        return false;
    }
    return true;
}

bool ToInt(const std::string& word, int& value, std::string& error) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
        error = "\"" + word + "\" is not a whole number";
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

}  // namespace script
