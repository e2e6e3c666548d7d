/*
 * Drives the custom button, edit and spinner controls with window messages and checks the result
 * from both sides: the state their interfaces report and the notifications their parent receives.
 * A ControlHost acts as that parent and records what arrives, and its counts add up over a whole
 * test. Interfaces are obtained from a window handle and released separately from the window, so
 * either may go first. The spinner tests share a fixture that links a spinner to an edit field, so
 * a value set on one side has to appear on the other.
 */
#include "hostsdk/custom_controls.h"

#include <gtest/gtest.h>

#include <string>

#include "control_host.h"
#include "hostsdk/heap.h"
#include "tests/support/rollout_controls.h"

namespace {

TEST(CustButton, AClickTellsTheParentAndACheckButtonTogglesFirst) {
    ControlHost host;
    HWND w = host.Add(CUSTBUTTONWINDOWCLASS, "Pick", 10, 5, 5, 80, 20);
    ICustButton* button = GetICustButton(w);
    ASSERT_NE(button, nullptr);
    ClickAt(w, 10, 10);
    EXPECT_EQ(host.Count(WM_COMMAND, 10), 1);
    EXPECT_FALSE(button->IsChecked()) << "a push button does not stay in";

    // From here a click flips the state and leaves it there: the first BM_CLICK checks the button,
    // the second unchecks it. The count of 2 includes the mouse click made while it was still a
    // push button.
    button->SetType(CBT_CHECK);
    SendMessageA(w, BM_CLICK, 0, 0);
    EXPECT_EQ(host.Count(WM_COMMAND, 10), 2);
    EXPECT_TRUE(button->IsChecked());
    SendMessageA(w, BM_CLICK, 0, 0);
    EXPECT_FALSE(button->IsChecked());
    ReleaseICustButton(button);
}

TEST(CustButton, ReleasingTheMouseOutsideIsNoClick) {
    ControlHost host;
    HWND w = host.Add(CUSTBUTTONWINDOWCLASS, "A", 11, 5, 5, 30, 20);
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The button is 30 by 20, so client point (100, 100) lies outside it, and the release there
    // must cancel the press.
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    EXPECT_EQ(host.Count(WM_COMMAND, 11), 0);
    // SendMessage delivers mouse messages even to a disabled window, which real input would not
    // reach, so the control itself has to ignore them.
    EnableWindow(w, FALSE);
    ClickAt(w, 5, 5);
    EXPECT_EQ(host.Count(WM_COMMAND, 11), 0) << "a disabled button takes no clicks";
}

TEST(CustButton, TextImageAndTooltipAreWhatTheWindowSystemShows) {
    ControlHost host;
    HWND w = host.Add(CUSTBUTTONWINDOWCLASS, "A", 12, 5, 5, 30, 20);
    ICustButton* button = GetICustButton(w);
    button->SetText("None");
    EXPECT_EQ(TextOf(w), "None");
    char text[16];
    button->GetText(text, sizeof text);
    EXPECT_STREQ(text, "None");

    BUTTON_IMAGELIST info = {};
    // With no image set the query fails. After SetImage it returns the very handle passed in, and
    // the test destroys that list itself at the end.
    EXPECT_FALSE(SendMessageA(w, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&info)));
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 1, 0);
    button->SetImage(list, 0, 0, 0, 0, 16, 16);
    EXPECT_TRUE(SendMessageA(w, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.himl, list);

    EXPECT_EQ(TooltipOf(w), "(no tooltip)");
    button->SetTooltip(true, "About Tavrin");
    EXPECT_EQ(TooltipOf(w), "About Tavrin");
    // A second text replaces the first without the tooltip being switched off in between.
    button->SetTooltip(true, "Tavrin Help");
    EXPECT_EQ(TooltipOf(w), "Tavrin Help");
    button->SetTooltip(false, nullptr);
    EXPECT_EQ(TooltipOf(w), "(no tooltip)");
    ReleaseICustButton(button);
    ImageList_Destroy(list);
}

