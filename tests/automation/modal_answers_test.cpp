/*
 * Opens real modal windows and checks what the responder does to them, using a test dialog that
 * logs what reaches it. Answers are queued before the window is shown, because showing it blocks
 * until it closes and the responder has to act in the meantime. They are used in order, one each
 * time the window waits for an answer. Answers that do not fit, and windows that stay open, come
 * back as records in `unexpected`, where the tests can read them.
 */
#include <gtest/gtest.h>
#include <windows.h>
// The common dialogs take the Windows types from above.
#include <commdlg.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/automation/modal_responder.h"
#include "test_dialog.h"
#include "tests/support/case_name.h"

namespace {

using automation::ModalAnswer;
using automation::ModalRecord;
using automation::ModalResponder;

// A responder whose unexpected modals are kept, not failed.
class Answers : public testing::Test {
protected:
    void SetUp() override {
        responder.OnUnexpected([this](const ModalRecord& r) { unexpected.push_back(r); });
    }
    ModalResponder responder;
    std::vector<ModalRecord> unexpected;
};

struct ClosingCase {
    const char* name;
    ModalAnswer answer;
    INT_PTR result;
    const char* logged;
};

// Escape and Enter arrive as the commands the dialog manager makes of them, 2 for IDCANCEL and 1
// for IDOK. The close box is logged as "close" and ends the dialog with 7, so it cannot be
// mistaken for Escape.
const ClosingCase kClosings[] = {
    {"Escape", ModalAnswer::Escape(), IDCANCEL, "command 2"},
    {"Enter", ModalAnswer::Enter(), IDOK, "command 1"},
    {"close box", ModalAnswer::CloseBox(), 7, "close"},
};

class ClosingAnswer : public Answers, public testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingAnswer, IsWhatTheDialogManagerMakesOfIt) {
    TestDialog dialog(TestDialog::ClosesOnAnything);
    responder.Expect(GetParam().answer);
    EXPECT_EQ(dialog.Show(), GetParam().result);
    EXPECT_EQ(dialog.log, std::vector<std::string>{GetParam().logged});
    EXPECT_TRUE(unexpected.empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, ClosingAnswer, testing::ValuesIn(kClosings), ByCaseName());

TEST_F(Answers, ADialogThatStaysOpenTakesTheNextAnswer) {
    TestDialog dialog(TestDialog::ClosesOnCloseBoxOnly);
    responder.Expect(ModalAnswer::Enter());
    responder.Expect(ModalAnswer::Escape());
    responder.Expect(ModalAnswer::CloseBox());
    EXPECT_EQ(dialog.Show(), 7);
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"command 1", "command 2", "close"}));
    // One dialog leaves three records: a dialog that is still open after an answer is seen afresh
    // for the next.
    EXPECT_EQ(responder.Seen().size(), 3u);
    EXPECT_TRUE(unexpected.empty());
}

TEST_F(Answers, AClickGoesToTheControlUnderThePoint) {
    TestDialog dialog(TestDialog::ClosesOnCloseBoxOnly);
    // The place of OK is known once the dialog is up: the first answer finds it.
    responder.OnModal([&](const ModalRecord&) {
        // The callback runs for each record, and the record is already in Seen by then. Without
        // this check the later rounds would queue their own clicks and answers again.
        if (responder.Seen().size() != 1) return;
        const RECT ok = TestDialog::PlaceOf(dialog.window, IDOK);
        responder.Expect(ModalAnswer::Click((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2));
        responder.Expect(ModalAnswer::CloseBox());
    });
    // Queued before the dialog opens, so it comes ahead of the two answers the callback adds. It
    // hits the bare dialog, which logs the point itself, while the click on OK arrives as command
    // 1.
    responder.Expect(ModalAnswer::Click(3, 3));
    EXPECT_EQ(dialog.Show(), 7);
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"click 3 3", "command 1", "close"}));
}

TEST_F(Answers, AClickOnTextThatLetsClicksThroughReachesTheDialog) {
    TestDialog dialog(TestDialog::ClosesOnCloseBoxOnly);
    // Kept outside the callback because the expected log is put together after the dialog has
    // closed.
    POINT at = {};
    responder.OnModal([&](const ModalRecord&) {
        if (responder.Seen().size() != 1) return;
        const RECT text = TestDialog::PlaceOf(dialog.window, TestDialog::kTextId);
        at = POINT{text.left + 2, text.top + 2};
        responder.Expect(ModalAnswer::Click(at.x, at.y));
        responder.Expect(ModalAnswer::CloseBox());
    });
    // Only serves to get the first round going; the dialog logs the command and stays open.
    responder.Expect(ModalAnswer::Press(999));
    EXPECT_EQ(dialog.Show(), 7);
    EXPECT_EQ(
        dialog.log,
        (std::vector<std::string>{
            "command 999", "click " + std::to_string(at.x) + " " + std::to_string(at.y), "close"}));
}

TEST_F(Answers, AClickOutsideTheDialogIsAFailureOfTheAnswer) {
    TestDialog dialog(TestDialog::ClosesOnCloseBoxOnly);
    responder.Expect(ModalAnswer::Click(5000, 5));
    // The failed click is used up without closing anything, so another answer is needed to end the
    // dialog.
    responder.Expect(ModalAnswer::CloseBox());
    EXPECT_EQ(dialog.Show(), 7);
    ASSERT_EQ(responder.Seen().size(), 2u);
    EXPECT_EQ(responder.Seen()[0].failure, "the click at 5000, 5 is outside the dialog");
}

