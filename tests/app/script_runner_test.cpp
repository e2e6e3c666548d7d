/*
 * Checks how a script is read and run, from raw bytes to the effect of its lines. The stages are
 * tested apart: the file is read up to a size limit, its text is cut into lines, a line is cut
 * into words, and number and channel words are converted. The last tests run whole scripts through
 * RunScriptLines and look at the status, the output and when it is flushed. The functions tested
 * for refusals return false and put the reason in an error string, and the tests pin most of those
 * reasons word for word because a script's user reads them.
 */
#include "host/app/script_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <streambuf>

#include "app_support.h"
#include "hostsdk/modify_panel.h"
#include "tests/support/opened_pages.h"
#include "tests/support/settings_folder.h"

namespace {

// How a line is cut into words, with the variables it names.
struct SplitCase {
    const char* line;
    std::vector<std::string> words;
};

class ScriptLineWords : public testing::TestWithParam<SplitCase> {
protected:
    // Set once for the suite and left in the process's environment. Each value holds something
    // that would matter if it were typed in the line itself: two blanks, quotes, or a leading #.
    static void SetUpTestSuite() {
        _putenv_s("TAVRIN_BLANKS", "a  b");
        _putenv_s("TAVRIN_QUOTE", "say \"hi\"");
        _putenv_s("TAVRIN_HASH", "#not a comment");
    }
};

TEST_P(ScriptLineWords, AVariableIsOnePartOfOneWordWhateverItHolds) {
    std::vector<std::string> words;
    std::string error;
    // The script's folder is given a blank and a # on purpose: put in for ${SCRIPT_DIR}, neither
    // may split the word or start a comment.
    ASSERT_TRUE(SplitScriptLine(GetParam().line, "Z:\\my scripts #1", words, error)) << error;
    EXPECT_EQ(words, GetParam().words) << GetParam().line;
}

// Cutting comes before the variables' values count: "x${TAVRIN_QUOTE}y" stays one word although
// its value holds a blank and quotes. A $ without braces, or with a brace never closed, is kept as
// plain text and is no error. A line holding only a comment succeeds with no words.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptLineWords,
    testing::Values(SplitCase{"import ${SCRIPT_DIR}/cylinder.obj model",
                              {"import", "Z:\\my scripts #1/cylinder.obj", "model"}},
                    SplitCase{"echo ${TAVRIN_BLANKS}", {"echo", "a  b"}},
                    SplitCase{"echo x${TAVRIN_QUOTE}y z", {"echo", "xsay \"hi\"y", "z"}},
                    SplitCase{"echo ${TAVRIN_HASH} # a comment", {"echo", "#not a comment"}},
                    SplitCase{"echo \"in ${TAVRIN_BLANKS} quotes\"", {"echo", "in a  b quotes"}},
                    SplitCase{"echo $HOME ${unclosed", {"echo", "$HOME", "${unclosed"}},
                    SplitCase{"  press\t1001  # the pick button", {"press", "1001"}},
                    SplitCase{"# only a comment", {}}));

// Being a plain TEST, this does not use the fixture class of the same name, so it cannot count on
// the variables set there. TAVRIN_NEVER_SET must stay out of the environment for the first check
// to hold.
TEST(ScriptLineWords, AVariableNotSetOrAQuoteLeftOpenFailsTheLine) {
    std::vector<std::string> words;
    std::string error;
    EXPECT_FALSE(SplitScriptLine("import ${TAVRIN_NEVER_SET}/a.obj", ".", words, error));
    EXPECT_EQ(error, "the variable TAVRIN_NEVER_SET is not set");
    EXPECT_FALSE(SplitScriptLine("echo ${}", ".", words, error));
    EXPECT_EQ(error, "${} names no variable");
    EXPECT_FALSE(SplitScriptLine("echo \"open", ".", words, error));
    EXPECT_EQ(error, "a quote is not closed");
}

// How a script's text is cut into lines.
struct TextCase {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
};

class ScriptTextLines : public testing::TestWithParam<TextCase> {};

TEST_P(ScriptTextLines, EndAtCrLfOrCrLfAfterAnyByteOrderMark) {
    std::vector<std::string> lines;
    std::string error;
    ASSERT_TRUE(SplitScriptText(GetParam().text, lines, error)) << error;
    EXPECT_EQ(lines, GetParam().lines) << GetParam().what;
}