TEST(CustomControls, InterfacesAreHadOnlyForTheirOwnClass) {
    ControlHost host;
    HWND plain = host.Add("BUTTON", "plain", 1, 0, 0, 10, 10);
    HWND edit = host.Add(CUSTEDITWINDOWCLASS, "", 2, 0, 0, 10, 10);
    // Both windows are valid but of the wrong class, so the lookup must tell classes apart and not
    // just test the handle. The same edit window does yield its own interface below.
    EXPECT_EQ(GetICustButton(plain), nullptr);
    EXPECT_EQ(GetICustButton(edit), nullptr);
    EXPECT_EQ(GetISpinner(edit), nullptr);
    EXPECT_EQ(GetICustButton(nullptr), nullptr);
    ICustEdit* e = GetICustEdit(edit);
    ASSERT_NE(e, nullptr);
    ReleaseICustEdit(e);
}

TEST(CustomControls, AnInterfaceKeptAfterItsWindowIsGoneIsSafeAndFreedOnRelease) {
    // Counted before the control exists, so the final comparison covers what the window and its
    // interface both took from the heap.
    const size_t before = HostHeapLiveBlocks();
    ICustButton* button = nullptr;
    {
        ControlHost host;
        button = GetICustButton(host.Add(CUSTBUTTONWINDOWCLASS, "A", 3, 0, 0, 10, 10));
        ASSERT_NE(button, nullptr);
    }
    // Destroying the host destroyed the button with it, but the interface is still held. These
    // calls have no window to act on, and GetHwnd reports that with null.
    button->SetText("gone");
    button->SetTooltip(true, "gone");
    EXPECT_EQ(button->GetHwnd(), nullptr);
    ReleaseICustButton(button);
    EXPECT_EQ(HostHeapLiveBlocks(), before);
}

// A spinner and its field, as a rollout holds them.
class SpinnerPair : public testing::Test {
protected:
    void SetUp() override {
        field = host.Add(CUSTEDITWINDOWCLASS, "", 20, 5, 5, 60, 16);
        spinWindow = host.Add(SPINNERWINDOWCLASS, "", 21, 65, 5, 10, 16);
        spinner = GetISpinner(spinWindow);
        ASSERT_NE(spinner, nullptr);
        // The starting state the tests calculate from: a float value of 2.0, limits 0 to 10 and a
        // step of 0.5. FALSE in SetValue asks for no notification, so the change count starts at
        // zero.
        spinner->LinkToEdit(field, EDITTYPE_SPIN_FLOAT);
        spinner->SetLimits(0.0f, 10.0f, FALSE);
        spinner->SetScale(0.5f);
        spinner->SetValue(2.0f, FALSE);
    }
    void TearDown() override { ReleaseISpinner(spinner); }

    // The system edit field inside the CustEdit, which takes the typing.
    HWND Typing() {
        // The CustEdit passes the focus on to its inner edit, so GetFocus returns that child and
        // not field.
        SetFocus(field);
        return GetFocus();
    }

    // Declared as a member, the host is destroyed after TearDown, so the spinner is released while
    // its window still exists.
    ControlHost host;
    HWND field = nullptr, spinWindow = nullptr;
    ISpinnerControl* spinner = nullptr;
};

TEST_F(SpinnerPair, TheFieldShowsTheValue) {
    EXPECT_EQ(TextOf(field), "2.0");
    spinner->SetValue(1.25f, FALSE);
    EXPECT_EQ(TextOf(field), "1.25");
    EXPECT_EQ(host.Count(CC_SPINNER_CHANGE, 21), 0) << "no notification was asked for";
}

