#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/automation/modal_responder.h"
#include "tests/support/rollout_controls.h"

// A person at a modal dialog: once the responder has met it, the steps are taken one after the
// other, each as the window system delivers it (a click inside, a key through the dialog
// manager, the close box), and after each one whether the dialog is still up is noted. The
// responder's own answer for the dialog comes after the steps.
class DialogUser {
public:
    enum class Step { LeftClick, RightClick, MiddleClick, Enter, Escape, CloseBox };

    // A step's name in a test's name and its failures: found beside the type, as a friend.
    friend void PrintTo(Step s, std::ostream* os) {
        const char* names[] = {"left click", "right click", "middle click",
                               "Enter",      "Escape",      "close box"};
        *os << names[static_cast<int>(s)];
    }

    struct Seen {
        HWND dialog = nullptr;
        RECT rect = {};               // where it was when it came up
        std::vector<bool> openAfter;  // still up after each step
    };

    // The next dialog the responder meets gets these steps.
    DialogUser(automation::ModalResponder& responder, std::vector<Step> steps)
        : steps(std::move(steps)) {
        responder.OnModal([this](const automation::ModalRecord& r) { Meet(r); });
    }

    const Seen& Result() const { return seen; }

private:
    void Meet(const automation::ModalRecord& r) {
        if (seen.dialog) return;
        seen.dialog = ThreadDialog(r.caption);
        if (!seen.dialog) return;
        GetWindowRect(seen.dialog, &seen.rect);
        // The dialog manager shows a dialog whose template does not when its message queue
        // first runs empty, which the responder's answer comes before: shown as it would be.
        if (!IsWindowVisible(seen.dialog)) ShowWindow(seen.dialog, SW_SHOWNORMAL);
        for (Step s : steps) {
            Take(seen.dialog, s);
            // EndDialog hides the dialog at once; the dialog manager destroys it later.
            seen.openAfter.push_back(IsWindow(seen.dialog) && IsWindowVisible(seen.dialog));
        }
    }

    static void Take(HWND dialog, Step s) {
        RECT client;
        GetClientRect(dialog, &client);
        // A point of the dialog's own face, away from its controls' centres.
        const LPARAM at = MAKELPARAM(4, client.bottom - 3);
        switch (s) {
            case Step::LeftClick:
                SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, at);
                SendMessageA(dialog, WM_LBUTTONUP, 0, at);
                break;
            case Step::RightClick:
                SendMessageA(dialog, WM_RBUTTONDOWN, MK_RBUTTON, at);
                SendMessageA(dialog, WM_RBUTTONUP, 0, at);
                break;
            case Step::MiddleClick:
                SendMessageA(dialog, WM_MBUTTONDOWN, MK_MBUTTON, at);
                SendMessageA(dialog, WM_MBUTTONUP, 0, at);
                break;
            case Step::Enter:
            case Step::Escape: {
                // As the dialog's message loop hands a key to the dialog manager.
                MSG key = {};
                key.hwnd = dialog;
                key.message = WM_KEYDOWN;
                key.wParam = static_cast<WPARAM>(s == Step::Enter ? VK_RETURN : VK_ESCAPE);
                key.lParam = 1;
                IsDialogMessageA(dialog, &key);
                break;
            }
            case Step::CloseBox:
                SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
        }
    }

    std::vector<Step> steps;
    Seen seen;
};