// A line end closes a line and does not open another, so "echo a\n" gives one line and empty text
// gives none. CR LF counts as one end: "c\r\nd" gives "c" and "d" with no blank between. Blank
// lines are kept, which keeps line numbers true to the file. The byte order mark is dropped only
// at the very start, and elsewhere stays as text.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScriptTextLines,
    testing::Values(
        TextCase{"line feeds", "echo a\necho b\n", {"echo a", "echo b"}},
        TextCase{"lone carriage returns", "echo a\recho b\r", {"echo a", "echo b"}},
        TextCase{"both", "echo a\r\necho b\r\n", {"echo a", "echo b"}},
        TextCase{"mixed, with blank lines", "a\r\rb\n\nc\r\nd", {"a", "", "b", "", "c", "d"}},
        TextCase{"a byte order mark", "\xEF\xBB\xBFimport a.obj\n", {"import a.obj"}},
        TextCase{"a byte order mark later on", "a\n\xEF\xBB\xBF\n", {"a", "\xEF\xBB\xBF"}},
        TextCase{"nothing", "", {}}));

TEST(ScriptTextLines, ANulByteRefusesTheScriptNamingItsLine) {
    std::vector<std::string> lines;
    std::string error;
    const std::string text("echo ok\r\nimport cylinder.obj\0junk m\n", 36);
    EXPECT_FALSE(SplitScriptText(text, lines, error));
    EXPECT_EQ(error, "line 2: holds a NUL byte (at column 20), which no script holds");
}

TEST(ScriptFile, IsReadUpToItsLimitAndRefusedBeyondIt) {
    ScratchFolder folder("script_file");
    const std::string line = "echo a line of a long script\n";
    std::string text;
    while (text.size() + line.size() <= kLongestScript) text += line;
    // Fills the text to exactly the limit, which the line length alone would miss: at 4194304
    // bytes, 144631 lines of 29 bytes leave 5 over. The limit itself is allowed, so one more byte
    // in the second file is enough to be refused.
    text.append(kLongestScript - text.size(), '#');
    WriteText(folder.File("longest.tvs"), text);
    WriteText(folder.File("too_long.tvs"), text + "\n");
    std::string read, error;
    EXPECT_TRUE(ReadScriptFile(folder.File("longest.tvs"), read, error)) << error;
    EXPECT_EQ(read, text);
    EXPECT_FALSE(ReadScriptFile(folder.File("too_long.tvs"), read, error));
    EXPECT_EQ(error, "is longer than a script can be: at most 4 MB (4194304 bytes)");
}

// Numbers as a user types them.
struct NumberCase {
    const char* word;
    // The part of the message after the quoted word; the test puts the word and its quotes in
    // front.
    const char* error;   // null when the word is a number the verbs take
    float value = 0.0f;  // what a number reads as
};

class NumberWords : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberWords, AreFiniteFloatsOrRefusedSayingWhatIsWrong) {
    // Starts at a value no row expects, so a conversion that reports success without storing its
    // result is caught, even for "0".
    float value = -7;
    std::string error;
    const bool ok = script::ToFloat(GetParam().word, value, error);
    if (!GetParam().error) {
        ASSERT_TRUE(ok) << error;
        // Compared exactly: the word must give the same float the compiler makes of the literal.
        EXPECT_EQ(value, GetParam().value);
    } else {
        EXPECT_FALSE(ok) << GetParam().word << " gave " << value;
        EXPECT_EQ(error, "\"" + std::string(GetParam().word) + "\" " + GetParam().error);
    }
}

constexpr char kNotFinite[] = "is not a finite number";
constexpr char kNotANumber[] = "is not a number";
constexpr char kTooLarge[] = "is too large: a number here is at most 3.4e38 either side of 0";
constexpr char kTooSmall[] = "is too close to 0: a number here is 0 or at least 1.2e-38 from it";

// The size rows take both steps of the range. "1e39" fits a double but no float, while "-1e400"
// fits neither. "1e-38" lies just under the smallest normal float, about 1.18e-38, and is refused
// instead of being kept with fewer digits or turned into 0. "0x10" and " 1" are refused although
// the C library's strtod would take them.
INSTANTIATE_TEST_SUITE_P(
    Words, NumberWords,
    testing::Values(NumberCase{"1.5", nullptr, 1.5f}, NumberCase{"-0.25", nullptr, -0.25f},
                    NumberCase{"0", nullptr, 0.0f}, NumberCase{"1e-37", nullptr, 1e-37f},
                    NumberCase{"3.4e38", nullptr, 3.4e38f}, NumberCase{"inf", kNotFinite},
                    NumberCase{"-Infinity", kNotFinite}, NumberCase{"nan", kNotFinite},
                    NumberCase{"NAN(1)", kNotFinite}, NumberCase{"1e39", kTooLarge},
                    NumberCase{"-1e400", kTooLarge}, NumberCase{"1e-38", kTooSmall},
                    NumberCase{"1e-45", kTooSmall}, NumberCase{"1e-400", kTooSmall},
                    NumberCase{"0x10", kNotANumber}, NumberCase{"1,5", kNotANumber},
                    NumberCase{" 1", kNotANumber}, NumberCase{"", kNotANumber},
                    NumberCase{"1e", kNotANumber}));

