/*
 * Answers dialogs from within the thread that is blocked in them. A hook notices a dialog being
 * activated and posts a message to a hidden window, whose procedure waits for the dialog to settle
 * and then calls the innermost responder. That responder reads the dialog, posts a button press,
 * records what it saw and runs the callbacks. The first responder installs hook and window, and
 * the last one to go removes them. They share one unlocked state, so responders belong on a single
 * thread.
 */
#include "host/testkit/modal_responder.h"

#include <algorithm>
#include <set>

namespace testkit {
namespace {

// Control ids of the standard dialogs.
constexpr int kMessageTextId = 0xFFFF;
constexpr int kFileNameComboId = 0x47C;
constexpr int kFileNameEditId = 0x480;

// Both messages carry the dialog's handle in wParam; the first also counts its deferrals in
// lParam.
constexpr UINT kAnswerMessage = WM_APP + 0x51;
constexpr UINT kAnsweredMessage = WM_APP + 0x52;
// How many times an answer may wait for its dialog to settle.
constexpr LPARAM kMostDeferrals = 100;

struct ThreadState {
    HHOOK hook = nullptr;
    HWND window = nullptr;
    // Not owned: each responder adds itself when built and takes itself out when destroyed. The
    // last entry answers.
    std::vector<ModalResponder*> stack;
    // Dialogs whose answer is still under way, so that a repeated activation does not use up a
    // second answer.
    std::set<HWND> handled;
    std::function<void(const ModalRecord&)> defaultUnexpected;
};

ThreadState& State() {
    static ThreadState state;
    return state;
}

std::string WindowText(HWND w) {
    // Longer text is cut to 4095 characters and the closing null.
    char text[4096] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

std::string ClassOf(HWND w) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

std::string IconOf(HWND dialog) {
    struct Known {
        LPCSTR id;
        const char* name;
    };
    const Known known[] = {{IDI_QUESTION, "question"},
                           {IDI_WARNING, "warning"},
                           {IDI_ERROR, "error"},
                           {IDI_INFORMATION, "information"}};
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) != "Static" ||
            (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
            continue;
        HICON shown = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        if (!shown) continue;
        // The system's stock icons are shared, so loading one again gives the same handle and
        // comparing handles is enough to name it.
        for (const Known& k : known)
            if (LoadIconA(nullptr, k.id) == shown) return k.name;
        return "other";
    }
    return "";
}

ModalRecord Inspect(HWND dialog) {
    ModalRecord r;
    r.caption = WindowText(dialog);
    r.owner = GetWindow(dialog, GW_OWNER);
    // The file-name field is looked for first, so a dialog that also has a control with the
    // message id still counts as a file dialog. With neither, the record stays a plain dialog with
    // empty text.
    if (GetDlgItem(dialog, kFileNameComboId) || GetDlgItem(dialog, kFileNameEditId)) {
        r.kind = ModalKind::FileDialog;
        HWND name = GetDlgItem(dialog, kFileNameComboId);
        if (!name) name = GetDlgItem(dialog, kFileNameEditId);
        r.text = WindowText(name);
    } else if (HWND message = GetDlgItem(dialog, kMessageTextId)) {
        r.kind = ModalKind::MessageBox;
        r.text = WindowText(message);
        r.icon = IconOf(dialog);
    }
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        // The button type is a number in the low bits, not a flag, and a plain push button is 0,
        // so it has to be masked and compared. Captions keep their mnemonic sign, as in "&Yes".
        const LONG type = style & BS_TYPEMASK;
        if (ClassOf(child) == "Button" && (style & WS_VISIBLE) &&
            (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
            r.buttons.push_back(WindowText(child));
    }
    return r;
}

void Press(HWND dialog, int id) {
    // Posted, so the dialog's own message loop takes the click after the answer has been recorded.
    // An id the dialog lacks is posted all the same, with a null control handle.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The id of a message box's first button: the answer that always closes it.
int FirstButtonId(HWND dialog) {
    // A Yes/No box has no Cancel button and would ignore IDCANCEL, whereas its first button, Yes,
    // ends it.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG type = GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK;
        if (ClassOf(child) == "Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
            return GetDlgCtrlID(child);
    }
    return IDCANCEL;
}

LRESULT CALLBACK ResponderWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kAnswerMessage) {
        HWND dialog = reinterpret_cast<HWND>(wp);
        ThreadState& s = State();
        // A dialog still setting itself up (hidden, or with its own messages waiting) would
        // lose an answer given now, or have it overwritten: the answer goes behind them.
        const bool busy =
            IsWindow(dialog) && (!IsWindowVisible(dialog) ||
                                 HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE)) != 0);
        // Each deferral puts the message at the back of the queue, letting the dialog's messages
        // run in between. At a count of 100 the answer is given even if the dialog is still busy.
        if (busy && lp < kMostDeferrals) {
            PostMessageA(w, kAnswerMessage, wp, lp + 1);
            return 0;
        }
        if (IsWindow(dialog) && !s.stack.empty()) s.stack.back()->Answer(dialog);
        // Queued behind the answer's own message: a window activated again before that is
        // taken is still being answered, but one that comes back after (its own message
        // refused the answer) is answered again rather than left waiting.
        PostMessageA(w, kAnsweredMessage, wp, 0);
        return 0;
    }
    if (msg == kAnsweredMessage) {
        State().handled.erase(reinterpret_cast<HWND>(wp));
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

LRESULT CALLBACK CbtHook(int code, WPARAM wp, LPARAM lp) {
    ThreadState& s = State();
    if (code == HCBT_ACTIVATE) {
        HWND w = reinterpret_cast<HWND>(wp);
        // A window is handled from its activation until its answer has been given.
        if (ClassOf(w) == "#32770" && s.handled.insert(w).second)
            PostMessageA(s.window, kAnswerMessage, wp, 0);
    } else if (code == HCBT_DESTROYWND) {
        // Windows may give a destroyed window's handle to a new one; a mark left behind would keep
        // that new dialog from being answered.
        s.handled.erase(reinterpret_cast<HWND>(wp));
    }
    // The result must be passed on: a nonzero value would stop the activation or destruction.
    return CallNextHookEx(s.hook, code, wp, lp);
}

void Install() {
    ThreadState& s = State();
    if (s.hook) return;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ResponderWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TavrinModalResponder";
    // The class stays registered after Uninstall, so a later registration fails and the window is
    // made from the class already there.
    RegisterClassA(&wc);
    // The window must exist before the hook, which posts to it. As a message-only window it is
    // never shown or activated.
    s.window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               wc.hInstance, nullptr);
    s.hook = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
}

void Uninstall() {
    ThreadState& s = State();
    if (!s.hook) return;
    UnhookWindowsHookEx(s.hook);
    DestroyWindow(s.window);
    s.hook = nullptr;
    s.window = nullptr;
    // Messages that would have cleared these marks go with the window, so the marks are dropped
    // here.
    s.handled.clear();
}

}  // namespace

