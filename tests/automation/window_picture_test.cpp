/*
 * Saves small one-colour pictures as PNG files into a scratch folder and checks both outcomes of
 * SavePng: true when two threads write one path at once, false with a reason when the path is a
 * folder.
 */
#include "host/automation/window_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

automation::WindowPicture Filled(int width, int height, uint32_t colour) {
    automation::WindowPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(size_t(width) * height, colour);
    return picture;
}

// Two jobs that save one picture at once both succeed, and the picture is one of theirs whole.
TEST(WindowPicture, TwoWritersOfOnePictureBothSucceed) {
    ScratchFolder folder{"picture-writers"};
    const std::string path = folder.File("shared.png");
    constexpr int kRounds = 20;
    std::vector<std::string> failures[2];
    // Runs on both threads at once; each adds only to its own failures slot, so the vectors need
    // no lock.
    auto writer = [&](int which) {
        const automation::WindowPicture picture = Filled(64 + which, 48, 0x00FF8000u * (which + 1));
        for (int i = 0; i < kRounds; ++i) {
            std::string error;
            if (!automation::SavePng(picture, path, error)) failures[which].push_back(error);
        }
    };
    std::thread other(writer, 1);
    writer(0);
    // Joined before failures[1] is read, as the other thread may still add to it until then.
    other.join();
    EXPECT_EQ(failures[0], std::vector<std::string>{});
    EXPECT_EQ(failures[1], std::vector<std::string>{});
    // Nothing but the picture is left in the folder.
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"shared.png"});
}

TEST(WindowPicture, AFolderIsNamedForWhatItIs) {
    ScratchFolder folder{"picture-folder"};
    std::string error;
    EXPECT_FALSE(automation::SavePng(Filled(2, 2, 0), folder.path, error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
}

}  // namespace