// An answer meant for another kind of window is not given: the window is dismissed and the
// answer fails, saying why.
struct Misfit {
    // Used unchanged as the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    ModalAnswer answer;
    bool box;  // a message box of boxStyle, or the test dialog
    UINT boxStyle;
    // What the dismissal makes the window return: IDCANCEL from the dialog, and the first button
    // from a message box. A Yes/No box has no Cancel to fall back on, so it gives IDYES.
    INT_PTR result;
    const char* failure;
};

class MisfitAnswers : public Answers, public testing::WithParamInterface<Misfit> {};

TEST_P(MisfitAnswers, AreFailedAndTheWindowDismissed) {
    const Misfit& c = GetParam();
    ModalAnswer answer = c.answer;
    // Stands for the script line the answer came from. It must reach the record, so that a failure
    // can be traced to its line.
    answer.line = 12;
    responder.Expect(answer);
    TestDialog dialog(TestDialog::ClosesOnAnything);
    const INT_PTR result = c.box ? MessageBoxA(nullptr, "text", "Box", c.boxStyle) : dialog.Show();
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(unexpected.size(), 1u);
    EXPECT_EQ(unexpected[0].failure, c.failure);
    EXPECT_EQ(unexpected[0].answerLine, 12);
    // A misfit answer counts as used. It is not kept back for a later window that it might fit.
    EXPECT_TRUE(responder.AllAnswered());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MisfitAnswers,
    testing::Values(
        Misfit{"PathToADialog", ModalAnswer::TypePath("x.uvw"), false, 0, IDCANCEL,
               "the answer does not fit: a path is typed into a file dialog only, and this is a "
               "dialog"},
        Misfit{"PathToAMessageBox", ModalAnswer::TypePath("x.uvw"), true, MB_OK, IDOK,
               "the answer does not fit: a path is typed into a file dialog only, and this is a "
               "message box"},
        Misfit{"YesToAnOkBox", ModalAnswer::Press(IDYES), true, MB_OK, IDOK,
               "the answer does not fit: a message box without a Yes button"},
        Misfit{"OkToAYesNoBox", ModalAnswer::Press(IDOK), true, MB_YESNO, IDYES,
               "the answer does not fit: a message box without an OK button"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Answers, AModalStillOpenAfterItsAnswerFailsAndIsClosed) {
    responder.StillOpenAfter(300);
    TestDialog dialog(TestDialog::NeverCloses);
    responder.Expect(ModalAnswer::Enter());
    const DWORD start = GetTickCount();
    EXPECT_EQ(dialog.Show(), IDCANCEL);
    // The unsigned difference stays right even if the tick count wraps between the two readings.
    // The bound is far above the 300 ms set, to allow for a slow machine while still catching a
    // hang.
    EXPECT_LT(GetTickCount() - start, 5000u);
    ASSERT_EQ(unexpected.size(), 1u);
    EXPECT_TRUE(unexpected[0].stillOpen);
    EXPECT_EQ(unexpected[0].caption, "Test Dialog");
}

TEST_F(Answers, AnUnexpectedModalThatIgnoresItsDismissalIsClosedToo) {
    responder.StillOpenAfter(300);
    TestDialog dialog(TestDialog::NeverCloses);
    EXPECT_EQ(dialog.Show(), IDCANCEL);
    // The same dialog is reported twice: once for turning up without an answer, and again for
    // being open after its dismissal.
    ASSERT_EQ(unexpected.size(), 2u);
    EXPECT_FALSE(unexpected[0].stillOpen) << "first dismissed, as any unexpected modal";
    EXPECT_TRUE(unexpected[1].stillOpen);
}

TEST_F(Answers, AFileDialogGivenAFolderStaysOpenAndIsClosedInTime) {
    responder.StillOpenAfter(500);
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // A folder typed into a file dialog makes it go to that folder and stay open, so the answer
    // fits the window but does not end it. Only the time limit closes it.
    responder.Expect(ModalAnswer::TypePath(dir));
    char path[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    // Pairs of NUL-ended strings, with an empty string to end the list. The literal's own closing
    // NUL supplies that last one.
    ofn.lpstrFilter = "UVW File\0*.uvw\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    EXPECT_EQ(GetOpenFileNameA(&ofn), 0) << "a folder is no file to open";
    ASSERT_EQ(unexpected.size(), 1u);
    EXPECT_TRUE(unexpected[0].stillOpen);
}

TEST_F(Answers, APictureOfTheDialogIsSavedBeforeTheAnswer) {
    // Carries the process id so that runs side by side do not write to the same picture.
    const std::string png = "answer-" + std::to_string(GetCurrentProcessId()) + ".png";
    TestDialog dialog(TestDialog::ClosesOnAnything);
    responder.Expect(ModalAnswer::Press(IDOK).Picture(png));
    EXPECT_EQ(dialog.Show(), IDOK);
    EXPECT_EQ(responder.Seen()[0].failure, "");
    FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[24] = {};
    EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
    std::fclose(f);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head + 1), 3), "PNG");
    // A PNG file has 8 bytes of signature, then 4 of length and 4 of chunk type, so the width is
    // at bytes 16 to 19 with the highest byte first. Bytes 0, 0, 1, 44 give 256 + 44 = 300.
    const int width = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
    EXPECT_GT(width, 200) << "the whole dialog, frame and all";
    std::remove(png.c_str());
}

}  // namespace
