#include "host/automation/modal_responder.h"

#include <algorithm>
#include <map>
#include <set>

#include "host/automation/window_picture.h"

namespace automation {
namespace {

// Control ids of the standard dialogs.
constexpr int kMessageTextId = 0xFFFF;
constexpr int kFileNameComboId = 0x47C;
constexpr int kFileNameEditId = 0x480;

constexpr UINT kAnswerMessage = WM_APP + 0x51;
constexpr UINT kAnsweredMessage = WM_APP + 0x52;
// How many times an answer may wait for its dialog to settle.
constexpr LPARAM kMostDeferrals = 100;
// Answered dialogs are looked at this often; one still open gets its next answer once it has
// had this long to take the last one.
constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchEvery = 50;
constexpr DWORD kSettleTime = 100;

struct ThreadState {
    HHOOK hook = nullptr;
    HWND window = nullptr;
    std::vector<ModalResponder*> stack;
    std::set<HWND> handled;
    // Answered dialogs, with the time since which each has been open and free to close.
    std::map<HWND, DWORD> watched;
    std::function<void(const ModalRecord&)> defaultUnexpected;
};

ThreadState& State() {
    static ThreadState state;
    return state;
}

std::string WindowText(HWND w) {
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
        const LONG type = style & BS_TYPEMASK;
        if (ClassOf(child) == "Button" && (style & WS_VISIBLE) &&
            (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
            r.buttons.push_back(WindowText(child));
    }
    return r;
}

void Press(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A key pressed and let go on the dialog's focused control, through the thread's queue, where
// the dialog manager's loop takes it.
void PressKey(HWND dialog, WPARAM key, UINT scanCode) {
    HWND focus = GetFocus();
    if (!focus || (focus != dialog && !IsChild(dialog, focus))) focus = dialog;
    const LPARAM down = 1 | (static_cast<LPARAM>(scanCode) << 16);
    PostMessageA(focus, WM_KEYDOWN, key, down);
    PostMessageA(focus, WM_KEYUP, key, down | (1 << 30) | (static_cast<LPARAM>(1) << 31));
}

// A left click at a point of the dialog's client area, to the window the mouse would give it:
// the deepest visible, enabled child there, or its parent when it lets clicks through.
bool ClickAt(HWND dialog, POINT at) {
    RECT client;
    GetClientRect(dialog, &client);
    if (!PtInRect(&client, at)) return false;
    POINT screen = at;
    ClientToScreen(dialog, &screen);
    HWND target = dialog;
    for (;;) {
        POINT inside = screen;
        ScreenToClient(target, &inside);
        HWND child = ChildWindowFromPointEx(target, inside, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
        if (!child || child == target) break;
        target = child;
    }
    while (target != dialog &&
           SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT)
        target = GetParent(target);
    POINT local = screen;
    ScreenToClient(target, &local);
    PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(local.x, local.y));
    PostMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(local.x, local.y));
    return true;
}

// A window handle is kept only while its window lives, and the handle of a window gone may
// come back as another process's: only windows of this thread are answered.
bool Ours(HWND w) {
    return IsWindow(w) && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId();
}

void Watch(HWND dialog) {
    ThreadState& s = State();
    s.watched[dialog] = GetTickCount();
    SetTimer(s.window, kWatchTimer, kWatchEvery, nullptr);
}

// Looks at the answered dialogs: those closed are forgotten, one still open takes the next
// answer or, with none, fails once it has been open too long.
void CheckWatched() {
    ThreadState& s = State();
    const DWORD now = GetTickCount();
    const std::map<HWND, DWORD> watched = s.watched;
    for (const auto& [dialog, since] : watched) {
        if (!Ours(dialog) || !IsWindowVisible(dialog)) {
            s.watched.erase(dialog);
        } else if (s.handled.count(dialog)) {
            // Activated again: the activation answers it.
        } else if (!IsWindowEnabled(dialog)) {
            // It waits on a modal of its own, which has its own watch.
            s.watched[dialog] = now;
        } else if (!s.stack.empty() && now - since >= kSettleTime) {
            ModalResponder* r = s.stack.back();
            if (!r->AllAnswered()) {
                s.watched.erase(dialog);
                r->Answer(dialog);
            } else if (now - since >= r->StillOpenTime()) {
                s.watched.erase(dialog);
                r->CloseStillOpen(dialog);
            }
        }
    }
    if (s.watched.empty()) KillTimer(s.window, kWatchTimer);
}

// The id of a message box's first button: the answer that always closes it.
int FirstButtonId(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG type = GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK;
        if (ClassOf(child) == "Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
            return GetDlgCtrlID(child);
    }
    return IDCANCEL;
}

const char* KindName(ModalKind kind) {
    switch (kind) {
        case ModalKind::MessageBox:
            return "a message box";
        case ModalKind::FileDialog:
            return "a file dialog";
        case ModalKind::Dialog:
            break;
    }
    return "a dialog";
}

// Why an answer does not fit the window it is given to; empty when it does. A dialog of the
// plug-ins may take a command it shows no button for; a message box and a file dialog do not.
std::string Misfit(const ModalAnswer& answer, HWND dialog, ModalKind kind) {
    if (answer.action == ModalAnswer::Action::TypePath && kind != ModalKind::FileDialog)
        return std::string("a path is typed into a file dialog only, and this is ") +
               KindName(kind);
    // A message box holds every button, and shows those of its style.
    HWND button = GetDlgItem(dialog, answer.button);
    if (answer.action == ModalAnswer::Action::Press && kind != ModalKind::Dialog &&
        (!button || !(GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE))) {
        const char* names[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
        const std::string name = answer.button > 0 && answer.button <= IDNO
                                     ? names[answer.button]
                                     : std::to_string(answer.button);
        return std::string(KindName(kind)) + " without " +
               (std::string("AEIOU").find(name[0]) != std::string::npos ? "an " : "a ") + name +
               " button";
    }
    return "";
}

LRESULT CALLBACK ResponderWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kAnswerMessage) {
        HWND dialog = reinterpret_cast<HWND>(wp);
        ThreadState& s = State();
        // A dialog still setting itself up (hidden, or with its own messages waiting) would
        // lose an answer given now, or have it overwritten: the answer goes behind them.
        const bool busy =
            Ours(dialog) && (!IsWindowVisible(dialog) ||
                             HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE)) != 0);
        if (busy && lp < kMostDeferrals) {
            PostMessageA(w, kAnswerMessage, wp, lp + 1);
            return 0;
        }
        if (Ours(dialog) && !s.stack.empty()) s.stack.back()->Answer(dialog);
        // Queued behind the answer's own message: a window activated again before that is
        // taken is still being answered.
        PostMessageA(w, kAnsweredMessage, wp, 0);
        return 0;
    }
    if (msg == kAnsweredMessage) {
        State().handled.erase(reinterpret_cast<HWND>(wp));
        return 0;
    }
    if (msg == WM_TIMER && wp == kWatchTimer) {
        CheckWatched();
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

LRESULT CALLBACK CbtHook(int code, WPARAM wp, LPARAM lp) {
    ThreadState& s = State();
    if (code == HCBT_ACTIVATE) {
        HWND w = reinterpret_cast<HWND>(wp);
        // A window is handled from its activation until its answer has been given; one
        // activated again after its answer (another window took the activation meanwhile) is
        // no new modal: its watch gives it the next answer.
        if (ClassOf(w) == "#32770" && !s.watched.count(w) && s.handled.insert(w).second)
            PostMessageA(s.window, kAnswerMessage, wp, 0);
    } else if (code == HCBT_DESTROYWND) {
        s.handled.erase(reinterpret_cast<HWND>(wp));
        s.watched.erase(reinterpret_cast<HWND>(wp));
    }
    return CallNextHookEx(s.hook, code, wp, lp);
}

void Install() {
    ThreadState& s = State();
    if (s.hook) return;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ResponderWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TavrinModalResponder";
    RegisterClassA(&wc);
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
    s.handled.clear();
    s.watched.clear();
}

// Gives a fitting answer to its dialog.
void Give(const ModalAnswer& answer, HWND dialog, ModalRecord& record) {
    switch (answer.action) {
        case ModalAnswer::Action::Press:
            Press(dialog, answer.button);
            record.pressed = answer.button;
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
        case ModalAnswer::Action::CloseBox:
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case ModalAnswer::Action::Escape:
            PressKey(dialog, VK_ESCAPE, 0x01);
            break;
        case ModalAnswer::Action::Enter:
            PressKey(dialog, VK_RETURN, 0x1C);
            break;
        case ModalAnswer::Action::Click:
            if (!ClickAt(dialog, answer.point))
                record.failure = "the click at " + std::to_string(answer.point.x) + ", " +
                                 std::to_string(answer.point.y) + " is outside the dialog";
            break;
    }
}

}  // namespace

ModalResponder::ModalResponder() {
    Install();
    State().stack.push_back(this);
}

ModalResponder::~ModalResponder() {
    ThreadState& s = State();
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
        script.pop_front();
        record.scripted = true;
        record.answerLine = answer.line;
        if (!answer.picture.empty()) SaveWindowPng(dialog, answer.picture, record.failure);
        const std::string misfit = Misfit(answer, dialog, record.kind);
        if (!misfit.empty()) {
            record.failure = "the answer does not fit: " + misfit;
            Press(dialog, record.kind == ModalKind::MessageBox ? FirstButtonId(dialog) : IDCANCEL);
        } else {
            Give(answer, dialog, record);
        }
    } else if (acknowledge && record.kind == ModalKind::MessageBox) {
        record.scripted = true;
        Press(dialog, FirstButtonId(dialog));
    } else {
        Press(dialog, record.kind == ModalKind::MessageBox ? FirstButtonId(dialog) : IDCANCEL);
    }
    seen.push_back(record);
    Watch(dialog);
    if (onModal) onModal(record);
    if (!record.scripted || !record.failure.empty()) {
        const auto& handler = onUnexpected ? onUnexpected : State().defaultUnexpected;
        if (handler) handler(record);
    }
}

void ModalResponder::CloseStillOpen(HWND dialog) {
    ModalRecord record = Inspect(dialog);
    record.stillOpen = true;
    seen.push_back(record);
    if (onModal) onModal(record);
    const auto& handler = onUnexpected ? onUnexpected : State().defaultUnexpected;
    if (handler) handler(record);
    // Whatever it ignored, the dialog manager's own end of a dialog closes it, with the result
    // that says cancelled: a common file dialog returns its dialog's result as its own.
    if (IsWindow(dialog)) EndDialog(dialog, record.kind == ModalKind::FileDialog ? 0 : IDCANCEL);
}

}  // namespace automation
