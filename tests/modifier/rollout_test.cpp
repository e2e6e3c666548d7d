/*
 * Works the modifier's rollout as a user would and checks what follows in the parameter block, the
 * windows and the pages opened. The base fixture opens a rollout on a node that carries the
 * modifier, and tests reach its controls by ID. Modal dialogs are answered by a responder, whose
 * answers must be queued before the click that opens the dialog, because that click returns only
 * when the dialog has closed. A second fixture adds private settings and a record of opened pages
 * for the Help and banner links.
 */
#include <gtest/gtest.h>

#include "core/plugin_settings.h"
#include "host/automation/modal_responder.h"
#include "hostsdk/modify_panel.h"
#include "hostsdk/pick_mode.h"
#include "modifier_support.h"
#include "resources/tavrinmod_resource.h"
#include "tests/support/edited_rollout.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/opened_pages.h"
#include "tests/support/resource_counts.h"
#include "tests/support/rollout_controls.h"
#include "tests/support/settings_folder.h"
#include "tests/support/unstartable_browser.h"

namespace {

// A node carrying the modifier, its modifier opened for editing.
class ModifierRollout : public EditedRollout {
protected:
    // The order counts: the modifier has to be on the node, and the node selected, before the
    // rollout is opened on them. Nothing is deleted here, as the modifier now sits on a node of
    // the scene.
    void SetUp() override {
        EditedRollout::SetUp();
        node =
            core()->CreateObjectNode(NewTriObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
        mod = NewModifier();
        ASSERT_NE(mod, nullptr);
        node->AddModifier(mod);
        core()->SelectNode(node);
        Edit(node, mod, IDC_BANNER, "117");
    }

    INode* node = nullptr;
    TavrinModifier* mod = nullptr;
};

TEST_F(ModifierRollout, OpensWithItsPlainTitleAndTheDefaultsOfANewModifier) {
    std::vector<std::string> statics;
    // Walks the direct children of the rollout. Window class names ignore case, hence lstrcmpiA,
    // and the banner is left out because it is a static control as well. Just one static text must
    // remain, the title.
    for (HWND c = GetWindow(rollout, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = "";
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "Static") == 0 && GetDlgCtrlID(c) != IDC_BANNER)
            statics.push_back(TextOf(c));
    }
    EXPECT_EQ(statics, std::vector<std::string>{"Tavrin"}) << "not letter-spaced";
    EXPECT_EQ(IsDlgButtonChecked(rollout, IDC_MAP_CHANNEL), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(rollout, IDC_VERTEX_COLOR), BST_UNCHECKED);
    EXPECT_EQ(TextOf(Control(IDC_CHANNEL_EDIT)), "1");
}

// The scene holds three nodes by now: the fixture's own, the frame and a second mesh. Only the
// frame may be offered.
TEST_F(ModifierRollout, ThePickButtonOffersFramesOnlyAndIsLabelledWithThePickedOne) {
    INode* frameNode = core()->CreateObjectNode(NewFrame());
    frameNode->SetName("frame");
    core()
        ->CreateObjectNode(NewTriObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}))
        ->SetName("mesh");
    HWND pick = Control(IDC_PICK_FRAME);
    // SendMessageA returns after the button has handled the click, so the pick mode can be checked
    // at once.
    SendMessageA(pick, BM_CLICK, 0, 0);
    ASSERT_NE(GetCurPickMode(), nullptr);
    Tab<INode*> offered;
    GetPickableNodes(offered);
    ASSERT_EQ(offered.Count(), 1);
    EXPECT_EQ(offered[0], frameNode);
    // Picking must do two things: store the node in the parameter block and put its name on the
    // button.
    ASSERT_TRUE(PickNode(frameNode));
    EXPECT_EQ(mod->pblock->GetINode(uvw_frame), frameNode);
    EXPECT_EQ(TextOf(pick), "frame");
}

TEST_F(ModifierRollout, ImageButtonsShowTheirImagesAndTooltips) {
    EXPECT_EQ(TooltipOf(Control(IDC_ABOUT_BUTTON)), "About Tavrin");
    EXPECT_EQ(TooltipOf(Control(IDC_HELP_BUTTON)), "Tavrin Help");
    HIMAGELIST about = ImageListOf(Control(IDC_ABOUT_BUTTON));
    HIMAGELIST help = ImageListOf(Control(IDC_HELP_BUTTON));
    ASSERT_NE(about, nullptr);
    ASSERT_NE(help, nullptr);
    // Each button has a list of its own holding a single image, so the two handles must differ.
    EXPECT_NE(about, help);
    for (HIMAGELIST list : {about, help}) EXPECT_EQ(ImageList_GetImageCount(list), 1);
}

