/*
 * Drives the frame object's rollout as a user would and checks what it shows and does. The fixture
 * opens the rollout on a new, selected frame node, and the tests then click its controls and look
 * at texts, images, pick mode, message boxes and opened pages. Modal boxes block the click that
 * raises them, so their answers are queued with the responder first. Several tests close and
 * reopen the rollout, or show a dialog many times, to find out what is kept and what is freed.
 */
#include <gtest/gtest.h>

#include "core/plugin_settings.h"
#include "frame_support.h"
#include "host/automation/modal_responder.h"
#include "hostsdk/modify_panel.h"
#include "hostsdk/pick_mode.h"
#include "resources/tavrin_resource.h"
#include "tests/support/case_name.h"
#include "tests/support/edited_rollout.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/opened_pages.h"
#include "tests/support/resource_counts.h"
#include "tests/support/rollout_controls.h"
#include "tests/support/settings_folder.h"

namespace {

using automation::ModalAnswer;

// A frame node opened for editing.
class FrameRollout : public EditedRollout {
protected:
    // The base set-up comes first because core() is used right after it. The node is selected
    // before Edit opens the rollout on it. When the assertion on frame fails, gtest skips the test
    // body, so tests can use frame without checking it.
    void SetUp() override {
        EditedRollout::SetUp();
        frame = NewFrame();
        ASSERT_NE(frame, nullptr);
        frameNode = core()->CreateObjectNode(frame);
        core()->SelectNode(frameNode);
        Edit(frameNode, frame, IDC_TITLE, "180");
    }

