/*
 * Drives CreateMode with mouse calls and checks what the new object's creation callback hears,
 * what is left in the scene and when the object's rollouts open and close. RecordingClass makes
 * numbered RecordingObjects, which report to a shared callback, a shared edit log and a count of
 * living objects. A test sets the callback's answer, starts the mode in a view, sends presses,
 * moves and releases, then reads those records. Where a creation fails or is aborted, the node,
 * the object and the heap blocks must be back to what they were before the start.
 */
#include "hostsdk/create_mode.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostsdk/modify_panel.h"
#include "tests/support/case_name.h"
#include "view_support.h"

namespace {

// One call of the callback, without the view, which is kept in a list of its own at the same
// index.
struct Event {
    int msg, point;
    IPoint2 m;
};

// What the objects heard of their editing, in order: "begin N create|modify" and "end N", and
// "gone N" as object N is freed.
std::vector<std::string>& EditLog() {
    static std::vector<std::string> log;
    return log;
}

// An object whose creation callback records what it hears and answers through a rule.
class RecordingObject : public HelperObject {
public:
    // The records are taken before the rule is asked, so a call that stops or aborts the creation
    // is recorded too. With no rule set the answer is CREATE_CONTINUE, and the creation goes on
    // until something else ends it.
    struct CallBack : public CreateMouseCallBack {
        int proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) override {
            events.push_back(Event{msg, point, m});
            views.push_back(vpt);
            return answer ? answer(msg, point, mat) : CREATE_CONTINUE;
        }
        std::vector<Event> events;
        std::vector<ViewExp*> views;
        std::function<int(int msg, int point, Matrix3& mat)> answer;
    };

    // The counter belongs to the class descriptor, which must therefore outlive its objects: the
    // destructor writes to it.
    RecordingObject(bool creatable, int* alive, int id)
        : creatable(creatable), alive(alive), id(std::to_string(id)) {
        ++*alive;
    }
    // Logging here lets a test see that "end N" comes before "gone N", so that no object is freed
    // while its rollouts are open.
    ~RecordingObject() override {
        --*alive;
        EditLog().push_back("gone " + id);
    }
    // Returning null is how an object says that it cannot be made with the mouse.
    CreateMouseCallBack* GetCreateMouseCallBack() override {
        return creatable ? &callback : nullptr;
    }
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable*) override {
        // The flag tells the Create page from the Modify panel, the only difference between the
        // two kinds of "begin" entry.
        EditLog().push_back("begin " + id + (flags & BEGIN_EDIT_CREATE ? " create" : " modify"));
        EXPECT_EQ(ip, GetEditInterface());
    }
    void EndEditParams(IObjParam* ip, ULONG, Animatable*) override {
        EditLog().push_back("end " + id);
        EXPECT_EQ(ip, GetEditInterface());
    }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    const char* GetObjectName() override { return "Recorder"; }

    // Shared by all recorders and not owned by them, so the events can still be read after an
    // abort has freed the object.
    static CallBack callback;

private:
    bool creatable;
    int* alive;
    std::string id;
};

RecordingObject::CallBack RecordingObject::callback;

class RecordingClass : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    // Numbers start at 1 and grow with each object made, so "begin 2" in the log means the second
    // object of this descriptor.
    void* Create(BOOL) override { return new RecordingObject(creatable, &alive, ++made); }
    const char* ClassName() override { return "Recorder"; }
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x7e570002, 0x1); }
    const char* Category() override { return ""; }

    bool creatable = true;
    int alive = 0;
    int made = 0;
};

class CreateModeTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The callback and the log are static and would carry events and the answer rule over from
        // the test before.
        RecordingObject::callback = RecordingObject::CallBack();
        EditLog().clear();
    }
    void TearDown() override {
        // The panel lets go of its object before the scene is taken down.
        ModifyPanel::Close();
        SceneTest::TearDown();
    }
    std::vector<Event>& Events() { return RecordingObject::callback.events; }
    void Answer(std::function<int(int, int, Matrix3&)> f) {
        RecordingObject::callback.answer = std::move(f);
    }
    // Stops at the release of the first drag, as a one-drag object does.
    static int StopAtRelease(int msg, int point, Matrix3&) {
        // Point 0 is the press and point 1 the release that ends the drag.
        return msg == MOUSE_POINT && point == 1 ? CREATE_STOP : CREATE_CONTINUE;
    }

    Viewports views;
    RecordingClass cls;
    CreateMode mode;
};