// The same handles after ten reopenings show that the lists outlive the rollout and are not made
// anew each time it opens.
TEST_F(ModifierRollout, ImageListsAreMadeOnceAndAreTheModifiersOwn) {
    HIMAGELIST about = ImageListOf(Control(IDC_ABOUT_BUTTON));
    HIMAGELIST help = ImageListOf(Control(IDC_HELP_BUTTON));
    for (int i = 0; i < 10; ++i) {
        Close();
        Open();
        EXPECT_EQ(ImageListOf(Control(IDC_ABOUT_BUTTON)), about) << i;
        EXPECT_EQ(ImageListOf(Control(IDC_HELP_BUTTON)), help) << i;
    }
    // The frame's rollout shows the frame plug-in's lists, not these.
    TavrinFrame* frame = NewFrame();
    ModifyPanel::Edit(core()->CreateObjectNode(frame), frame);
    HWND frameRollout = frame->GetParamBlock(0)->GetMap()->GetHWnd();
    HIMAGELIST frameAbout = ImageListOf(GetDlgItem(frameRollout, 1152));
    EXPECT_NE(frameAbout, nullptr);
    EXPECT_NE(frameAbout, about);
    EXPECT_NE(frameAbout, help);
    // Editing has moved on to the frame, so the inherited member is pointed at the rollout that is
    // open now.
    rollout = frameRollout;
}

TEST_F(ModifierRollout, AHundredOpeningsLeaveNoWindowGdiObjectOrHeapBlockBehind) {
    ExpectOpeningsLeaveNothingBehind(100);
}

TEST_F(ModifierRollout, AboutOpensCentredOverTheMainWindowAndOnlyItsCloseBoxClosesIt) {
    using automation::ModalAnswer;
    RECT shown = {};
    // The position has to be taken while the dialog is up, since its window is gone when the click
    // returns. A right edge of 0 marks the rectangle as not yet filled, so only the first showing
    // is measured.
    responder.OnModal([&](const automation::ModalRecord& r) {
        if (r.caption == "About Tavrin Modifier" && shown.right == 0)
            GetWindowRect(ThreadDialog(r.caption), &shown);
    });
    // A dialog still open after an answer takes the next one.
    responder.Expect(ModalAnswer::Click(20, 40));
    responder.Expect(ModalAnswer::Enter());
    responder.Expect(ModalAnswer::Escape());
    responder.Expect(ModalAnswer::CloseBox());
    // A click inside the dialog, Enter and Escape must each leave it open, so a single opening
    // uses up all four answers and gives four records. Had an earlier answer closed it, the later
    // ones would remain unused and AllAnswered would be false.
    Click(Control(IDC_ABOUT_BUTTON));
    EXPECT_TRUE(responder.AllAnswered()) << "the first answers left it open";
    ASSERT_EQ(responder.Seen().size(), 4u);
    for (const automation::ModalRecord& r : responder.Seen()) {
        EXPECT_EQ(r.caption, "About Tavrin Modifier");
        EXPECT_EQ(r.owner, core()->GetMAXHWnd()) << "not the rollout";
        EXPECT_FALSE(r.stillOpen);
        EXPECT_EQ(r.failure, "");
    }
    RECT main;
    GetWindowRect(core()->GetMAXHWnd(), &main);
    // One pixel of tolerance covers the rounding when an odd width or height is halved.
    EXPECT_NEAR(CentreOf(shown).x, CentreOf(main).x, 1);
    EXPECT_NEAR(CentreOf(shown).y, CentreOf(main).y, 1);
}

TEST_F(ModifierRollout, AboutOpenedManyTimesLeavesNoWindowOrGdiObjectBehind) {
    auto showOnce = [&] {
        responder.Expect(automation::ModalAnswer::CloseBox());
        Click(Control(IDC_ABOUT_BUTTON));
    };
    // The first showing comes before the counts are taken, so anything made once and kept does not
    // pass for a leak. With the 20 that follow, the responder sees 21 dialogs.
    showOnce();
    const int windows = test_support::ThreadWindowCount();
    const int gdi = test_support::LiveGdiObjects();
    for (int i = 0; i < 20; ++i) showOnce();
    EXPECT_EQ(test_support::ThreadWindowCount(), windows);
    EXPECT_EQ(test_support::LiveGdiObjects(), gdi) << "the About picture is freed with the dialog";
    EXPECT_EQ(responder.Seen().size(), 21u);
}

// The settings in a configuration directory of the test's own, the browser a recorder.
class ModifierRolloutPages : public ModifierRollout {
protected:
    void Set(const char* key, const char* value) { settings.Set(key, value); }
    std::string Get(const char* key) { return settings.Get(key); }

    // Both members are constructed before SetUp runs, so they are in place by the time the rollout
    // opens.
    SettingsFolder settings{"modifier-pages"};
    OpenedPages pages;
};