ModalResponder::ModalResponder() {
    Install();
    State().stack.push_back(this);
}

ModalResponder::~ModalResponder() {
    ThreadState& s = State();
    // Removes this responder wherever it stands, so responders need not end in the reverse order
    // of their creation.
    s.stack.erase(std::remove(s.stack.begin(), s.stack.end(), this), s.stack.end());
    if (s.stack.empty()) Uninstall();
}

void ModalResponder::SetDefaultUnexpected(std::function<void(const ModalRecord&)> f) {
    State().defaultUnexpected = std::move(f);
}

int ModalResponder::UnexpectedCount() const {
    return static_cast<int>(
        std::count_if(seen.begin(), seen.end(), [](const ModalRecord& r) { return !r.scripted; }));
}

void ModalResponder::Answer(HWND dialog) {
    ModalRecord record = Inspect(dialog);
    if (!script.empty()) {
        const ModalAnswer answer = script.front();
        // One answer is used up per dialog, whatever its kind, so a dialog out of turn takes the
        // answer meant for the next.
        script.pop_front();
        record.scripted = true;
        switch (answer.action) {
            case ModalAnswer::Action::Press:
                Press(dialog, answer.button);
                break;
            case ModalAnswer::Action::TypePath: {
                HWND name = GetDlgItem(dialog, kFileNameComboId);
                if (!name) name = GetDlgItem(dialog, kFileNameEditId);
                SetWindowTextA(name, answer.path.c_str());
                Press(dialog, IDOK);
                break;
            }
            case ModalAnswer::Action::Cancel:
                Press(dialog, IDCANCEL);
                break;
        }
    } else if (acknowledge && record.kind == ModalKind::MessageBox) {
        // Marked as scripted, so an acknowledged box neither counts as unexpected nor reaches the
        // unexpected handler.
        record.scripted = true;
        Press(dialog, FirstButtonId(dialog));
    } else {
        Press(dialog, record.kind == ModalKind::MessageBox ? FirstButtonId(dialog) : IDCANCEL);
    }
    // Stored before the callbacks, so they already find this dialog in Seen(). The press is only
    // queued by then.
    seen.push_back(record);
    if (onModal) onModal(record);
    if (!record.scripted) {
        // The responder's own handler replaces the global one; the two are never both called.
        const auto& handler = onUnexpected ? onUnexpected : State().defaultUnexpected;
        if (handler) handler(record);
    }
}

}  // namespace testkit
