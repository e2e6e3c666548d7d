/*
 * Makes saves fail in different ways, by an object, a locked file, a bad folder or a name that is
 * no file, and checks the reason given and what is left on disk. SaveError runs the failing save
 * and hands its text to the test. Where a good file stood before, it must keep its bytes, and the
 * listing of the scratch folder shows whether a stray file remains. The last test is the
 * counterpart, a save that does replace the file.
 */
#include "tests/scene/scene_support.h"
#include "tests/support/case_name.h"

namespace scene_test {
namespace {

// An object that cannot be saved, as one whose data does not fit in a chunk.
class Unsavable : public GeomObject {
public:
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    // This result alone makes the save fail; the path and the rest of the scene are fit to be
    // saved.
    IOResult Save(ISave*) override { return IO_ERROR; }
};

class SafeSave : public SceneFileTest {
protected:
    // A save that succeeds marks the test as failed but does not stop it, so the caller still gets
    // a text to look at.
    std::string SaveError(const std::string& path) {
        SceneFileReport report;
        EXPECT_FALSE(SaveScene(path.c_str(), report)) << path;
        return report.error.data();
    }
};

TEST_F(SafeSave, AFailedSaveLeavesTheFileItWouldReplace) {
    const std::string path = Path("scene.tvscene");
    const std::vector<uint8_t> good = Save(path);
    // Added after the good save, so that only the second save meets it.
    core()->CreateObjectNode(new Unsavable)->SetName("unsavable");
    const std::string error = SaveError(path);
    // Found at position 0, so the message starts with the path.
    EXPECT_EQ(error.find(path + ": not saved: object "), 0u) << error;
    EXPECT_NE(error.find("could not be saved"), std::string::npos) << error;
    EXPECT_TRUE(ReadBytes(path) == good);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"scene.tvscene"})
        << "no file is left behind";
}

TEST_F(SafeSave, AFileThatCannotBeReplacedStaysAsItWas) {
    const std::string path = Path("kept.tvscene");
    const std::vector<uint8_t> good = Save(path);
    // Another program holds the file open and shares it with no one.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // With the patch gone the scene no longer matches the file, so a replaced file would show in
    // the byte comparison below.
    core()->DeleteNode(core()->GetINodeByName("patch"));
    const std::string error = SaveError(path);
    EXPECT_NE(error.find("cannot be moved into place"), std::string::npos) << error;
    // The handle shares nothing, so ReadBytes could not open the file while it is held.
    CloseHandle(held);
    EXPECT_TRUE(ReadBytes(path) == good);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"kept.tvscene"});
}

TEST_F(SafeSave, AFolderThatIsNotThereIsNamed) {
    const std::string path = Path("no such folder\\scene.tvscene");
    const std::string error = SaveError(path);
    EXPECT_NE(error.find(": not saved: cannot be written: its folder "), std::string::npos)
        << error;
    EXPECT_NE(error.find("no such folder does not exist"), std::string::npos) << error;
}

struct NotAFileCase {
    const char* name;
    // Used as it stands for a device name, but taken inside the scratch folder when `folder` is
    // set.
    const char* path;
    bool folder;  // made as a folder in the scratch folder before the save
    const char* says;
};

const NotAFileCase kNotAFile[] = {
    {"nul", "nul", false, "nul: not saved: is a Windows device name, not a file"},
    {"con", "con", false, "con: not saved: is a Windows device name, not a file"},
    {"com1 with an extension", "com1.tvscene", false,
     "com1.tvscene: not saved: is a Windows device name, not a file"},
    {"a folder", "folder.tvscene", true, "folder.tvscene: not saved: is a folder, not a file"},
};

class SafeSaveNotAFile : public SafeSave, public testing::WithParamInterface<NotAFileCase> {};

// Names Windows takes for its devices wherever they stand, and a folder, are told as what
// they are, not by the error a temporary file beside them would meet.
TEST_P(SafeSaveNotAFile, IsNamedAsSuch) {
    const NotAFileCase& c = GetParam();
    std::string path = c.path;
    if (c.folder) {
        path = Path(c.path);
        CreateDirectoryA(path.c_str(), nullptr);
    }
    const std::string error = SaveError(path);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find("Module"), std::string::npos) << error;
    // In the folder case the folder still stands here, so the listing is expected to hold files
    // alone.
    EXPECT_EQ(folder.Files(), std::vector<std::string>()) << "no file is left behind";
    if (c.folder) RemoveDirectoryA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Paths, SafeSaveNotAFile, testing::ValuesIn(kNotAFile), ByCaseName());

TEST_F(SafeSave, ASaveReplacesTheFileAndLeavesNothingElse) {
    const std::string path = Path("scene.tvscene");
    const std::vector<uint8_t> first = Save(path);
    core()->DeleteNode(core()->GetINodeByName("patch"));
    const std::vector<uint8_t> second = Save(path);
    // The second scene lacks the patch, so its file must be shorter; equal sizes would mean the
    // old file was still there.
    EXPECT_LT(second.size(), first.size());
    ResetScene();
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(core()->GetINodeByName("patch"), nullptr);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"scene.tvscene"});
}

}  // namespace
}  // namespace scene_test
