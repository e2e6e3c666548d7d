/*
 * Takes the fixture's scene through a file and back, then compares the two sides as dump texts, as
 * file bytes and as live links between nodes. The usual path is save, empty the host, load, dump
 * again. The fixture's own node pointers belong to the scene that was emptied, so after a load the
 * tests look nodes up by name. Several tests first check that the dump or file holds what they
 * mean to compare, since two empty results would also be equal.
 */
#include "tests/scene/scene_support.h"

namespace scene_test {
namespace {

class SceneRoundTrip : public SceneFileTest {
protected:
    // Saves, empties the scene and loads the file back; the test stops when the load fails.
    void RoundTrip() {
        Save(Path("scene.tvscene"));
        ResetScene();
        // An empty scene at this point shows that whatever is found after the load came from the
        // file.
        ASSERT_EQ(core()->NumSceneNodes(), 0);
        std::string notes;
        ASSERT_TRUE(Load(Path("scene.tvscene"), &notes)) << notes;
        EXPECT_EQ(notes, "") << "every class of the scene is known";
    }
    INode* Node(const char* name) { return core()->GetINodeByName(name); }
};

TEST_F(SceneRoundTrip, KeepsEveryPersistedValueBitForBit) {
    const std::string before = DumpScene();
    // The dump holds what the test means to compare: keys, picked nodes, stacks, geometry.
    ASSERT_NE(before.find("pb_length: keys 3"), std::string::npos) << before;
    // The fixture sets this width at two times only, 100 and 300, but the block counts three keys,
    // so the key the host adds by itself has to survive as well.
    ASSERT_NE(before.find("pb_width: keys 3"), std::string::npos) << before;
    ASSERT_NE(before.find("pb_uvwmesh:copy"), std::string::npos) << before;
    ASSERT_NE(before.find("uvw_frame:frame2"), std::string::npos) << before;
    RoundTrip();
    EXPECT_EQ(DumpScene(), before);
}

TEST_F(SceneRoundTrip, TheLoadedSceneEvaluatesToTheSameChannels) {
    // Both texts are taken before RoundTrip, because model and polyNode point into the scene it
    // empties.
    const std::string mapped = DumpEvaluated(model), polyMapped = DumpEvaluated(polyNode);
    ASSERT_NE(mapped.find("map 3 on"), std::string::npos) << "the model is mapped in channel 3";
    RoundTrip();
    EXPECT_EQ(DumpEvaluated(Node("model")), mapped);
    EXPECT_EQ(DumpEvaluated(Node("polymodel")), polyMapped);
}

TEST_F(SceneRoundTrip, SavingTheLoadedSceneAgainGivesTheSameFile) {
    const std::vector<uint8_t> first = Save(Path("first.tvscene"));
    ResetScene();
    ASSERT_TRUE(Load(Path("first.tvscene")));
    const std::vector<uint8_t> second = Save(Path("second.tvscene"));
    // ReadBytes gives no bytes for a file it cannot open, so without this check two missing files
    // would pass as equal.
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "the files differ; sizes " << first.size() << " and "
                                 << second.size();
}

TEST_F(SceneRoundTrip, TheLoadedObjectsDependOnWhatTheyReferTo) {
    RoundTrip();
    INode* loadedModel = Node("model");
    INode* loadedFrame = Node("frame");
    INode* loadedCopy = Node("copy");
    Object* loadedFrameObject = loadedFrame->GetObjectRef();
    EXPECT_EQ(loadedFrameObject->GetReference(1), loadedCopy);
    EXPECT_EQ(BlockOf(loadedModel->GetModifier(0))->GetINode(uvw_frame), loadedFrame);
    EXPECT_EQ(loadedFrame->GetChildNode(0), loadedCopy);
    EXPECT_EQ(loadedCopy->GetParentNode(), loadedFrame);

    // Editing the loaded frame maps the loaded model again.
    const std::string mapped = DumpEvaluated(loadedModel);
    // The scene was saved in animate mode. With it off, the height goes from 0.75 to 9 as a plain
    // value, not as a key.
    core()->SetAnimateMode(FALSE);
    BlockOf(loadedFrameObject)->SetValue(pb_height, 0, 9.0f);
    EXPECT_NE(DumpEvaluated(loadedModel), mapped);

    // Deleting the loaded copy drops the frame's pick, as for a frame made by hand.
    core()->DeleteNode(loadedCopy);
    EXPECT_EQ(loadedFrameObject->GetReference(1), nullptr);
    EXPECT_EQ(loadedFrame->NumberOfChildren(), 0);
}

TEST_F(SceneRoundTrip, ReplacesTheSceneInMemory) {
    Save(Path("scene.tvscene"));
    const std::string saved = DumpScene();
    // The scene is made to differ both ways, one node short and one too many, so a load that
    // merged into it would show.
    core()->DeleteNode(Node("patch"));
    INode* extra = core()->CreateObjectNode(Grid(1, 1, false));
    extra->SetName("extra");
    SceneFileReport report;
    ASSERT_TRUE(LoadScene(Path("scene.tvscene").c_str(), report)) << report.error.data();
    // BuildScene's nine nodes: copy, frame, model, polycopy, frame2, polymodel, patch, plane and
    // line.
    EXPECT_EQ(report.nodes, 9);
    EXPECT_EQ(Node("extra"), nullptr);
    EXPECT_EQ(DumpScene(), saved);
}

TEST_F(SceneRoundTrip, AnEmptySceneRoundTrips) {
    ResetScene();
    const std::vector<uint8_t> empty = Save(Path("empty.tvscene"));
    ASSERT_TRUE(Load(Path("empty.tvscene")));
    EXPECT_EQ(core()->NumSceneNodes(), 0);
    EXPECT_TRUE(Save(Path("again.tvscene")) == empty);
}

}  // namespace
}  // namespace scene_test