    TavrinObject* frame = nullptr;
    INode* frameNode = nullptr;
};

TEST_F(FrameRollout, OpensWithTheLetterSpacedTitleAndPickObject) {
    EXPECT_EQ(TextOf(Control(IDC_TITLE)), "T a v r i n");
    EXPECT_EQ(TextOf(Control(IDC_PICK_MESH)), "Pick Object");
}

TEST_F(FrameRollout, OpensWithThePickedMeshsNameOnThePickButton) {
    // The mesh is set while the rollout is closed, so the name on the button must come from
    // opening it and not from an update of an open one.
    Close();
    INode* mesh =
        core()->CreateObjectNode(NewTriObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    frame->SetUVWMesh(0, mesh);
    Open();
    EXPECT_EQ(TextOf(Control(IDC_PICK_MESH)), mesh->GetName());
    EXPECT_EQ(TextOf(Control(IDC_TITLE)), "T a v r i n");
}

// Gives the names of the nodes the host offers for picking, in the host's order. The test below
// calls it while its pick mode is running.
std::vector<std::string> PickableNames() {
    Tab<INode*> nodes;
    GetPickableNodes(nodes);
    std::vector<std::string> names;
    for (int i = 0; i < nodes.Count(); ++i) names.push_back(nodes[i]->GetName());
    return names;
}

TEST_F(FrameRollout, ThePickButtonOffersGeometryOnlyAndShowsThePickedMeshsName) {
    INode* mesh =
        core()->CreateObjectNode(NewTriObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    mesh->SetName("unwrapped");
    // A second frame in the scene shows that the pick list is filtered: without a filter its name
    // would turn up beside "unwrapped".
    core()->CreateObjectNode(NewFrame())->SetName("another frame");
    HWND pick = Control(IDC_PICK_MESH);

    SendMessageA(pick, BM_CLICK, 0, 0);
    ASSERT_NE(GetCurPickMode(), nullptr);
    EXPECT_EQ(PickableNames(), std::vector<std::string>{"unwrapped"}) << "no helpers";
    PressKeyEscape(pick);
    EXPECT_EQ(GetCurPickMode(), nullptr);
    EXPECT_EQ(frame->UVWMeshNode(), nullptr) << "Escape changes nothing";
    EXPECT_EQ(TextOf(pick), "Pick Object");

    // The second round picks for real. The frame's own node is refused, and the mode goes on
    // afterwards, since the next PickNode succeeds without another click on the button. The
    // accepted pick ends the mode.
    SendMessageA(pick, BM_CLICK, 0, 0);
    EXPECT_FALSE(PickNode(frameNode));
    ASSERT_TRUE(PickNode(mesh));
    EXPECT_EQ(frame->UVWMeshNode(), mesh);
    EXPECT_EQ(TextOf(pick), "unwrapped");
    EXPECT_EQ(GetCurPickMode(), nullptr);
}

TEST_F(FrameRollout, ImageButtonsShowTheirImagesAndTooltips) {
    EXPECT_EQ(TooltipOf(Control(IDC_ABOUT_BUTTON)), "About Tavrin");
    EXPECT_EQ(TooltipOf(Control(IDC_HELP_BUTTON)), "Tavrin Help");
    HIMAGELIST about = ImageListOf(Control(IDC_ABOUT_BUTTON));
    HIMAGELIST help = ImageListOf(Control(IDC_HELP_BUTTON));
    ASSERT_NE(about, nullptr);
    ASSERT_NE(help, nullptr);
    // The two buttons must have lists of their own; a shared list would pass the count and size
    // checks below.
    EXPECT_NE(about, help);
    for (HIMAGELIST list : {about, help}) {
        EXPECT_EQ(ImageList_GetImageCount(list), 1);
        int w = 0, h = 0;
        ImageList_GetIconSize(list, &w, &h);
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 16);
    }
}

// Draws image 0 of a list on white and counts its pixels: those left white (the mask let the
// background through) and those in the mark's colour.
struct Drawn {
    int white = 0, green = 0, blue = 0;
};
// The caller keeps ownership of the list; the bitmap and the device context made here are freed
// before returning. The bitmap is 16 by 16, the size the image list test requires.
Drawn DrawOnWhite(HIMAGELIST list) {
    BITMAPINFO info = {};
    // At 32 bits a pixel the rows need no padding, so the bitmap is 16 * 16 = 256 consecutive
    // DWORDs. The negative height stores the top row first.
    info.bmiHeader = {sizeof info.bmiHeader, 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    PatBlt(dc, 0, 0, 16, 16, WHITENESS);
    ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);
    // GDI may batch drawing calls. Flushing makes sure they have reached the bitmap before its
    // memory is read directly.
    GdiFlush();
    Drawn d;
    for (int i = 0; i < 256; ++i) {
        // A pixel is laid out as 0x00RRGGBB. The top byte carries no colour and is masked off, or
        // white might not compare equal to 0xFFFFFF.
        const DWORD p = static_cast<const DWORD*>(bits)[i] & 0xFFFFFF;
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        d.white += p == 0xFFFFFF;
        // A colour counts when it exceeds both others by more than 40. A pixel of (0, 128, 0) is
        // green, while (128, 128, 128) and white have no leading channel and count as neither
        // green nor blue.
        d.green += g > r + 40 && g > b + 40;
        d.blue += b > r + 40 && b > g + 40;
    }
    // A bitmap cannot be deleted properly while it is selected into a device context, so the old
    // one goes back first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    return d;
}

TEST_F(FrameRollout, AboutShowsAGreenMarkAndHelpABlueOneOnTheButtonsFace) {
    const Drawn about = DrawOnWhite(ImageListOf(Control(IDC_ABOUT_BUTTON)));
    const Drawn help = DrawOnWhite(ImageListOf(Control(IDC_HELP_BUTTON)));
    // 128 is half of the 256 pixels: more than half the image has to let the white through.
    EXPECT_GT(about.white, 128) << "the mask keeps the grey out";
    EXPECT_GT(about.green, 10);
    EXPECT_EQ(about.blue, 0);
    EXPECT_GT(help.white, 128);
    EXPECT_GT(help.blue, 10);
    EXPECT_EQ(help.green, 0);
}

// The handles are taken before the first Close and compared after each reopening, so a list
// rebuilt for every rollout would show up as a different handle or as a dead one while closed.
TEST_F(FrameRollout, ImageListsAreMadeOnceAndOutliveTheRollouts) {
    HIMAGELIST about = ImageListOf(Control(IDC_ABOUT_BUTTON));
    HIMAGELIST help = ImageListOf(Control(IDC_HELP_BUTTON));
    for (int i = 0; i < 10; ++i) {
        Close();
        EXPECT_EQ(ImageList_GetImageCount(about), 1) << "kept while no rollout is open";
        Open();
        EXPECT_EQ(ImageListOf(Control(IDC_ABOUT_BUTTON)), about) << i;
        EXPECT_EQ(ImageListOf(Control(IDC_HELP_BUTTON)), help) << i;
    }
}

TEST_F(FrameRollout, AHundredOpeningsLeaveNoWindowGdiObjectOrHeapBlockBehind) {
    ExpectOpeningsLeaveNothingBehind(100);
}

struct FileButtonCase {
    const char* name;
    int id;
};

const FileButtonCase kFileButtons[] = {{"save", IDC_SAVE}, {"load", IDC_LOAD}};

class FrameRolloutFileButton : public FrameRollout,
                               public testing::WithParamInterface<FileButtonCase> {};

TEST_P(FrameRolloutFileButton, OwnsItsMessageByTheRollout) {
    // With a mesh picked and no node selected, the button asks for one frame.
    frame->SetUVWMesh(
        0, core()->CreateObjectNode(NewTriObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}})));
    core()->ClearNodeSelection();
    // The count is taken first so that only a box raised by this click can satisfy the check.
    const size_t before = responder.Seen().size();
    // The answer has to be queued before the click: SendMessageA does not return until the handler
    // has finished, and the handler waits in the message box.
    responder.Expect(ModalAnswer::Press(IDOK));
    SendMessageA(Control(GetParam().id), BM_CLICK, 0, 0);
    ASSERT_EQ(responder.Seen().size(), before + 1);
    const automation::ModalRecord& box = responder.Seen().back();
    EXPECT_EQ(box.text, "Please select just one Tavrin");
    // Windows keeps a top-level owner: the command panel holding the rollout.
    EXPECT_EQ(box.owner, GetAncestor(rollout, GA_ROOT));
    EXPECT_NE(box.owner, core()->GetMAXHWnd());
}

