/*
 * Runs the modifier's About dialog modally and checks where it opens, what it returns and which
 * input closes it. Each test readies the responder and the DialogUser's steps before Show, because
 * that call returns only once the dialog has ended.
 */
#include <gtest/gtest.h>

#include "modifier/mod_about_dialog.h"
#include "modifier_support.h"
#include "resources/tavrinmod_resource.h"
#include "tests/support/dialog_user.h"
#include "tests/support/rollout_controls.h"

namespace {

using Step = DialogUser::Step;
using automation::ModalAnswer;

// The modifier's About dialog, shown as its button shows it: template 163 of the plug-in over
// the host's main window.
class ModifierAbout : public SceneTest {
protected:
    // GetModuleHandleA finds a module but does not load it, so the plug-in must already be in the
    // process.
    INT_PTR Show() {
        return DialogBoxParamA(GetModuleHandleA("tavrinmod.dlm"), MAKEINTRESOURCEA(IDD_ABOUT),
                               core()->GetMAXHWnd(), ModAboutDlgProc, 0);
    }
    automation::ModalResponder responder;
};

TEST_F(ModifierAbout, OpensCentredOnItsParentWithItsCaption) {
    responder.Expect(ModalAnswer::Press(IDOK));
    DialogUser user(responder, {Step::CloseBox});
    EXPECT_EQ(Show(), 1);
    ASSERT_EQ(responder.Seen().size(), 1u);
    EXPECT_EQ(responder.Seen()[0].caption, "About Tavrin Modifier");
    EXPECT_EQ(responder.Seen()[0].owner, core()->GetMAXHWnd());
    RECT main;
    GetWindowRect(core()->GetMAXHWnd(), &main);
    EXPECT_NEAR(CentreOf(user.Result().rect).x, CentreOf(main).x, 1);
    EXPECT_NEAR(CentreOf(user.Result().rect).y, CentreOf(main).y, 1);
}

TEST_F(ModifierAbout, StaysUpForClicksEnterAndEscapeAndClosesOnlyByItsCloseBox) {
    responder.Expect(ModalAnswer::Press(IDOK));
    // CloseBox comes last because the modal call cannot return until something ends the dialog.
    // openAfter has one entry for each step, in the same order.
    DialogUser user(responder, {Step::LeftClick, Step::RightClick, Step::MiddleClick, Step::Enter,
                                Step::Escape, Step::CloseBox});
    EXPECT_EQ(Show(), 1);
    EXPECT_EQ(user.Result().openAfter, (std::vector<bool>{true, true, true, true, true, false}));
}

}  // namespace
