/*
 * Replays a script of host commands and stops at the first line that fails. RunScript reads and
 * splits the whole file before it loads plug-ins, then RunScriptLines connects a record of
 * unexpected windows and RunLines takes the lines in order: split into words, look up the verb,
 * call it, check the windows it raised. One responder, shared by the whole process, links the
 * steps: answer lines queue replies in it, and the line that raises a window has to use them up.
 * The functions in namespace script are helpers that verbs call to parse words and look up classes
 * and nodes, and they report failure through an error string.
 */
#include "host/app/script_runner.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "host/app/path_checks.h"
#include "host/app/plugins_command.h"
#include "host/automation/plugins.h"
#include "hostsdk/class_directory.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/mesh.h"
#include "hostsdk/plugin_loader.h"

void VerbTable::Add(const std::string& name, const std::string& usage, ScriptVerb run) {
    // A name added twice keeps the later usage and function, so the order in which areas add their
    // verbs decides who wins a clash.
    verbs[name] = VerbInfo{usage, std::move(run)};
}

const VerbInfo* VerbTable::Find(const std::string& name) const {
    const auto found = verbs.find(name);
    // The pointer leads into the map itself. Adding further verbs does not move it, because
    // std::map keeps its entries in place.
    return found == verbs.end() ? nullptr : &found->second;
}

bool SplitScriptLine(const std::string& line, const std::string& scriptDir,
                     std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        // Three outcomes: 0 when no "${" starts here (a real closing brace lies after at, so it
        // cannot be 0), npos when the brace is not closed and the $ is then an ordinary letter,
        // otherwise the place of the brace. In a${X}b, at is 1 and close is 4, so the name is the
        // one letter at 3. The test comes before the one for quotes, so variables are replaced
        // inside quotes too.
        const size_t close = c == '$' && line.compare(at, 2, "${") == 0 ? line.find('}', at) : 0;
        if (close != 0 && close != std::string::npos) {
            const std::string name = line.substr(at + 2, close - at - 2);
            const char* value =
                name == "SCRIPT_DIR" ? scriptDir.c_str() : std::getenv(name.c_str());
            if (!value) {
                error =
                    name.empty() ? "${} names no variable" : "the variable " + name + " is not set";
                return false;
            }
            // Taken as it is: what the value holds never splits or ends the word.
            word += value;
            // Set even for an empty value, which then gives an empty word instead of dropping out
            // of the argument list.
            inWord = true;
            at = close;
        } else if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            // Marking the word as begun here makes "" an empty word. A quote does not split a word
            // either: ab"c d"e is the single word abc de.
            quoted = inWord = true;
        } else if (c == '#' && !inWord) {
            // Reached between words only, so Box#1 stays whole while a # after a blank ends the
            // line.
            break;
        } else if (c == ' ' || c == '\t') {
            // After the first blank of a run inWord is false, so the others add no empty words.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        error = "a quote is not closed";
        return false;
    }
    if (inWord) words.push_back(word);
    return true;
}

bool ReadScriptFile(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // Read in pieces, never past the limit, so that an endless input ends the read at once.
    char piece[65536];
    // The last, short read sets the stream's fail state and ends the loop, yet gcount still gives
    // the bytes it delivered, so they are handled before the loop tests again.
    while (file) {
        file.read(piece, sizeof piece);
        const size_t n = static_cast<size_t>(file.gcount());
        // Tested before the piece is added, so text does not grow past the limit. A file of
        // exactly kLongestScript bytes is accepted.
        if (text.size() + n > kLongestScript) {
            error = "is longer than a script can be: at most " +
                    std::to_string(kLongestScript >> 20) + " MB (" +
                    std::to_string(kLongestScript) + " bytes)";
            return false;
        }
        text.append(piece, n);
        if (std::memchr(piece, '\0', n)) break;  // refused by its line, read no further
    }
    // Reaching the end of the file also sets the fail bit, so only bad() tells a real read error
    // from a normal end.
    if (file.bad()) {
        error = "cannot be read to its end";
        return false;
    }
    return true;
}