// Each click is followed by a look at what was opened: the shell starts the browser and
// returns, so two clicks in a row could be seen in either order.
TEST_F(ModifierRolloutPages, HelpAndBannerOpenTheirDefaultPagesWithoutWritingTheSettings) {
    Click(Control(IDC_HELP_BUTTON));
    EXPECT_EQ(pages.Opened(), std::vector<std::string>{kHelpUrlDefault});
    Click(Control(IDC_BANNER));
    EXPECT_EQ(pages.Opened(), (std::vector<std::string>{kHelpUrlDefault, kBannerUrlDefault}));
    // The settings file must not even exist after two clicks, so both addresses came from the
    // built-in defaults.
    EXPECT_EQ(GetFileAttributesA(settings.Ini().c_str()), INVALID_FILE_ATTRIBUTES)
        << "a click reads the settings, never writes them";

    // Writing an unrelated key creates the file. The click that follows then shows that an
    // existing file without the two addresses does not get them added either.
    Set("Threads", "1");
    Click(Control(IDC_BANNER));
    EXPECT_EQ(Get("HelpURL"), "(missing)");
    EXPECT_EQ(Get("BannerURL"), "(missing)");
}

// An address of 1,500 characters crashed the shell under wine: the click says why it opens
// nothing.
TEST_F(ModifierRolloutPages, ABannerAddressTooLongIsRefusedWithAMessage) {
    // The part before the padding has 24 characters, and 24 + 1476 = 1500, the length the message
    // must report.
    const std::string address = "https://www.example.com/" + std::string(1476, 'b');
    Set("BannerURL", address.c_str());
    responder.Expect(automation::ModalAnswer::Press(IDOK));
    // Counting the dialogs seen so far makes index seen the message of this click, whatever came
    // before.
    const size_t seen = responder.Seen().size();
    Click(Control(IDC_BANNER));
    EXPECT_EQ(pages.Opened(), std::vector<std::string>{});
    ASSERT_EQ(responder.Seen().size(), seen + 1);
    EXPECT_EQ(responder.Seen()[seen].caption, "Tavrin");
    EXPECT_NE(responder.Seen()[seen].text.find("BannerURL"), std::string::npos);
    EXPECT_NE(responder.Seen()[seen].text.find("1500 characters long"), std::string::npos);
}

// The settings change while the rollout stays open, so each click must read them afresh for the
// new addresses to take effect.
TEST_F(ModifierRolloutPages, TheyOpenTheUsersAddressesAndNothingButWebAddresses) {
    Set("HelpURL", "https://help.example.com/tavrin");
    Set("BannerURL", "http://www.example.com/tavrin");
    Click(Control(IDC_BANNER));
    EXPECT_EQ(pages.Opened(), std::vector<std::string>{"http://www.example.com/tavrin"});
    Click(Control(IDC_HELP_BUTTON));
    const std::vector<std::string> both = {"http://www.example.com/tavrin",
                                           "https://help.example.com/tavrin"};
    EXPECT_EQ(pages.Opened(), both);
    // None of the next three addresses starts with http or https. The list must stay at the two
    // pages opened above, which shows that none of them was passed on.
    Set("HelpURL", OpenedPages::Recorder().c_str());
    Set("BannerURL", "tavrin-recorder:banner");
    Click(Control(IDC_HELP_BUTTON));
    Click(Control(IDC_BANNER));
    Set("BannerURL", "javascript:alert(1)");
    Click(Control(IDC_BANNER));
    EXPECT_EQ(pages.Opened(), both);
}

// A click whose page the shell cannot open says so: each click gets its own message.
TEST_F(ModifierRolloutPages, AClickWhosePageCannotBeOpenedSaysWhy) {
    UnstartableBrowser browser;
    ASSERT_TRUE(browser.Installed());
    // Two answers are queued, one for each click. The messages are then read in click order, Help
    // at seen and the banner at seen + 1.
    responder.Expect(automation::ModalAnswer::Press(IDOK));
    responder.Expect(automation::ModalAnswer::Press(IDOK));
    const size_t seen = responder.Seen().size();
    Click(Control(IDC_HELP_BUTTON));
    Click(Control(IDC_BANNER));
    EXPECT_EQ(pages.Opened(), std::vector<std::string>{});
    ASSERT_EQ(responder.Seen().size(), seen + 2);
    // Both messages differ only in the address they name; the reason after it is the same.
    const std::string because = " could not be opened: File not found.";
    EXPECT_EQ(responder.Seen()[seen].text,
              "The web page " + std::string(kHelpUrlDefault) + because);
    EXPECT_EQ(responder.Seen()[seen + 1].text,
              "The web page " + std::string(kBannerUrlDefault) + because);
    for (size_t i = seen; i < responder.Seen().size(); ++i) {
        EXPECT_EQ(responder.Seen()[i].caption, "Tavrin");
        // The owner is the main window, not the rollout that was clicked.
        EXPECT_EQ(responder.Seen()[i].owner, core()->GetMAXHWnd());
    }
}

}  // namespace
