#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testkit {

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
    bool scripted = false;  // answered from the script
};

// How to answer one modal window.
struct ModalAnswer {
    enum class Action { Press, TypePath, Cancel };
    Action action = Action::Press;
    int button = IDOK;
    std::string path;

    static ModalAnswer Press(int id) { return {Action::Press, id, {}}; }
    static ModalAnswer TypePath(std::string p) { return {Action::TypePath, IDOK, std::move(p)}; }
    static ModalAnswer Cancel() { return {Action::Cancel, IDCANCEL, {}}; }
};

// Answers the modal windows of the UI thread: message boxes, common file dialogs, dialog boxes.
// It watches window activation (a WH_CBT hook) and answers each new modal window from its
// script, in order; a modal that the script did not expect is recorded, dismissed and handed to
// the unexpected-modal handler. Answers are posted, never sent from inside the hook. Responders
// nest: the innermost one answers.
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

    const std::vector<ModalRecord>& Seen() const { return seen; }
    int UnexpectedCount() const;
    bool AllAnswered() const { return script.empty(); }

    // The unexpected-modal handler of responders that set none (test mains fail the test).
    static void SetDefaultUnexpected(std::function<void(const ModalRecord&)> f);

    void Answer(HWND dialog);  // the responder window calls this, outside the hook

private:
    std::deque<ModalAnswer> script;
    std::vector<ModalRecord> seen;
    bool acknowledge = false;
    std::function<void(const ModalRecord&)> onModal;
    std::function<void(const ModalRecord&)> onUnexpected;
};

}  // namespace testkit
