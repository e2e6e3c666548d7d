#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace automation {

enum class ModalKind { MessageBox, FileDialog, Dialog };

// A modal window as the responder met it.
struct ModalRecord {
    ModalKind kind = ModalKind::Dialog;
    std::string caption;
    // The message of a message box; the file-name field of a file dialog.
    std::string text;
    std::vector<std::string> buttons;  // push buttons, in window order
    std::string icon;                  // "question", "warning", "error", "information" or ""
    HWND owner = nullptr;
    bool scripted = false;   // answered from the script
    bool stillOpen = false;  // it was still open a while after its answer, and was closed
    // What went wrong giving the answer: its picture, its click, or an answer that does not fit
    // the window (a path for a message box, a button it does not have).
    std::string failure;
    int answerLine = 0;  // the line of the answer given, as the answer has it
    int pressed = 0;     // the button that an answer of the script pressed; 0 for none
};

// How to answer one modal window.
struct ModalAnswer {
    enum class Action { Press, TypePath, Cancel, CloseBox, Escape, Enter, Click };
    Action action = Action::Press;
    int button = IDOK;
    std::string path;
    POINT point = {0, 0};  // where a click lands, in the dialog's client coordinates
    std::string picture;   // when set, a PNG of the dialog is saved there just before answering
    int line = 0;          // the line of a host script that gave the answer; 0 for none

    static ModalAnswer Press(int id) { return Make(Action::Press, id); }
    static ModalAnswer TypePath(std::string p) {
        ModalAnswer a = Make(Action::TypePath, IDOK);
        a.path = std::move(p);
        return a;
    }
    static ModalAnswer Cancel() { return Make(Action::Cancel, IDCANCEL); }
    // The close box, as a click on it does it: WM_SYSCOMMAND with SC_CLOSE.
    static ModalAnswer CloseBox() { return Make(Action::CloseBox); }
    // The keys, pressed on the focused control, where the dialog manager sees them: a dialog
    // that ignores the command they give stays open.
    static ModalAnswer Escape() { return Make(Action::Escape); }
    static ModalAnswer Enter() { return Make(Action::Enter); }
    // A left click at a point of the dialog, delivered to the window under it.
    static ModalAnswer Click(int x, int y) {
        ModalAnswer a = Make(Action::Click);
        a.point = POINT{x, y};
        return a;
    }
    ModalAnswer& Picture(std::string png) {
        picture = std::move(png);
        return *this;
    }

private:
    static ModalAnswer Make(Action action, int button = 0) {
        ModalAnswer a;
        a.action = action;
        a.button = button;
        return a;
    }
};

// Answers the modal windows of the UI thread: message boxes, common file dialogs, dialog boxes.
// It watches window activation (a WH_CBT hook) and answers each new modal window from its
// script, in order; a modal that the script did not expect is recorded, dismissed and handed to
// the unexpected-modal handler. Answers are posted, never sent from inside the hook. Responders
// nest: the innermost one answers. A modal still open after its answer takes the next answer
// of the script; with none left, once it has stayed open for the still-open time it is
// recorded (stillOpen), handed to the unexpected-modal handler and closed with EndDialog, so
// that nothing waits for ever. A modal waiting on one it opened itself is not counted as open.
// An answer that cannot be given as asked (its picture, its click) goes to the handler too, and
// so does one that does not fit its window: a path for a window that is no file dialog, a
// button that a message box or file dialog does not have; that window is dismissed instead.
class ModalResponder {
public:
    ModalResponder();
    ~ModalResponder();
    ModalResponder(const ModalResponder&) = delete;
    ModalResponder& operator=(const ModalResponder&) = delete;

    void Expect(ModalAnswer answer) { script.push_back(std::move(answer)); }
    // Drops the answers no window has taken.
    void ClearScript() { script.clear(); }
    // Answers every message box that the script does not cover with its first button (OK)
    // instead of treating it as unexpected; batch jobs run this way.
    void AcknowledgeMessageBoxes(bool on) { acknowledge = on; }
    // Called for every modal met, scripted or not.
    void OnModal(std::function<void(const ModalRecord&)> f) { onModal = std::move(f); }
    // Called for a modal the script did not expect; the default is the global one.
    void OnUnexpected(std::function<void(const ModalRecord&)> f) { onUnexpected = std::move(f); }
    // How long a modal may stay open after its answer before it fails (default 5 s).
    void StillOpenAfter(DWORD milliseconds) { stillOpenAfter = milliseconds; }
    DWORD StillOpenTime() const { return stillOpenAfter; }

    const std::vector<ModalRecord>& Seen() const { return seen; }
    int UnexpectedCount() const;
    bool AllAnswered() const { return script.empty(); }
    // The answer the next window takes, or null when the script is done.
    const ModalAnswer* NextAnswer() const { return script.empty() ? nullptr : &script.front(); }

    // The unexpected-modal handler of responders that set none (test mains fail the test).
    static void SetDefaultUnexpected(std::function<void(const ModalRecord&)> f);

    // The responder window calls these, outside the hook.
    void Answer(HWND dialog);
    void CloseStillOpen(HWND dialog);

private:
    std::deque<ModalAnswer> script;
    std::vector<ModalRecord> seen;
    bool acknowledge = false;
    DWORD stillOpenAfter = 5000;
    std::function<void(const ModalRecord&)> onModal;
    std::function<void(const ModalRecord&)> onUnexpected;
};

}  // namespace automation