// Before the press, moves are free moves with point 0. The press is point 0, moves of the drag
// already carry point 1, and the release is point 1. The six calls must arrive as six events, none
// merged or dropped, each with the view that the mode was started in.
TEST_F(CreateModeTest, FeedsFreeMovesThePressTheDragAndTheRelease) {
    Answer(StopAtRelease);
    Viewport& top = views.Get(ViewKind::Top);
    ASSERT_TRUE(mode.Start(&cls, top));
    EXPECT_EQ(core()->NumSceneNodes(), 1);
    mode.MouseMove(IPoint2(10, 10));
    mode.MouseMove(IPoint2(11, 12));
    mode.ButtonDown(IPoint2(11, 12));
    mode.MouseMove(IPoint2(20, 30));
    mode.MouseMove(IPoint2(40, 50));
    mode.ButtonUp(IPoint2(41, 52));
    const std::vector<Event> expected = {
        {MOUSE_FREEMOVE, 0, IPoint2(10, 10)}, {MOUSE_FREEMOVE, 0, IPoint2(11, 12)},
        {MOUSE_POINT, 0, IPoint2(11, 12)},    {MOUSE_MOVE, 1, IPoint2(20, 30)},
        {MOUSE_MOVE, 1, IPoint2(40, 50)},     {MOUSE_POINT, 1, IPoint2(41, 52)}};
    ASSERT_EQ(Events().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Events()[i].msg, expected[i].msg) << i;
        EXPECT_EQ(Events()[i].point, expected[i].point) << i;
        EXPECT_EQ(Events()[i].m.x, expected[i].m.x) << i;
        EXPECT_EQ(Events()[i].m.y, expected[i].m.y) << i;
        EXPECT_EQ(RecordingObject::callback.views[i], &top) << i;
    }
    EXPECT_EQ(mode.GetState(), CreateMode::State::Created);
    ASSERT_NE(mode.Node(), nullptr);
    EXPECT_EQ(mode.Node()->Selected(), 1);
    // Once created, the mouse goes to nobody.
    mode.MouseMove(IPoint2(1, 1));
    EXPECT_EQ(Events().size(), expected.size());
    EXPECT_EQ(cls.alive, 1);
}

// Press and release give points 0 and 1, the move with the button up carries point 2, and the
// second press delivers point 2 and stops. The release at (5, 5) then reaches nobody, which leaves
// four events.
TEST_F(CreateModeTest, LaterPointsComeWithPressesAndMovesCarryTheNextPoint) {
    Answer([](int msg, int point, Matrix3&) {
        return msg == MOUSE_POINT && point == 2 ? CREATE_STOP : CREATE_CONTINUE;
    });
    ASSERT_TRUE(mode.Start(&cls, views.Get(ViewKind::Top)));
    mode.ButtonDown(IPoint2(1, 1));
    mode.ButtonUp(IPoint2(2, 2));
    mode.MouseMove(IPoint2(3, 3));
    mode.ButtonDown(IPoint2(4, 4));
    mode.ButtonUp(IPoint2(5, 5));
    ASSERT_EQ(Events().size(), 4u);
    EXPECT_EQ(Events()[2].msg, MOUSE_MOVE);
    EXPECT_EQ(Events()[2].point, 2);
    EXPECT_EQ(Events()[3].msg, MOUSE_POINT);
    EXPECT_EQ(Events()[3].point, 2);
    EXPECT_EQ(mode.GetState(), CreateMode::State::Created);
}

struct PlaneViewCase {
    const char* name;
    ViewKind kind;
    Point3 world;
};

// The plane point (1, 2, 3) in world coordinates, as 1 * x + 2 * y + 3 * z of the view's axes. For
// the front view this is (1, 0, 0) + (0, 0, 2) + (0, -3, 0) = (1, -3, 2).
const PlaneViewCase kPlaneViews[] = {{"top", ViewKind::Top, Point3(1, 2, 3)},
                                     {"front", ViewKind::Front, Point3(1, -3, 2)},
                                     {"left", ViewKind::Left, Point3(-3, -1, 2)}};

class CreateModeInView : public CreateModeTest,
                         public testing::WithParamInterface<PlaneViewCase> {};

