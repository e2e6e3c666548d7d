/*
 * Opens the frame's About dialog modally and checks its place, caption and owner, and that each
 * listed kind of user input closes it with result 1. Show blocks until the dialog ends, so the
 * responder and a DialogUser must be set up before it, and what they recorded is read after it
 * returns.
 */
#include "frame/about_dialog.h"

#include <gtest/gtest.h>

#include "frame_support.h"
#include "resources/tavrin_resource.h"
#include "tests/support/dialog_user.h"
#include "tests/support/rollout_controls.h"

namespace {

using Step = DialogUser::Step;
using automation::ModalAnswer;

// The frame's About dialog, shown as its button shows it: template 109 of the plug-in over the
// host's main window.
class FrameAbout : public SceneTest {
protected:
    INT_PTR Show() {
        return DialogBoxParamA(GetModuleHandleA("tavrin.dlo"), MAKEINTRESOURCEA(IDD_ABOUT),
                               core()->GetMAXHWnd(), AboutDlgProc, 0);
    }
    automation::ModalResponder responder;
};

TEST_F(FrameAbout, OpensCentredOnItsParentWithItsCaption) {
    responder.Expect(ModalAnswer::Press(IDOK));
    DialogUser user(responder, {});
    EXPECT_EQ(Show(), 1);
    ASSERT_NE(user.Result().dialog, nullptr);
    ASSERT_EQ(responder.Seen().size(), 1u);
    EXPECT_EQ(responder.Seen()[0].caption, "About Tavrin");
    EXPECT_EQ(responder.Seen()[0].owner, core()->GetMAXHWnd());
    RECT main;
    GetWindowRect(core()->GetMAXHWnd(), &main);
    // One pixel of slack, as halving an odd size in whole pixels can round either way.
    EXPECT_NEAR(CentreOf(user.Result().rect).x, CentreOf(main).x, 1);
    EXPECT_NEAR(CentreOf(user.Result().rect).y, CentreOf(main).y, 1);
}

class FrameAboutCloses : public FrameAbout, public testing::WithParamInterface<Step> {};

TEST_P(FrameAboutCloses, AtOnceWithResultOne) {
    // The responder's own answer comes after the step, when the dialog has gone.
    responder.Expect(ModalAnswer::Press(IDOK));
    DialogUser user(responder, {GetParam()});
    EXPECT_EQ(Show(), 1);
    // One step was given, so there is one entry; false means the step itself closed the dialog,
    // not the responder's later IDOK.
    EXPECT_EQ(user.Result().openAfter, std::vector<bool>{false});
}

INSTANTIATE_TEST_SUITE_P(EveryWay, FrameAboutCloses,
                         testing::Values(Step::LeftClick, Step::RightClick, Step::MiddleClick,
                                         Step::Enter, Step::Escape, Step::CloseBox));

}  // namespace