INSTANTIATE_TEST_SUITE_P(Buttons, FrameRolloutFileButton, testing::ValuesIn(kFileButtons),
                         ByCaseName());

// One way to dismiss the About dialog. Each runs as a test of its own, so each must close the
// dialog by itself.
struct AboutAnswerCase {
    const char* name;
    ModalAnswer answer;
};

const AboutAnswerCase kAboutAnswers[] = {{"a click", ModalAnswer::Click(20, 40)},
                                         {"enter", ModalAnswer::Enter()},
                                         {"escape", ModalAnswer::Escape()},
                                         {"its close box", ModalAnswer::CloseBox()}};

class FrameRolloutAbout : public FrameRollout,
                          public testing::WithParamInterface<AboutAnswerCase> {};

TEST_P(FrameRolloutAbout, OpensCentredOverTheMainWindowAndCloses) {
    RECT shown = {};
    // The rectangle is read in a callback while the dialog is up, because its window no longer
    // exists once Click returns. The callback writes to the local variable shown, so it must not
    // run after this test ends.
    responder.OnModal(
        [&](const automation::ModalRecord& r) { GetWindowRect(ThreadDialog(r.caption), &shown); });
    RECT main;
    GetWindowRect(core()->GetMAXHWnd(), &main);
    const size_t before = responder.Seen().size();
    responder.Expect(GetParam().answer);
    Click(Control(IDC_ABOUT_BUTTON));
    ASSERT_EQ(responder.Seen().size(), before + 1) << "one answer closed it";
    const automation::ModalRecord& about = responder.Seen().back();
    EXPECT_EQ(about.caption, "About Tavrin");
    EXPECT_EQ(about.owner, core()->GetMAXHWnd()) << "not the rollout";
    EXPECT_FALSE(about.stillOpen);
    EXPECT_EQ(about.failure, "");
    // One pixel of tolerance allows for the rounding when an odd width or height is halved.
    EXPECT_NEAR(CentreOf(shown).x, CentreOf(main).x, 1);
    EXPECT_NEAR(CentreOf(shown).y, CentreOf(main).y, 1);
    EXPECT_TRUE(responder.AllAnswered());
}

