/*
 * Checks that OutputFile leaves its destination alone through Open and Write and replaces it as a
 * whole at Commit. The tests work in a scratch folder and look at the text at the destination and
 * at the folder's list of files, where a leftover working file would show. They cover a commit, a
 * file given up on, destinations that Open refuses with a reason, and two threads racing for one
 * path.
 */
#include "host/app/output_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "obj_files.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace {

class OutputFileTest : public testing::Test {
protected:
    // The && chain stops at the first step that fails, so error holds that step's reason. A failed
    // ASSERT here leaves Put alone, and the calling test runs on.
    void Put(const std::string& path, const std::string& text) {
        std::string error;
        OutputFile file(path);
        ASSERT_TRUE(file.Open(error) && file.Write(text.data(), text.size(), error) &&
                    file.Commit(error))
            << error;
    }
    ScratchFolder folder{"output"};
};

TEST_F(OutputFileTest, TheWholeFileTakesThePlaceOfTheOldOneOnlyWhenCommitted) {
    const std::string path = folder.File("model.obj");
    Put(path, "old");
    std::string error;
    OutputFile file(path);
    ASSERT_TRUE(file.Open(error)) << error;
    ASSERT_TRUE(file.Write("new ", 4, error)) << error;
    ASSERT_TRUE(file.Write("text", 4, error)) << error;
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_EQ(folder.Files().size(), 2u) << "the new text is beside it";
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(ReadText(path), "new text");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"model.obj"});
}

// A job that fails or gives up on the way leaves what was there, and nothing of its own.
TEST_F(OutputFileTest, AFileNotCommittedLeavesTheOldOneAndNothingElse) {
    const std::string kept = folder.File("kept.obj");
    Put(kept, "old");
    std::string error;
    {
        // Neither Commit nor Discard is called here: the end of the block destroys the file, and
        // that alone must clear away its text before the folder is listed.
        OutputFile file(kept);
        ASSERT_TRUE(file.Open(error)) << error;
        ASSERT_TRUE(file.Write("half a fi", 9, error)) << error;
    }
    {
        OutputFile file(folder.File("new.obj"));
        ASSERT_TRUE(file.Open(error)) << error;
        ASSERT_TRUE(file.Write("half a fi", 9, error)) << error;
        file.Discard();
        EXPECT_FALSE(file.Commit(error));
    }
    EXPECT_EQ(ReadText(kept), "old");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"kept.obj"});
}

struct UnwritableCase {
    const char* name;
    const char* file;  // in the scratch folder
    const char* says;
};

const UnwritableCase kUnwritable[] = {
    {"a folder that does not exist", "no_such_folder\\x.obj",
     "cannot be written: its folder does not exist"},
    {"a folder", "a_folder", "is a folder"},
    {"a read-only file", "read_only.obj", "is read-only"},
};

// Beside the destination: a read-only file and a folder.
class UnwritableDestination : public OutputFileTest,
                              public testing::WithParamInterface<UnwritableCase> {
protected:
    // Order matters: Put needs a writable destination, so the attribute is set after the text is
    // in place.
    void SetUp() override {
        Put(readOnly, "old");
        SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
        CreateDirectoryA(folder.File("a_folder").c_str(), nullptr);
    }
    // Windows does not delete a read-only file, so the attribute is cleared while the fixture, and
    // the scratch folder in it, still exists.
    void TearDown() override {
        SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryA(folder.File("a_folder").c_str());
    }
    const std::string readOnly = folder.File("read_only.obj");
};

TEST_P(UnwritableDestination, IsRefusedWithItsReasonAndLeavesNothing) {
    const std::string path = folder.File(GetParam().file);
    std::string error;
    {
        OutputFile file(path);
        EXPECT_FALSE(file.Open(error));
    }
    EXPECT_EQ(error, path + ": " + GetParam().says);
    EXPECT_EQ(ReadText(readOnly), "old");
    // a_folder stands there too, yet the expected list has the one file: Files leaves folders out.
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"read_only.obj"});
}

INSTANTIATE_TEST_SUITE_P(Destinations, UnwritableDestination, testing::ValuesIn(kUnwritable),
                         ByCaseName());

// Written in place, the two writers' blocks would land in one file, the longer one's showing
// past the shorter one's end.
TEST_F(OutputFileTest, TwoWritersOfOneFileLeaveOneWholeFile) {
    const std::string path = folder.File("raced.obj");
    constexpr size_t kBlock = 16 << 10;
    std::atomic<int> ready{0};
    auto writer = [&](char fill, int blocks, bool& ok, std::string& error) {
        const std::string block(kBlock, fill);
        OutputFile file(path);
        // Each writer counts itself in and waits for the other, so that both open the path at
        // about the same time.
        ++ready;
        while (ready < 2) std::this_thread::yield();
        ok = file.Open(error);
        for (int i = 0; ok && i < blocks; ++i) {
            ok = file.Write(block.data(), block.size(), error);
            std::this_thread::yield();
        }
        ok = ok && file.Commit(error);
    };
    for (int round = 0; round < 20; ++round) {
        // Both threads of the round before are joined by now; left at 2, the count would let the
        // first writer through without waiting.
        ready = 0;
        bool okA = false, okB = false;
        std::string errorA, errorB;
        std::thread a(writer, 'A', 128, std::ref(okA), std::ref(errorA));
        std::thread b(writer, 'B', 64, std::ref(okB), std::ref(errorB));
        a.join();
        b.join();
        EXPECT_TRUE(okA) << errorA;
        EXPECT_TRUE(okB) << errorB;
        const std::string text = ReadText(path);
        // 128 blocks of 16384 bytes make 2097152 bytes of A, 64 make 1048576 of B. Either may
        // commit last, so both whole texts are accepted.
        ASSERT_TRUE(text == std::string(128 * kBlock, 'A') || text == std::string(64 * kBlock, 'B'))
            << "round " << round << ": the file mixes both or ends early";
    }
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"raced.obj"});
}

}  // namespace
