/*
 * Checks the host's reasons for refusing input, output and dialog paths, its test for two names of
 * one file, and the name it expects a save dialog to return. Tables of cases drive most of it: a
 * fixture makes a small folder with known contents, PathOf turns a case into a real path, and
 * ExpectProblem compares the reason that comes back. The folder has to be filled before a path is
 * judged, since many reasons depend on what stands on the disk. SetUp makes what both path tables
 * need, and the output test adds its read-only file itself.
 */
#include "host/app/path_checks.h"

#include <gtest/gtest.h>

#include "app_support.h"
#include "tests/support/case_name.h"

namespace {

// A path as a case gives it: as written, in the scratch folder, or in it at a full length.
struct PathCase {
    // Shown as the test's name through ByCaseName, so it should differ from the others in its
    // table.
    const char* name;
    enum Where { AsWritten, InFolder, OfLength } where;
    const char* text;     // the path, the name in the folder, or the ending of the long name
    size_t length;        // the full length, for OfLength
    const char* problem;  // a part of the reason, or "" when the path is fine
};

class PathChecks : public testing::Test {
protected:
    // "there.obj" and "sub" give the tables one existing file and one existing folder. Names such
    // as "missing.obj" and "none" must stay unmade, or the cases that expect them to be absent
    // change their meaning.
    void SetUp() override {
        WriteText(folder.File("there.obj"), "v 0 0 0\n");
        CreateDirectoryA(folder.File("sub").c_str(), nullptr);
    }
    // Runs while `folder` still exists, as members are destroyed after TearDown. Windows refuses
    // to delete a read-only file, so the attribute is cleared first. In tests that made no
    // "locked.obj" the call merely fails, and its result is ignored.
    void TearDown() override {
        SetFileAttributesA(folder.File("locked.obj").c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryA(folder.File("sub").c_str());
    }
    // A name in the folder whose full path is `length` characters long, ending in `ending`.
    std::string OfLength(size_t length, const std::string& ending) {
        // Built on the absolute path of the folder, so the count holds wherever the folder lies.
        // With a start of 40 characters, a length of 259 and ".obj", 215 x's are put between them:
        // 40 + 215 + 4 = 259. The length must be at least that of start and ending together,
        // because the subtraction is unsigned and would wrap to a huge count.
        const std::string start = FullPath(folder.path) + "\\";
        return start + std::string(length - start.size() - ending.size(), 'x') + ending;
    }
    std::string PathOf(const PathCase& c) {
        switch (c.where) {
            case PathCase::InFolder:
                return folder.File(c.text);
            case PathCase::OfLength:
                return OfLength(c.length, c.text);
            default:
                return c.text;
        }
    }
    ScratchFolder folder{"paths"};
};

// An expected "" is compared whole, because find("") succeeds in every string and would let any
// reason pass. Other expectations are only a part of the reason, so its wording around that part
// may change.
void ExpectProblem(const std::string& got, const char* want, const std::string& path) {
    if (*want == '\0')
        EXPECT_EQ(got, "") << path;
    else
        EXPECT_NE(got.find(want), std::string::npos) << path << ": " << got;
}

// The last two rows stand on either side of the limit: 259 characters are accepted as a length and
// fail only because no such file exists, while 260 are too long. Windows' MAX_PATH of 260 counts
// the closing NUL, which leaves 259 for the path.
const PathCase kInputs[] = {
    {"an existing file", PathCase::InFolder, "there.obj", 0, ""},
    {"a missing file", PathCase::InFolder, "missing.obj", 0, "no such file"},
    {"a file in a missing folder", PathCase::InFolder, "none\\x.obj", 0, "no such file"},
    {"a folder", PathCase::InFolder, "sub", 0, "is a folder, not a file"},
    {"an empty name", PathCase::AsWritten, "", 0, "is an empty name"},
    {"a star", PathCase::InFolder, "*.obj", 0, "holds a wildcard"},
    {"a question mark", PathCase::InFolder, "there.ob?", 0, "holds a wildcard"},
    {"nul", PathCase::AsWritten, "nul", 0, "is a Windows device name"},
    {"con with an extension", PathCase::InFolder, "con.obj", 0, "is a Windows device name"},
    {"COM1 in capitals", PathCase::AsWritten, "COM1", 0, "is a Windows device name"},
    {"lpt9", PathCase::AsWritten, "lpt9.txt", 0, "is a Windows device name"},
    {"a trailing dot", PathCase::InFolder, "there.obj.", 0, "ends in a dot or a space"},
    {"a trailing space", PathCase::InFolder, "there.obj ", 0, "ends in a dot or a space"},
    {"259 characters", PathCase::OfLength, ".obj", 259, "no such file"},
    {"260 characters", PathCase::OfLength, ".obj", 260, "too long"},
};

class InputPath : public PathChecks, public testing::WithParamInterface<PathCase> {};

TEST_P(InputPath, MustBeAFileThatExists) {
    const std::string path = PathOf(GetParam());
    ExpectProblem(InputFileProblem(path), GetParam().problem, path);
}

INSTANTIATE_TEST_SUITE_P(Paths, InputPath, testing::ValuesIn(kInputs), ByCaseName());

// The last row's ending takes 6 of the 254 characters, so the folder part is 248 long. That folder
// does not exist either, yet the reason expected is its length, so the length has to be reported
// ahead of the missing folder.
const PathCase kOutputs[] = {
    {"a new file", PathCase::InFolder, "new.obj", 0, ""},
    {"a file to replace", PathCase::InFolder, "there.obj", 0, ""},
    {"a folder", PathCase::InFolder, "sub", 0, "is a folder, not a file"},
    {"a name ending in a separator", PathCase::InFolder, "new\\", 0, "names a folder"},
    {"a read-only file", PathCase::InFolder, "locked.obj", 0, "is read-only"},
    {"a missing folder", PathCase::InFolder, "none\\x.obj", 0, "does not exist"},
    {"a file taken for a folder", PathCase::InFolder, "there.obj\\x.obj", 0, "is not a folder"},
    {"aux", PathCase::AsWritten, "aux.obj", 0, "is a Windows device name"},
    {"a wildcard", PathCase::InFolder, "o?.obj", 0, "holds a wildcard"},
    {"a folder too long for a temporary file", PathCase::OfLength, "\\x.obj", 254,
     "its folder's path"},
};

class OutputPath : public PathChecks, public testing::WithParamInterface<PathCase> {};

TEST_P(OutputPath, MustBeAFileInAFolderThatExists) {
    // Made here and not in SetUp, because only the output table asks about a read-only file. It is
    // written before the attribute is set, as a read-only file cannot be opened for writing.
    WriteText(folder.File("locked.obj"), "v 0 0 0\n");
    SetFileAttributesA(folder.File("locked.obj").c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string path = PathOf(GetParam());
    ExpectProblem(OutputFileProblem(path), GetParam().problem, path);
}

INSTANTIATE_TEST_SUITE_P(Paths, OutputPath, testing::ValuesIn(kOutputs), ByCaseName());

TEST_F(PathChecks, DialogPathsFitTheFramesBuffer) {
    // 255 characters is the longest path accepted and 256 the first refused, a tighter limit than
    // the 259 of an input file.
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
    // A link is a second directory entry for the same file, so no tidying of the two spellings
    // could show them equal. The link name must be new, or the call fails.
    ASSERT_TRUE(CreateHardLinkA(folder.File("linked.obj").c_str(), there.c_str(), nullptr));
    EXPECT_TRUE(SameFile(folder.File("linked.obj"), there)) << "a hard link";
    char shortName[MAX_PATH];
    const std::string longName = folder.File("a rather long file name.obj");
    WriteText(longName, "v 0 0 0\n");
    // The file has to exist before its short name can be asked for, hence the write above. Zero
    // means the call failed. On a volume without short names the long one may come back, and the
    // check below then says less.
    ASSERT_GT(GetShortPathNameA(longName.c_str(), shortName, sizeof shortName), 0u);
    EXPECT_TRUE(SameFile(shortName, longName)) << shortName;

    EXPECT_FALSE(SameFile(there, longName));
    EXPECT_FALSE(SameFile(there, folder.File("missing.obj")));
    EXPECT_FALSE(SameFile(folder.File("a.obj"), folder.File("b.obj")));
}

struct SavedAsCase {
    const char* name;
    const char* typed;
    const char* saved;
};

const SavedAsCase kSavedAs[] = {
    {"a bare name", "mapping", "mapping.uvw"},
    {"a uvw name", "mapping.uvw", "mapping.uvw"},
    {"another extension", "mapping.obj", "mapping.obj"},
    {"a dotted folder and a backslash", "dir.x\\mapping", "dir.x\\mapping.uvw"},
    {"a dotted folder and a slash", "dir.x/mapping", "dir.x/mapping.uvw"},
    {"a dot before a space", "a.b c", "a.b c.uvw"},
    {"a leading dot", ".hidden", ".hidden"},
};

class SavedUVWName : public testing::TestWithParam<SavedAsCase> {};

TEST_P(SavedUVWName, TheDialogAddsUvwToANameWithoutExtension) {
    EXPECT_EQ(UVWFileSavedAs(GetParam().typed), GetParam().saved) << GetParam().typed;
}

INSTANTIATE_TEST_SUITE_P(Names, SavedUVWName, testing::ValuesIn(kSavedAs), ByCaseName());

}  // namespace
