#include "host/app/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "obj_files.h"
#include "tests/support/scratch_folder.h"

namespace {

// What a piece of work reports as it goes, as it lands in a file.
std::string Shown(Progress::Style style, const std::function<void(Progress&)>& work) {
    ScratchFolder folder("progress");
    const std::string path = folder.File("shown.txt");
    FILE* out = std::fopen(path.c_str(), "wb");
    {
        Progress progress("reading m.obj", 1000, out, style);
        work(progress);
    }
    std::fclose(out);
    const std::string text = ReadText(path);
    DeleteFileA(path.c_str());
    return text;
}

void Through(Progress& progress, int upTo) {
    for (int done = 0; done <= upTo; done += 7) progress.Update(done);
}

TEST(Progress, ElsewhereThanOnAConsoleItIsAPlainLineAtEachTenth) {
    EXPECT_EQ(Shown(Progress::Style::Lines,
                    [](Progress& p) {
                        Through(p, 1000);
                        p.Update(1000);
                        p.Finish();
                    }),
              "reading m.obj:  10%\n"
              "reading m.obj:  20%\n"
              "reading m.obj:  30%\n"
              "reading m.obj:  40%\n"
              "reading m.obj:  50%\n"
              "reading m.obj:  60%\n"
              "reading m.obj:  70%\n"
              "reading m.obj:  80%\n"
              "reading m.obj:  90%\n"
              "reading m.obj: done\n");
    // Work that fails on the way just stops.
    EXPECT_EQ(Shown(Progress::Style::Lines, [](Progress& p) { Through(p, 250); }),
              "reading m.obj:  10%\nreading m.obj:  20%\n");
}

TEST(Progress, OnAConsoleOneLineIsRewrittenInPlace) {
    const std::string done = Shown(Progress::Style::InPlace, [](Progress& p) {
        Through(p, 1000);
        p.Update(1000);
        p.Finish();
    });
    EXPECT_EQ(done.rfind("\rreading m.obj:   0%\rreading m.obj:   1%", 0), 0u) << done;
    EXPECT_NE(done.find("\rreading m.obj:  57%\r"), std::string::npos) << done;
    const std::string end = "\rreading m.obj: 100%\rreading m.obj: done\n";
    EXPECT_EQ(done.substr(done.size() - end.size()), end);
    // Each whole percent once, and one line.
    EXPECT_EQ(std::count(done.begin(), done.end(), '\r'), 102);
    EXPECT_EQ(std::count(done.begin(), done.end(), '\n'), 1);

    // A line left open is ended, so that an error can follow on a line of its own.
    const std::string stopped = Shown(Progress::Style::InPlace, [](Progress& p) {
        Through(p, 300);
        p.Update(300);
    });
    EXPECT_EQ(stopped.substr(stopped.size() - 21), "\rreading m.obj:  30%\n");
}

}  // namespace