INSTANTIATE_TEST_SUITE_P(Answers, FrameRolloutAbout, testing::ValuesIn(kAboutAnswers),
                         ByCaseName());

TEST_F(FrameRollout, AboutOpenedManyTimesLeavesNoWindowOrGdiObjectBehind) {
    auto showOnce = [&] {
        responder.Expect(ModalAnswer::Escape());
        Click(Control(IDC_ABOUT_BUTTON));
    };
    // Wine makes some objects of its own on a dialog's first showings, and keeps them.
    showOnce();
    showOnce();
    // The baselines are taken after the two warm-up showings, so objects kept from those do not
    // count as leaks in the twenty that follow.
    const int windows = test_support::ThreadWindowCount();
    const int gdi = test_support::LiveGdiObjects();
    for (int i = 0; i < 20; ++i) showOnce();
    EXPECT_EQ(test_support::ThreadWindowCount(), windows);
    EXPECT_EQ(test_support::LiveGdiObjects(), gdi) << "the About picture is freed with the dialog";
    // Two warm-up showings and twenty counted ones make 22; fewer would mean that some click
    // opened no dialog and the leak check proved little.
    EXPECT_EQ(responder.Seen().size(), 22u);
}

// The settings in a configuration directory of the test's own, the browser a recorder.
class FrameRolloutPages : public FrameRollout {
protected:
    void Set(const char* key, const char* value) { settings.Set(key, value); }

    // As members, both exist before SetUp opens the rollout and last until TearDown is over. They
    // are destroyed in reverse order, pages before settings.
    SettingsFolder settings{"frame-pages"};
    OpenedPages pages;
};

// A click reads the settings and writes none: with no Tavrin.ini the default page opens and
// the file stays missing.
TEST_F(FrameRolloutPages, HelpOpensTheDefaultPageWithoutWritingTheSettings) {
    Click(Control(IDC_HELP_BUTTON));
    EXPECT_EQ(pages.Opened(), std::vector<std::string>{kHelpUrlDefault});
    // This attribute value is how Windows reports that the file does not exist.
    EXPECT_EQ(GetFileAttributesA(settings.Ini().c_str()), INVALID_FILE_ATTRIBUTES);

    Set("HelpURL", "https://help.example.com/tavrin?from=frame");
    Click(Control(IDC_HELP_BUTTON));
    // The recorder accumulates, so the first page is still in the list. The changed setting takes
    // effect with the rollout still open, which shows that it is read at each click.
    EXPECT_EQ(pages.Opened(), (std::vector<std::string>{
                                  kHelpUrlDefault, "https://help.example.com/tavrin?from=frame"}));
}

// The first two clicks must open nothing. The third, with a plain web address, shows that the
// button and the recorder were working all along, so the empty result before it means something.
TEST_F(FrameRolloutPages, HelpOpensNothingButAWebAddress) {
    Set("HelpURL", OpenedPages::Recorder().c_str());
    Click(Control(IDC_HELP_BUTTON));
    Set("HelpURL", "tavrin-recorder:help");
    Click(Control(IDC_HELP_BUTTON));
    Set("HelpURL", "https://example.org/after");
    Click(Control(IDC_HELP_BUTTON));
    EXPECT_EQ(pages.Opened(), std::vector<std::string>{"https://example.org/after"});
}

}  // namespace