TEST_P(CreateModeInView, TheCallbacksMatrixIsInPlaneCoordinates) {
    // One unit along the plane's x, two along its y, three along its z.
    Answer([](int msg, int point, Matrix3& mat) {
        // Only the first press is held to an identity matrix: the rule itself changes the matrix
        // on every call.
        EXPECT_TRUE(msg != MOUSE_POINT || point != 0 || mat.IsIdentity());
        mat.SetTrans(Point3(1, 2, 3));
        return msg == MOUSE_POINT && point == 1 ? CREATE_STOP : CREATE_CONTINUE;
    });
    Viewport& view = views.Get(GetParam().kind);
    ASSERT_TRUE(mode.Start(&cls, view));
    mode.ButtonDown(IPoint2(100, 100));
    // Read after the press alone, as the node must follow the callback's matrix during the
    // creation and not just at its end.
    const Matrix3 tm = mode.Node()->GetNodeTM(0);
    EXPECT_EQ(tm.GetTrans(), GetParam().world);
    EXPECT_EQ(tm.GetRow(0), view.PlaneTM().GetRow(0));
    EXPECT_EQ(tm.GetRow(1), view.PlaneTM().GetRow(1));
    EXPECT_EQ(tm.GetRow(2), view.PlaneTM().GetRow(2));
    mode.ButtonUp(IPoint2(120, 120));
    EXPECT_EQ(mode.GetState(), CreateMode::State::Created);
}

INSTANTIATE_TEST_SUITE_P(Views, CreateModeInView, testing::ValuesIn(kPlaneViews), ByCaseName());

TEST_F(CreateModeTest, AnAbortFromTheCallbackRemovesTheNodeAndTheObject) {
    // Counted before the start, so that the node, the object and whatever the mode allocates for
    // them must all be freed again.
    const size_t blocks = HostHeapLiveBlocks();
    Answer(
        [](int msg, int, Matrix3&) { return msg == MOUSE_MOVE ? CREATE_ABORT : CREATE_CONTINUE; });
    ASSERT_TRUE(mode.Start(&cls, views.Get(ViewKind::Top)));
    mode.ButtonDown(IPoint2(1, 1));
    mode.MouseMove(IPoint2(5, 5));
    EXPECT_EQ(mode.GetState(), CreateMode::State::Aborted);
    EXPECT_EQ(mode.Node(), nullptr);
    EXPECT_EQ(core()->NumSceneNodes(), 0);
    EXPECT_EQ(cls.alive, 0);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
}

// No rule is set, so the callback answers CREATE_CONTINUE even to MOUSE_ABORT. The abort must go
// through all the same, and the callback must hear of it first, with point 1 as in the drag.
TEST_F(CreateModeTest, EscapeOrARightClickRemovesTheObjectWhateverTheCallbackAnswers) {
    const size_t blocks = HostHeapLiveBlocks();
    ASSERT_TRUE(mode.Start(&cls, views.Get(ViewKind::Top)));
    mode.ButtonDown(IPoint2(1, 1));
    mode.MouseMove(IPoint2(5, 5));
    mode.Abort(IPoint2(5, 5));
    ASSERT_EQ(Events().back().msg, MOUSE_ABORT);
    EXPECT_EQ(Events().back().point, 1);
    EXPECT_EQ(mode.GetState(), CreateMode::State::Aborted);
    EXPECT_EQ(core()->NumSceneNodes(), 0);
    EXPECT_EQ(cls.alive, 0);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
}

// Leaving the inner scope destroys the mode in the middle of a drag, with no call to Abort.
TEST_F(CreateModeTest, ACreationLeftRunningIsAbortedWhenTheModeGoes) {
    {
        CreateMode running;
        ASSERT_TRUE(running.Start(&cls, views.Get(ViewKind::Top)));
        running.ButtonDown(IPoint2(1, 1));
    }
    EXPECT_EQ(core()->NumSceneNodes(), 0);
    EXPECT_EQ(cls.alive, 0);
}

