/*
 * Gives the script runner single lines whose words do not fit their verb, and expects each to fail
 * with that verb's usage. No scene is built and no file is written, so the nodes and files named
 * in the lines are mere words: the fault has to be found in the words themselves. Every case goes
 * through the one test, and the tables only group the verbs.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/app/script_runner.h"

namespace {

// A line whose words do not fit its verb, and what the run says of it.
struct UsageCase {
    const char* line;
    const char* usage;
};

class VerbUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(VerbUsage, WordsThatDoNotFitFailTheLineWithTheVerbsWords) {
    std::ostringstream out;
    EXPECT_EQ(RunScriptLines({GetParam().line}, ".", out), 1) << out.str();
    // Searched for within the output, as the run also echoes the line. The prefix and the line
    // feed pin both ends, so a usage text with anything added after it does not match.
    const std::string said = std::string("line 1: usage: ") + GetParam().usage + "\n";
    EXPECT_NE(out.str().find(said), std::string::npos) << out.str();
}

// Both too few and too many words are refused: "import" needs one or two after the verb, so none
// fails and so do three. These tables give no name function, so cases are named by their index,
// and a row put in the middle shifts the names after it.
INSTANTIATE_TEST_SUITE_P(
    SceneVerbs, VerbUsage,
    testing::Values(UsageCase{"import", "import FILE.obj [NAME]"},
                    UsageCase{"import a.obj b c", "import FILE.obj [NAME]"},
                    UsageCase{"create", "create CLASS [NAME] [param=value...]"},
                    UsageCase{"modifier node", "modifier NODE CLASS [param=value...]"},
                    UsageCase{"select", "select NODE"},
                    UsageCase{"set node", "set NODE [--modifier N] param=value..."},
                    UsageCase{"print", "print NODE"},
                    UsageCase{"export node", "export NODE FILE.obj [--channel N]"},
                    UsageCase{"same-file a", "same-file FILE1 FILE2"}));

// Some rows have the right number of words and fail on one of them, as "--abort-with up" does. The
// misspelt "--chanel" is there to show that an unknown option is refused, not passed over. "click
// top 1" falls between the two forms of its verb, which take one word or three, so both forms are
// named.
INSTANTIATE_TEST_SUITE_P(
    ViewVerbs, VerbUsage,
    testing::Values(
        UsageCase{"drag-create Box top 1 2",
                  "drag-create CLASS VIEW X1 Y1 X2 Y2 [NAME] [--abort-with escape|right]"},
        UsageCase{"drag-create Box top 1 2 3 4 --abort-with up",
                  "drag-create CLASS VIEW X1 Y1 X2 Y2 [NAME] [--abort-with escape|right]"},
        UsageCase{"create-mode Box", "create-mode CLASS VIEW [NAME]"},
        UsageCase{"mouse move top 1", "mouse move|press|release VIEW X Y"},
        UsageCase{"right-click top 1", "right-click VIEW X Y"},
        UsageCase{"key enter", "key escape"}, UsageCase{"click top 1", "click VIEW X Y | click ID"},
        UsageCase{"window-select top 1 2 3", "window-select VIEW X1 Y1 X2 Y2"},
        UsageCase{"crossing-select top", "crossing-select VIEW X1 Y1 X2 Y2"},
        UsageCase{"snap maybe", "snap on SIZE | snap off"},
        UsageCase{"grid height 2", "grid elevation Z"}, UsageCase{"time", "time T"},
        UsageCase{"animate maybe", "animate on|off"}, UsageCase{"freeze", "freeze NODE"},
        UsageCase{"unfreeze a b", "unfreeze NODE"},
        UsageCase{"zoom-extents", "zoom-extents VIEW|all"},
        UsageCase{"view-png top", "view-png VIEW FILE.png [--channel N]"},
        UsageCase{"view-png top a.png --chanel 2", "view-png VIEW FILE.png [--channel N]"},
        UsageCase{"screen-point top 1 2", "screen-point VIEW X Y Z"},
        UsageCase{"map-channel node", "map-channel NODE N [COUNT]"},
        UsageCase{"geometry", "geometry NODE"}));

// An option must be written out in full, so "--mod" does not stand for "--modifier". Verbs that
// take no words, such as "escape" and "controls", refuse an extra one.
INSTANTIATE_TEST_SUITE_P(
    RolloutVerbs, VerbUsage,
    testing::Values(UsageCase{"modify", "modify NODE [--modifier]"},
                    UsageCase{"modify node --mod", "modify NODE [--modifier]"},
                    UsageCase{"press", "press ID"}, UsageCase{"spinner 1", "spinner ID VALUE"},
                    UsageCase{"spin 1 sideways", "spin ID up|down [N]"},
                    UsageCase{"pick", "pick NODE"}, UsageCase{"pickable now", "pickable"},
                    UsageCase{"escape now", "escape"}, UsageCase{"controls all", "controls"},
                    UsageCase{"png view a.png", "png rollout FILE"}));

INSTANTIATE_TEST_SUITE_P(PluginVerbs, VerbUsage,
                         testing::Values(UsageCase{"plugins", "plugins FOLDER"}));

}  // namespace