bool SplitScriptText(const std::string& text, std::vector<std::string>& lines, std::string& error) {
    lines.clear();
    static const char kByteOrderMark[] = "\xEF\xBB\xBF";
    size_t at = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of("\r\n", at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        const size_t nul = line.find('\0');
        if (nul != std::string::npos) {
            // This line is not in the list yet, hence the + 1. The column counts bytes from 1,
            // without a byte order mark.
            error = "line " + std::to_string(lines.size() + 1) + ": holds a NUL byte (at column " +
                    std::to_string(nul + 1) + "), which no script holds";
            return false;
        }
        lines.push_back(line);
        if (end == std::string::npos) break;
        // CR LF has to count as one line end, or the reported line numbers would run ahead of an
        // editor's. "a\r\n\r\nb" gives three lines: a, an empty one and b. A line end at the very
        // end of the text adds no empty line.
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return true;
}

namespace {

// The line of the script that runs, which the answers it gives keep.
int runningLine = 0;

bool Echo(ScriptCall& call) {
    for (size_t i = 0; i < call.args.size(); ++i) call.out << (i ? " " : "") << call.args[i];
    call.out << "\n";
    return true;
}

// How to answer the next window, and a picture of it.
bool Answer(ScriptCall& call) {
    // A copy, so that the picture option can be cut off the end and the forms below can be told
    // apart by word count: ok --png a.png shrinks from three words to one.
    std::vector<std::string> a = call.args;
    std::string png;
    if (a.size() >= 2 && a[a.size() - 2] == "--png") {
        png = a.back();
        a.resize(a.size() - 2);
    }
    automation::ModalAnswer answer;
    if (a.size() == 1 && a[0] == "ok") {
        answer = automation::ModalAnswer::Press(IDOK);
    } else if (a.size() == 1 && a[0] == "yes") {
        answer = automation::ModalAnswer::Press(IDYES);
    } else if (a.size() == 1 && a[0] == "no") {
        answer = automation::ModalAnswer::Press(IDNO);
    } else if (a.size() == 1 && a[0] == "cancel") {
        answer = automation::ModalAnswer::Cancel();
    } else if (a.size() == 1 && a[0] == "escape") {
        answer = automation::ModalAnswer::Escape();
    } else if (a.size() == 1 && a[0] == "enter") {
        answer = automation::ModalAnswer::Enter();
    } else if (a.size() == 1 && a[0] == "close") {
        answer = automation::ModalAnswer::CloseBox();
    } else if (a.size() == 3 && a[0] == "click") {
        int x, y;
        if (!script::ToInt(a[1], x, call.error) || !script::ToInt(a[2], y, call.error))
            return false;
        answer = automation::ModalAnswer::Click(x, y);
    } else if (a.size() == 2 && a[0] == "path") {
        // A path the dialog's buffer cannot hold would be dropped without a word.
        const std::string why = DialogPathProblem(a[1]);
        if (!why.empty()) {
            call.error = a[1] + ": " + why;
            return false;
        }
        char full[MAX_PATH];
        // On success the result is the length without the terminator; when the buffer is too small
        // it is the size needed, and 0 means failure. Both bad cases are refused below. The path
        // is made absolute against the current folder at this moment, not when the dialog opens.
        const DWORD n = GetFullPathNameA(a[1].c_str(), sizeof full, full, nullptr);
        if (n == 0 || n >= sizeof full) {
            call.error = a[1] + ": not a path a file dialog can take";
            return false;
        }
        answer = automation::ModalAnswer::TypePath(full);
    } else {
        call.error =
            "answer what? ok, yes, no, cancel, escape, enter, close, path FILE or "
            "click X Y, then --png FILE for a picture";
        return false;
    }
    if (!png.empty()) answer.Picture(png);
    // Keeps the line that queued the answer, so that a failed or unused answer can be reported
    // against it and not against a later step.
    answer.line = runningLine;
    script::Responder().Expect(answer);
    return true;
}

// The verbs every run has, besides those of the areas.
void AddRunnerVerbs(VerbTable& verbs) {
    verbs.Add("echo", "echo WORDS...", Echo);
    verbs.Add("answer",
              "answer ok|yes|no|cancel|escape|enter|close|path FILE|click X Y [--png FILE]",
              Answer);
}

VerbTable& Verbs() {
    // Built on the first call and not freed, so the entries that Find returns last as long as the
    // process.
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

// A line that ran, checked against the windows it raised: every window it met was expected,
// and every answer queued for it was used. An answer that failed is the fault of its own line,
// which number becomes.
bool CheckWindows(const std::vector<automation::ModalRecord>& unexpected, size_t before,
                  bool answerLine, int& number, std::string& error) {
    // Records from index before onwards belong to the line just run. The first of them is the one
    // reported, even if the line raised several.
    if (unexpected.size() > before) {
        const automation::ModalRecord& r = unexpected[before];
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
    // An answer line is exempt because its own answer is still waiting, which lets several be
    // queued in a row. Any other verb has to use them all up, so even an echo between an answer
    // and its step fails.
    if (!answerLine && !script::Responder().AllAnswered()) {
        script::Responder().ClearScript();
        error = "no window came up for the queued answer";
        return false;
    }
    return true;
}

}  // namespace

namespace {

int RunLines(const std::vector<std::string>& lines, const std::string& scriptDir,
             std::vector<automation::ModalRecord>& unexpected, std::ostream& out) {
    std::string error;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t number = i + 1;
        std::vector<std::string> words;
        if (!SplitScriptLine(lines[i], scriptDir, words, error)) {
            out << "line " << number << ": " << error << std::endl;
            return 1;
        }
        // Blank and comment lines skip the window check as well, so a queued answer carries over
        // them to the next verb.
        if (words.empty()) continue;
        // Shown before the step runs, so that a step that never ends is seen.
        out << number << "> " << lines[i] << std::endl;
        const VerbInfo* verb = Verbs().Find(words[0]);
        if (!verb) {
            out << "line " << number << ": no verb \"" << words[0] << "\"" << std::endl;
            return 1;
        }
        std::ostringstream printed;
        // The verb prints into a buffer, so its output reaches out after it returns and before the
        // reason for a failure.
        ScriptCall call{
            std::vector<std::string>(words.begin() + 1, words.end()), printed, {}, verb->usage};
        // Has to be taken before the verb runs; CheckWindows treats whatever lies beyond this
        // count as raised by this line.
        const size_t before = unexpected.size();
        runningLine = number;
        bool ok = verb->run(call);
        int failed = number;
        // CheckWindows stands left of && so that it runs even when the verb failed. A window
        // problem then replaces the verb's own reason and may move failed to an earlier line.
        ok = CheckWindows(unexpected, before, words[0] == "answer", failed, call.error) && ok;
        out << printed.str();
        if (!ok) out << "line " << failed << ": " << call.error << "\n";
        out.flush();
        if (!ok) return 1;
    }
    // Needed because answer lines are exempt from the check above: a script whose last verb is
    // answer would otherwise end as a success. The line number is printed before the responder is
    // cleared, since left points to an answer it holds.
    if (const automation::ModalAnswer* left = script::Responder().NextAnswer()) {
        out << "line " << left->line << ": no window came up for this answer\n";
        script::Responder().ClearScript();
        return 1;
    }
    return 0;
}

}  // namespace

int RunScriptLines(const std::vector<std::string>& lines, const std::string& scriptDir,
                   std::ostream& out) {
    std::vector<automation::ModalRecord> unexpected;
    // The callback refers to a local vector, so it has to be detached before this function
    // returns.
    script::Responder().OnUnexpected(
        [&unexpected](const automation::ModalRecord& r) { unexpected.push_back(r); });
    const int status = RunLines(lines, scriptDir, unexpected, out);
    // The record of this run ends with it.
    script::Responder().OnUnexpected(nullptr);
    return status;
}

int RunScript(const std::string& path, std::ostream& out) {
    std::string text, error;
    std::vector<std::string> lines;
    // Both steps come before the plug-ins load, so an unusable script ends with 2 and no plug-in
    // started.
    if (!ReadScriptFile(path, text, error) || !SplitScriptText(text, lines, error)) {
        out << path << ": " << error << std::endl;
        return 2;
    }
    // The lines are copies, so the text, up to 4 MB, need not stay in memory during the run.
    text = std::string();
    if (!LoadHostPlugins(out, error)) {
        out << error << "\n";
        return 2;
    }
    out.flush();
    const size_t slash = path.find_last_of("\\/");
    return RunScriptLines(lines, slash == std::string::npos ? "." : path.substr(0, slash), out);
}

namespace script {

automation::ModalResponder& Responder() {
    // Deliberately left undeleted, so it is still there for code that runs while the process shuts
    // down.
    static automation::ModalResponder* responder = new automation::ModalResponder;
    return *responder;
}

bool Usage(ScriptCall& call) {
    call.error = "usage: " + call.usage;
    return false;
}

ClassDesc* FindClass(const std::string& name, bool modifier) {
    ClassDirectory& classes = ClassDirectory::Get();
    for (int i = 0; i < classes.Count(); ++i) {
        ClassDesc* cd = classes.GetClass(i);
        // Skips a class whose kind differs from the one asked for, so a modifier and an object may
        // share a name. Among classes of one kind, the first match in directory order is returned.
        if ((cd->SuperClassID() == OSM_CLASS_ID) != modifier) continue;
        const char* internal = cd->InternalName();
        if (name == (cd->ClassName() ? cd->ClassName() : "") || (internal && name == internal))
            return cd;
    }
    return nullptr;
}

INode* FindNode(const std::string& name, std::string& error) {
    INode* node = GetCOREInterface()->GetINodeByName(name.c_str());
    if (!node) error = "no node \"" + name + "\" in the scene";
    return node;
}

bool ToFloat(const std::string& word, float& value, std::string& error) {
    char* end = nullptr;
    errno = 0;
    // strtod would skip leading blanks, so such a word is not passed to it; end then stays null
    // and the word counts as not parsed.
    const double v = word.empty() || std::isspace(static_cast<unsigned char>(word[0]))
                         ? 0.0
                         : std::strtod(word.c_str(), &end);
    const bool parsed = end && end != word.c_str() && *end == '\0';
    // strtod sets ERANGE both for results too large and for those too near 0; the size of what it
    // returned tells them apart.
    const bool overflow = errno == ERANGE && std::fabs(v) > 1;
    const bool underflow = errno == ERANGE && !overflow;
    // Decimal notation only: what a person types into a field, and what every field reads.
    const bool decimal = word.find_first_not_of("0123456789+-.eE") == std::string::npos;
    // strtod also accepts inf, nan and hexadecimal. The first two get this message, while 0x10 is
    // finite and is refused below as no number.
    if (parsed && !decimal && !std::isfinite(v)) {
        error = "\"" + word + "\" is not a finite number";
    } else if (!parsed || !decimal) {
        error = "\"" + word + "\" is not a number";
    } else if (overflow || std::fabs(v) > std::numeric_limits<float>::max()) {
        error = "\"" + word + "\" is too large: a number here is at most 3.4e38 either side of 0";
    } else if (underflow || (v != 0 && std::fabs(v) < std::numeric_limits<float>::min())) {
        error =
            "\"" + word + "\" is too close to 0: a number here is 0 or at least 1.2e-38 from it";
    } else {
        // Reached only by numbers within a float's normal range. 1e39 and 1e-40 both fit a double
        // and are stopped by the float limits above, not by ERANGE.
        value = static_cast<float>(v);
        return true;
    }
    return false;
}

bool ToInt(const std::string& word, int& value, std::string& error) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(word.c_str(), &end, 10);
    // The empty word needs its own test, because strtol leaves end at the terminator there, as it
    // does after a good number. Trailing letters, as in 12px, are caught by *end.
    if (word.empty() || *end || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
        error = "\"" + word + "\" is not a whole number";
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

bool ToChannel(const std::string& word, int& channel, std::string& error) {
    // channel is written before its range is checked, so after a false return it may hold the
    // refused number.
    if (!ToInt(word, channel, error)) return false;
    if (channel >= 0 && channel < MAX_MESHMAPS) return true;
    error = "\"" + word + "\" is not a map channel (0, the vertex colour, to " +
            std::to_string(MAX_MESHMAPS - 1) + ")";
    return false;
}

}  // namespace script