// The scene is reset while the mode still has its node. The mode must notice, drop the pointer and
// send nothing more to the callback, as the object is gone. The three mouse calls afterwards must
// change nothing.
TEST_F(CreateModeTest, ANodeDeletedUnderTheCreationEndsIt) {
    ASSERT_TRUE(mode.Start(&cls, views.Get(ViewKind::Top)));
    mode.ButtonDown(IPoint2(1, 1));
    ResetScene();
    EXPECT_EQ(mode.GetState(), CreateMode::State::Aborted);
    EXPECT_EQ(mode.Node(), nullptr);
    const size_t heard = Events().size();
    mode.MouseMove(IPoint2(5, 5));
    mode.ButtonUp(IPoint2(5, 5));
    mode.Abort(IPoint2(5, 5));
    EXPECT_EQ(Events().size(), heard);
    EXPECT_EQ(cls.alive, 0);
    // The mode starts again as new.
    ASSERT_TRUE(mode.Start(&cls, views.Get(ViewKind::Top)));
    EXPECT_EQ(core()->NumSceneNodes(), 1);
}

// Whether there is a callback is asked of an object, so one made for the question must be freed
// again. The mode stays Idle, not Aborted, since no creation began.
TEST_F(CreateModeTest, AnObjectWithoutACallbackIsNotCreated) {
    const size_t blocks = HostHeapLiveBlocks();
    cls.creatable = false;
    EXPECT_FALSE(mode.Start(&cls, views.Get(ViewKind::Top)));
    EXPECT_STREQ(mode.Error(), "the object cannot be created with the mouse");
    EXPECT_EQ(core()->NumSceneNodes(), 0);
    EXPECT_EQ(cls.alive, 0);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(mode.GetState(), CreateMode::State::Idle);
}

// The log has its "begin" as soon as Start returns, while no event has been heard. It stays at one
// entry through the whole drag, and the release adds the "end". The object itself lives on as part
// of the scene.
TEST_F(CreateModeTest, TheRolloutsOpenBeforeTheFirstMouseEventAndCloseAsTheObjectIsMade) {
    Answer(StopAtRelease);
    ASSERT_TRUE(mode.Start(&cls, views.Get(ViewKind::Top)));
    EXPECT_EQ(EditLog(), std::vector<std::string>{"begin 1 create"});
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(CreateMode::Edited(), mode.Node()->GetObjectRef());
    mode.MouseMove(IPoint2(10, 10));
    mode.ButtonDown(IPoint2(10, 10));
    mode.MouseMove(IPoint2(20, 30));
    EXPECT_EQ(EditLog().size(), 1u);
    EXPECT_EQ(CreateMode::Edited(), mode.Node()->GetObjectRef());
    mode.ButtonUp(IPoint2(20, 30));
    EXPECT_EQ(EditLog(), (std::vector<std::string>{"begin 1 create", "end 1"}));
    EXPECT_EQ(CreateMode::Edited(), nullptr);
    EXPECT_EQ(mode.GetState(), CreateMode::State::Created);
    EXPECT_EQ(cls.alive, 1);
}

// Object 1 is open in the Modify panel when the creation of object 2 starts. Its "end 1" must come
// before "begin 2 create", so that two objects are never edited at once.
TEST_F(CreateModeTest, ACreationTakesTheCommandPanelFromTheModifyPanel) {
    INode* edited = core()->CreateObjectNode(static_cast<Object*>(cls.Create(FALSE)));
    ModifyPanel::Edit(edited, edited->GetObjectRef());
    ASSERT_TRUE(mode.Start(&cls, views.Get(ViewKind::Top)));
    EXPECT_EQ(EditLog(), (std::vector<std::string>{"begin 1 modify", "end 1", "begin 2 create"}));
    EXPECT_EQ(ModifyPanel::Current(), nullptr);
    EXPECT_EQ(CreateMode::Edited(), mode.Node()->GetObjectRef());
}

