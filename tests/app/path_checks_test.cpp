#include "host/app/path_checks.h"

#include <gtest/gtest.h>

#include "app_support.h"

namespace {

class PathChecks : public testing::Test {
protected:
    void SetUp() override {
        WriteText(folder.File("there.obj"), "v 0 0 0\n");
        CreateDirectoryA(folder.File("sub").c_str(), nullptr);
    }
    void TearDown() override {
        SetFileAttributesA(folder.File("locked.obj").c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryA(folder.File("sub").c_str());
    }
    // A name in the folder whose full path is `length` characters long, ending in `ending`.
    std::string OfLength(size_t length, const std::string& ending) {
        const std::string start = FullPath(folder.path) + "\\";
        return start + std::string(length - start.size() - ending.size(), 'x') + ending;
    }
    ScratchFolder folder{"paths"};
};

struct Case {
    const char* name;
    std::string path;
    const char* problem;  // a part of the reason, or "" when the path is fine
};

void ExpectProblem(const std::string& got, const char* want, const std::string& path) {
    if (*want == '\0')
        EXPECT_EQ(got, "") << path;
    else
        EXPECT_NE(got.find(want), std::string::npos) << path << ": " << got;
}

TEST_F(PathChecks, InputsMustBeFilesThatExist) {
    const Case cases[] = {
        {"an existing file", folder.File("there.obj"), ""},
        {"a missing file", folder.File("missing.obj"), "no such file"},
        {"a file in a missing folder", folder.File("none\\x.obj"), "no such file"},
        {"a folder", folder.File("sub"), "is a folder, not a file"},
        {"an empty name", "", "is an empty name"},
        {"a star", folder.File("*.obj"), "holds a wildcard"},
        {"a question mark", folder.File("there.ob?"), "holds a wildcard"},
        {"nul", "nul", "is a Windows device name"},
        {"con with an extension", folder.File("con.obj"), "is a Windows device name"},
        {"COM1 in capitals", "COM1", "is a Windows device name"},
        {"lpt9", "lpt9.txt", "is a Windows device name"},
        {"a trailing dot", folder.File("there.obj."), "ends in a dot or a space"},
        {"a trailing space", folder.File("there.obj "), "ends in a dot or a space"},
        {"259 characters", OfLength(259, ".obj"), "no such file"},
        {"260 characters", OfLength(260, ".obj"), "too long"},
    };
    for (const Case& c : cases) ExpectProblem(InputFileProblem(c.path), c.problem, c.name);
}

TEST_F(PathChecks, OutputsMustBeFilesInFoldersThatExist) {
    WriteText(folder.File("locked.obj"), "v 0 0 0\n");
    SetFileAttributesA(folder.File("locked.obj").c_str(), FILE_ATTRIBUTE_READONLY);
    const Case cases[] = {
        {"a new file", folder.File("new.obj"), ""},
        {"a file to replace", folder.File("there.obj"), ""},
        {"a folder", folder.File("sub"), "is a folder, not a file"},
        {"a name ending in a separator", folder.File("new\\"), "names a folder"},
        {"a read-only file", folder.File("locked.obj"), "is read-only"},
        {"a missing folder", folder.File("none\\x.obj"), "does not exist"},
        {"a file taken for a folder", folder.File("there.obj\\x.obj"), "is not a folder"},
        {"aux", "aux.obj", "is a Windows device name"},
        {"a wildcard", folder.File("o?.obj"), "holds a wildcard"},
        {"a folder too long for a temporary file", OfLength(254, "\\x.obj"), "its folder's path"},
    };
    for (const Case& c : cases) ExpectProblem(OutputFileProblem(c.path), c.problem, c.name);
}

TEST_F(PathChecks, DialogPathsFitTheFramesBuffer) {
    ExpectProblem(DialogPathProblem(OfLength(255, ".uvw")), "", "255 characters");
    for (size_t length : {256u, 258u, 261u, 400u})
        ExpectProblem(DialogPathProblem(OfLength(length, ".uvw")), "too long",
                      std::to_string(length) + " characters");
    ExpectProblem(DialogPathProblem(folder.File("*.uvw")), "wildcard", "a wildcard");
    // A relative name counts with the folder it stands in.
    ExpectProblem(DialogPathProblem(std::string(300, 'r') + ".uvw"), "too long", "relative");
}

TEST_F(PathChecks, SameFileComparesFilesNotSpellings) {
    const std::string there = folder.File("there.obj");
    EXPECT_TRUE(SameFile(there, there));
    EXPECT_TRUE(SameFile(there, folder.File("THERE.OBJ")));
    EXPECT_TRUE(SameFile(there, folder.File("sub\\..\\there.obj")));
    EXPECT_TRUE(SameFile(there, folder.path + "/there.obj"));
    ASSERT_TRUE(CreateHardLinkA(folder.File("linked.obj").c_str(), there.c_str(), nullptr));
    EXPECT_TRUE(SameFile(folder.File("linked.obj"), there)) << "a hard link";
    char shortName[MAX_PATH];
    const std::string longName = folder.File("a rather long file name.obj");
    WriteText(longName, "v 0 0 0\n");
    ASSERT_GT(GetShortPathNameA(longName.c_str(), shortName, sizeof shortName), 0u);
    EXPECT_TRUE(SameFile(shortName, longName)) << shortName;

    EXPECT_FALSE(SameFile(there, longName));
    EXPECT_FALSE(SameFile(there, folder.File("missing.obj")));
    EXPECT_FALSE(SameFile(folder.File("a.obj"), folder.File("b.obj")));
}

TEST(UVWFileSavedAs, TheDialogAddsUvwToANameWithoutExtension) {
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"mapping", "mapping.uvw"},
        {"mapping.uvw", "mapping.uvw"},
        {"mapping.obj", "mapping.obj"},
        {"dir.x\\mapping", "dir.x\\mapping.uvw"},
        {"dir.x/mapping", "dir.x/mapping.uvw"},
        {"a.b c", "a.b c.uvw"},
        {".hidden", ".hidden"},
    };
    for (const auto& c : cases) EXPECT_EQ(UVWFileSavedAs(c.typed), c.saved) << c.typed;
}

}  // namespace