TEST_F(SpinnerPair, ClicksOnTheArrowsMoveByTheStepWithinTheLimits) {
    ClickAt(spinWindow, 3, 2);  // upper half
    EXPECT_FLOAT_EQ(spinner->GetFVal(), 2.5f);
    EXPECT_EQ(TextOf(field), "2.5");
    ClickAt(spinWindow, 3, 14);  // lower half
    ClickAt(spinWindow, 3, 14);
    // Two steps down from 2.5 give 1.5. The three clicks so far each gave one change, one
    // button-down and one button-up.
    EXPECT_FLOAT_EQ(spinner->GetFVal(), 1.5f);
    EXPECT_EQ(host.Count(CC_SPINNER_CHANGE, 21), 3);
    EXPECT_EQ(host.Count(CC_SPINNER_BUTTONDOWN, 21), 3);
    EXPECT_EQ(host.Count(CC_SPINNER_BUTTONUP, 21), 3);
    // Ten more steps would reach -3.5 from 1.5; the value meets 0 after three and stays there.
    for (int i = 0; i < 10; ++i) ClickAt(spinWindow, 3, 14);
    EXPECT_FLOAT_EQ(spinner->GetFVal(), 0.0f) << "held at the low limit";
}

TEST_F(SpinnerPair, DraggingUpRaisesTheValueAStepAPixel) {
    SendMessageA(spinWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 2));
    // From y 2 to y -4 is six pixels up. The point has left the window, and its y must be read as
    // a signed 16-bit value or the move would look like a long way down.
    SendMessageA(spinWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(3, -4));
    SendMessageA(spinWindow, WM_LBUTTONUP, 0, MAKELPARAM(3, -4));
    // From 2: a step for the press on the upper arrow, then six for the six pixels.
    EXPECT_FLOAT_EQ(spinner->GetFVal(), 5.5f);
}

TEST_F(SpinnerPair, TypedTextIsTakenOnEnterAndClamped) {
    HWND typing = Typing();
    ASSERT_TRUE(IsChild(field, typing));
    TypeText(typing, "7.75");
    PressKey(typing, VK_RETURN);
    EXPECT_FLOAT_EQ(spinner->GetFVal(), 7.75f);
    EXPECT_EQ(host.Count(CC_SPINNER_CHANGE, 21), 1);
    // Selects the whole text so that 250 replaces what the field shows instead of being inserted
    // into it. The value is then held at 10, and the field is rewritten to match.
    SendMessageA(typing, EM_SETSEL, 0, -1);
    TypeText(typing, "250");
    PressKey(typing, VK_RETURN);
    EXPECT_FLOAT_EQ(spinner->GetFVal(), 10.0f);
    EXPECT_EQ(TextOf(field), "10.0");
}

TEST_F(SpinnerPair, TextThatIsNoNumberGivesWayToTheValue) {
    HWND typing = Typing();
    TypeText(typing, "abc");
    // Enter on unreadable text keeps the value at 2, restores the field from it and sends no
    // change notification.
    PressKey(typing, VK_RETURN);
    EXPECT_FLOAT_EQ(spinner->GetFVal(), 2.0f);
    EXPECT_EQ(TextOf(field), "2.0");
    EXPECT_EQ(host.Count(CC_SPINNER_CHANGE, 21), 0);
}

TEST_F(SpinnerPair, LeavingTheFieldTakesItsText) {
    HWND typing = Typing();
    TypeText(typing, "4");
    // Moving the focus away commits the text just as Enter does, including its reformatting from 4
    // to 4.0.
    SetFocus(host.hwnd);
    EXPECT_FLOAT_EQ(spinner->GetFVal(), 4.0f);
    EXPECT_EQ(TextOf(field), "4.0");
}

TEST_F(SpinnerPair, AnIntegerSpinnerHoldsWholeNumbers) {
    // Linking the same field again with the integer type changes how the value is shown: 2.0
    // becomes 2.
    spinner->LinkToEdit(field, EDITTYPE_SPIN_INT);
    spinner->SetLimits(1, 99, TRUE);
    spinner->SetScale(1.0f);
    EXPECT_EQ(TextOf(field), "2");
    HWND typing = Typing();
    // 2.6 is rounded to 3, not cut to 2.
    TypeText(typing, "2.6");
    PressKey(typing, VK_RETURN);
    EXPECT_EQ(spinner->GetIVal(), 3);
    EXPECT_EQ(TextOf(field), "3");
    // Values set from code are held to the limits as well, so 500 becomes 99.
    spinner->SetValue(500, FALSE);
    EXPECT_EQ(spinner->GetIVal(), 99);
}

}  // namespace