// However a creation ends, its object has heard EndEditParams once, before it is freed, and the
// Create page shows nothing.
struct EndingCase {
    const char* name;
    // Called with a creation under way: pressed at (1, 1) and dragged to (5, 5).
    std::function<void(CreateMode& mode, RecordingClass& cls, Viewports& views)> end;
    std::vector<std::string> log;  // after the creation's own "begin 1 create"
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

class CreateModeEnding : public CreateModeTest, public testing::WithParamInterface<EndingCase> {};

// The mode is on the heap so that the test can destroy it at a chosen moment. This is the whole
// ending of the "ModeDestroyed" case; in the others it must add nothing to the log.
TEST_P(CreateModeEnding, ClosesTheRolloutsOnce) {
    const size_t blocks = HostHeapLiveBlocks();
    auto running = std::make_unique<CreateMode>();
    ASSERT_TRUE(running->Start(&cls, views.Get(ViewKind::Top)));
    running->ButtonDown(IPoint2(1, 1));
    running->MouseMove(IPoint2(5, 5));
    GetParam().end(*running, cls, views);
    running.reset();
    std::vector<std::string> expected = {"begin 1 create"};
    expected.insert(expected.end(), GetParam().log.begin(), GetParam().log.end());
    // Compared before the clean-up below, which adds entries of its own, such as the end of an
    // object still open in the Modify panel.
    EXPECT_EQ(EditLog(), expected);
    EXPECT_EQ(CreateMode::Edited(), nullptr);
    // The panel is closed before the scene is reset, since one case leaves object 2 open in it.
    // Only then can every object and heap block be gone, including those of a creation that
    // succeeded.
    ModifyPanel::Close();
    ResetScene();
    EXPECT_EQ(cls.alive, 0);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
}

// Each case gives what the log holds after "begin 1 create". A finished object shows only "end 1",
// as it stays in the scene; an abandoned one also shows "gone 1".
const EndingCase kEndings[] = {
    {"Release",
     [](CreateMode& m, RecordingClass&, Viewports&) {
         // Set only now, after the press: this rule stops at any point and would have ended the
         // creation at point 0.
         RecordingObject::callback.answer = [](int msg, int, Matrix3&) {
             return msg == MOUSE_POINT ? CREATE_STOP : CREATE_CONTINUE;
         };
         m.ButtonUp(IPoint2(5, 5));
         // Once made, the object's editing is the Modify panel's business.
         ASSERT_EQ(m.GetState(), CreateMode::State::Created);
     },
     {"end 1"}},
    {"EscapeOrRightClick",
     [](CreateMode& m, RecordingClass&, Viewports&) { m.Abort(IPoint2()); },
     {"end 1", "gone 1"}},
    {"CallbackAborts",
     [](CreateMode& m, RecordingClass&, Viewports&) {
         RecordingObject::callback.answer = [](int, int, Matrix3&) { return CREATE_ABORT; };
         m.MouseMove(IPoint2(6, 6));
     },
     {"end 1", "gone 1"}},
    {"NodeDeleted",
     [](CreateMode&, RecordingClass&, Viewports&) { ResetScene(); },
     {"end 1", "gone 1"}},
    {"ModeDestroyed", [](CreateMode&, RecordingClass&, Viewports&) {}, {"end 1", "gone 1"}},
    {"AnotherCreation",
     [](CreateMode&, RecordingClass& cls, Viewports& views) {
         // Starting the second mode ends the first one's creation before its own begins. It is
         // destroyed at the end of this function, still running, which gives "end 2" and "gone 2".
         CreateMode other;
         ASSERT_TRUE(other.Start(&cls, views.Get(ViewKind::Front)));
         EXPECT_EQ(CreateMode::Edited(), other.Node()->GetObjectRef());
     },
     {"end 1", "gone 1", "begin 2 create", "end 2", "gone 2"}},
    {"ModifyPanelEdits",
     [](CreateMode&, RecordingClass& cls, Viewports&) {
         INode* node =
             GetCOREInterface()->CreateObjectNode(static_cast<Object*>(cls.Create(FALSE)));
         // Object 2 is already in the scene here, but making it logs nothing; editing it ends the
         // creation of object 1 first.
         ModifyPanel::Edit(node, node->GetObjectRef());
     },
     {"end 1", "gone 1", "begin 2 modify"}},
    {"ModifyPanelEditsTheNewNode",
     [](CreateMode& m, RecordingClass&, Viewports&) {
         // The node to edit is the one being created. Taking the panel aborts the creation and
         // removes that node, so the panel must end up with nothing instead of a freed object.
         ModifyPanel::Edit(m.Node(), m.Node()->GetObjectRef());
         EXPECT_EQ(ModifyPanel::Current(), nullptr);
         EXPECT_EQ(GetCOREInterface()->NumSceneNodes(), 0);
     },
     {"end 1", "gone 1"}},
};

INSTANTIATE_TEST_SUITE_P(Endings, CreateModeEnding, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<EndingCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