// Channel words: the vertex colour (0) and map channels 1 to 99; anything else is refused
// before a verb writes or reads a channel.
struct ChannelCase {
    const char* word;
    const char* error;  // null when the word is a channel
};

class ChannelWords : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelWords, AreTheVertexColourOrAMapChannel) {
    // Lies outside 0 to 99, so a channel left unset cannot pass for a result.
    int channel = -7;
    std::string error;
    const bool ok = script::ToChannel(GetParam().word, channel, error);
    if (!GetParam().error) {
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(channel, std::stoi(GetParam().word));
    } else {
        EXPECT_FALSE(ok) << GetParam().word << " gave " << channel;
        EXPECT_EQ(error, "\"" + std::string(GetParam().word) + "\" " + GetParam().error);
    }
}

constexpr char kNotAChannel[] = "is not a map channel (0, the vertex colour, to 99)";

// Both ends of the range are tried with their neighbours outside it: 0 and 99 pass, -1 and 100 do
// not. A word that is no whole number gets a reason of its own.
INSTANTIATE_TEST_SUITE_P(Words, ChannelWords,
                         testing::Values(ChannelCase{"0", nullptr}, ChannelCase{"1", nullptr},
                                         ChannelCase{"99", nullptr},
                                         ChannelCase{"-1", kNotAChannel},
                                         ChannelCase{"-2", kNotAChannel},
                                         ChannelCase{"100", kNotAChannel},
                                         ChannelCase{"two", "is not a whole number"}));

// Keeps a copy of what had been written each time the stream was flushed.
class FlushRecorder : public std::stringbuf {
public:
    std::vector<std::string> flushed;

protected:
    // A flush of the stream arrives here. The buffer is never emptied, so each copy holds
    // everything written since the start, not just what is new. Returning 0 reports success; -1
    // would set the stream's bad bit and stop later output.
    int sync() override {
        flushed.push_back(str());
        return 0;
    }
};

TEST(ScriptRun, FlushesEachStepsLinesAsTheStepEnds) {
    FlushRecorder recorder;
    std::ostream out(&recorder);
    // The blank second line prints nothing but still counts, so the next step is numbered 3. The
    // unknown verb ends the run with status 1.
    EXPECT_EQ(RunScriptLines({"echo one", "", "echo two", "no-such-verb"}, ".", out), 1);
    const std::string afterOne = "1> echo one\none\n";
    const std::string afterTwo = afterOne + "3> echo two\ntwo\n";
    const std::string failed = afterTwo + "4> no-such-verb\nline 4: no verb \"no-such-verb\"\n";
    // Searched for among the copies instead of compared by place, so extra flushes within a step
    // do no harm. What matters is that one flush happened with exactly this much written.
    EXPECT_NE(std::find(recorder.flushed.begin(), recorder.flushed.end(), afterOne),
              recorder.flushed.end());
    EXPECT_NE(std::find(recorder.flushed.begin(), recorder.flushed.end(), afterTwo),
              recorder.flushed.end());
    ASSERT_FALSE(recorder.flushed.empty());
    // The failure must be flushed too, and nothing may be written after it.
    EXPECT_EQ(recorder.flushed.back(), failed);
}

// The modifier's banner, clicked in its rollout by a script as a person clicks it.
class ScriptClicks : public SceneTest {
protected:
    SettingsFolder settings{"script_clicks"};
    OpenedPages pages;
};

TEST_F(ScriptClicks, TheModifiersBannerOpensTheProductPage) {
    settings.Set("BannerURL", "https://banner.example.com/tavrin");
    std::ostringstream out;
    const int status = RunScriptLines(
        {"import " EXAMPLES_DIR "/cylinder.obj model", "modifier model SkeletonPureMod",
         "modify model --modifier", "press 1157", "click 1157"},
        ".", out);
    EXPECT_EQ(status, 1) << out.str();
    EXPECT_NE(out.str().find("line 4: control 1157 is a Static, not a button"), std::string::npos)
        << out.str();
    EXPECT_TRUE(pages.Opened().empty()) << "pressing is for buttons";
    std::ostringstream clicked;
    EXPECT_EQ(RunScriptLines({"click 1157"}, ".", clicked), 0) << clicked.str();
    EXPECT_EQ(pages.Opened(), std::vector<std::string>{"https://banner.example.com/tavrin"});
    ModifyPanel::Close();
}

}  // namespace
