/*
 * Checks the responder against the system's own message boxes and file dialogs: what it answers
 * and what it records. A responder works from its construction to the end of its scope, and
 * answers must be queued before the call that opens the window, since that call returns only once
 * the window is closed. Afterwards the test compares the call's result with the records in Seen.
 * Windows without a queued answer are covered too, both counted as unexpected and acknowledged by
 * setting.
 */
#include "host/automation/modal_responder.h"

#include <commdlg.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using automation::ModalAnswer;
using automation::ModalKind;
using automation::ModalRecord;
using automation::ModalResponder;

class OwnerWindow {
public:
    OwnerWindow() {
        // "STATIC" is a class the system registers itself, so no window class has to be set up.
        // The window is never shown; it only gives the message box an owner to be recorded.
        hwnd = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~OwnerWindow() { DestroyWindow(hwnd); }
    HWND hwnd;
};

TEST(ModalResponderTest, AnswersAMessageBoxFromTheScriptAndRecordsIt) {
    OwnerWindow owner;
    ModalResponder responder;
    responder.Expect(ModalAnswer::Press(IDNO));
    const int result =
        MessageBoxA(owner.hwnd, "line one\nline two", "Caption", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(result, IDNO);
    ASSERT_EQ(responder.Seen().size(), 1u);
    const ModalRecord& r = responder.Seen()[0];
    EXPECT_EQ(r.kind, ModalKind::MessageBox);
    EXPECT_EQ(r.caption, "Caption");
    EXPECT_EQ(r.text, "line one\nline two");
    // Button texts are recorded as the controls hold them, with the & that marks the access key.
    EXPECT_EQ(r.buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_EQ(r.icon, "question");
    EXPECT_EQ(r.owner, owner.hwnd);
    EXPECT_TRUE(r.scripted);
    EXPECT_TRUE(responder.AllAnswered());
}

TEST(ModalResponderTest, AMessageBoxWithoutIconHasNone) {
    ModalResponder responder;
    responder.Expect(ModalAnswer::Press(IDOK));
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Plain", MB_OK), IDOK);
    ASSERT_EQ(responder.Seen().size(), 1u);
    EXPECT_EQ(responder.Seen()[0].icon, "");
    EXPECT_EQ(responder.Seen()[0].buttons, (std::vector<std::string>{"OK"}));
}

TEST(ModalResponderTest, AnUnexpectedModalIsDismissedRecordedAndReported) {
    ModalResponder responder;
    std::vector<std::string> reported;
    responder.OnUnexpected([&](const ModalRecord& r) { reported.push_back(r.caption); });
    // Without a queued answer the box is dismissed by its first button, hence IDYES.
    EXPECT_EQ(MessageBoxA(nullptr, "surprise", "Unasked", MB_YESNO), IDYES);
    EXPECT_EQ(responder.UnexpectedCount(), 1);
    EXPECT_EQ(reported, std::vector<std::string>{"Unasked"});
}

TEST(ModalResponderTest, AcknowledgingAnswersMessageBoxesWithTheirFirstButton) {
    ModalResponder responder;
    responder.AcknowledgeMessageBoxes(true);
    std::vector<std::string> told;
    // The callback hears of acknowledged boxes as well, though they are not counted as unexpected.
    // MessageBoxA takes the text before the caption, so "REMOVE" is the caption here and comes
    // first in the line.
    responder.OnModal([&](const ModalRecord& r) { told.push_back(r.caption + ": " + r.text); });
    EXPECT_EQ(MessageBoxA(nullptr, "Poly Objects Mismatch", "REMOVE", MB_OK), IDOK);
    EXPECT_EQ(responder.UnexpectedCount(), 0);
    EXPECT_EQ(told, std::vector<std::string>{"REMOVE: Poly Objects Mismatch"});
}

TEST(ModalResponderTest, TheInnermostResponderAnswers) {
    ModalResponder outer;
    outer.Expect(ModalAnswer::Press(IDYES));
    {
        // While this one lives it takes the window, and the outer responder's answer stays in its
        // queue. The end of the block hands control back, and the outer one then has a single
        // record: it was not told of the inner box.
        ModalResponder inner;
        inner.Expect(ModalAnswer::Press(IDNO));
        EXPECT_EQ(MessageBoxA(nullptr, "which", "Nested", MB_YESNO), IDNO);
        EXPECT_EQ(inner.Seen().size(), 1u);
    }
    EXPECT_EQ(MessageBoxA(nullptr, "which", "Nested", MB_YESNO), IDYES);
    EXPECT_EQ(outer.Seen().size(), 1u);
}

struct FileDialogCase {
    // Becomes part of the test's name as it stands, so only letters, digits and underscores will
    // do.
    const char* name;
    bool save;
};

class FileDialogs : public testing::TestWithParam<FileDialogCase> {
protected:
    // `path` is read for the name the dialog starts with and then overwritten with the one chosen.
    // It must have room for the 256 characters promised in nMaxFile, as the arrays of both callers
    // do. The result is 0 when the dialog is cancelled.
    BOOL Show(char* path) {
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = "UVW File\0*.uvw\0";
        ofn.lpstrFile = path;
        ofn.nMaxFile = 256;
        ofn.lpstrTitle = "Title";
        ofn.Flags = 0x1804;
        ofn.lpstrDefExt = "uvw";
        return GetParam().save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    }
};

TEST_P(FileDialogs, TakeATypedPathAndReportTheNameTheyStartedWith) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // A name of this process's own: runs side by side must not delete each other's file.
    const std::string target =
        std::string(dir) + "responder-test-" + std::to_string(GetCurrentProcessId()) + ".uvw";
    // The open dialog only accepts a file that exists.
    HANDLE f = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // Closed before the dialog opens, because the handle was made without sharing and would keep
    // others from opening the file.
    CloseHandle(f);

    ModalResponder responder;
    responder.Expect(ModalAnswer::TypePath(target));
    char path[256] = "start.uvw";
    EXPECT_NE(Show(path), 0);
    // Compared without regard to case, as Windows file names are.
    EXPECT_STRCASEEQ(path, target.c_str());
    ASSERT_EQ(responder.Seen().size(), 1u);
    EXPECT_EQ(responder.Seen()[0].kind, ModalKind::FileDialog);
    EXPECT_EQ(responder.Seen()[0].caption, "Title");
    // The record keeps the name the dialog opened with, not the typed path, so it must be taken
    // before the answer is given.
    EXPECT_EQ(responder.Seen()[0].text, "start.uvw");
    DeleteFileA(target.c_str());
}

TEST_P(FileDialogs, CancelReturnsZero) {
    ModalResponder responder;
    responder.Expect(ModalAnswer::Cancel());
    char path[256] = "";
    EXPECT_EQ(Show(path), 0);
    EXPECT_EQ(responder.Seen().size(), 1u);
}

// Each test above runs once with the save dialog and once with the open dialog, so an expectation
// added there has to hold for both.
INSTANTIATE_TEST_SUITE_P(SaveAndOpen, FileDialogs,
                         testing::Values(FileDialogCase{"Save", true},
                                         FileDialogCase{"Open", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
