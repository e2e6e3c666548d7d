/*
 * Looks at the command panel through its window handles, and offers what it finds as text, as a
 * picture or as a control to act on. OpenRollouts is the root of it: it goes from the edited
 * object through its parameter blocks and their maps to the rollout windows, and the other
 * functions start from that list. Nothing is cached, so each call sees the panel as it stands at
 * that moment. PrintControls turns pixels back into the dialog units of a template, SavePicture
 * crops a picture of the panel window, and Pump delivers waiting messages with dialog keys
 * handled.
 */
#include "host/app/rollout_view.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>

#include "host/automation/tooltip_text.h"
#include "host/automation/window_picture.h"
#include "hostsdk/create_mode.h"
#include "hostsdk/custom_controls.h"
#include "hostsdk/modify_panel.h"
#include "hostsdk/param_block.h"
#include "hostsdk/param_map.h"

namespace rollout_view {
namespace {

std::string TextOf(HWND w) {
    wchar_t wide[1024] = L"";
    GetWindowTextW(w, wide, 1024);
    // A picture control's text is the ordinal of its resource, as the template gave it; read
    // wide, since no narrow code page keeps the marker that says so.
    if (wide[0] == 0xFFFF) return "#" + std::to_string(static_cast<unsigned>(wide[1]));
    char text[4096] = "";
    // The length -1 converts up to and including the terminating null. At most 1023 wide
    // characters come in, and each takes at most 3 bytes in UTF-8, so 3070 bytes are the most
    // needed and 4096 suffice.
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

std::string ClassOf(HWND w) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    std::string cls = name;
    // The system's classes read as dialog templates name them.
    for (const char* system : {"Button", "Static", "Edit", "ComboBox", "ListBox", "ScrollBar"}) {
        // The match is case-sensitive: "Button" becomes "BUTTON", while a custom class keeps the
        // exact spelling that PrintControls compares with CUSTBUTTONWINDOWCLASS.
        if (cls == system) {
            std::transform(cls.begin(), cls.end(), cls.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            break;
        }
    }
    return cls;
}

// Keeps a text on one output line and its end unmistakable: quotes and backslashes get a
// backslash, a line feed becomes the two characters \n, and a carriage return is dropped.
std::string Quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        if (c == '\n')
            q += "\\n";
        else if (c != '\r')
            q += c;
    }
    return q + "\"";
}

// The dialog units that the dialog manager turned into px pixels at `base` pixels per `per`
// units.
int ToDialogUnits(int px, int base, int per) {
    // The division truncates while MulDiv rounds to nearest, so the guess can be one off and its
    // neighbours are tried too. With base 7 and per 4, 5 pixels give the guess 2; 2 units make 4
    // pixels but 3 units make 5, so the answer is 3.
    const int guess = px * per / base;
    for (int d = guess - 1; d <= guess + 1; ++d)
        if (MulDiv(d, base, per) == px) return d;
    // No unit count near the guess gives this size, as when code placed the control by pixels; the
    // truncated guess stands.
    return guess;
}

std::string TooltipOf(HWND control) {
    std::string text;
    // The bare word none differs from a tooltip that reads "none", which is printed in quotes.
    return automation::TooltipText(control, text) ? Quoted(text) : "none";
}

std::string IdOf(HWND control) {
    const int id = GetDlgCtrlID(control);
    // A control without an id may report it as the 16-bit or the 32-bit form of -1, so both are
    // tested.
    return id == 0xFFFF || id == -1 ? "-" : std::to_string(id);
}

}  // namespace

std::vector<HWND> OpenRollouts() {
    std::vector<HWND> rollouts;
    // The panel shows one page: the Modify page's thing or the Create page's new object.
    BaseObject* edited = ModifyPanel::Current();
    // The Create page's object counts only when the Modify page edits nothing. If neither has one,
    // edited stays null and the loop below does not run.
    if (!edited) edited = CreateMode::Edited();
    for (int i = 0; edited && i < edited->NumParamBlocks(); ++i) {
        IParamBlock2* block = edited->GetParamBlock(i);
        IParamMap2* map = block ? block->GetMap() : nullptr;
        if (map && IsWindow(map->GetHWnd())) rollouts.push_back(map->GetHWnd());
    }
    // Blocks come in the object's own order, which need not be the order on screen. FindControl
    // relies on this sort to give the topmost match.
    std::sort(rollouts.begin(), rollouts.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.top < rb.top;
    });
    return rollouts;
}

HWND FindControl(int id) {
    // GetDlgItem searches only the direct children of a rollout, the same windows that
    // PrintControls lists.
    for (HWND rollout : OpenRollouts())
        if (HWND control = GetDlgItem(rollout, id)) return control;
    return nullptr;
}

void PrintControls(std::ostream& out) {
    for (HWND rollout : OpenRollouts()) {
        out << "rollout " << Quoted(TextOf(rollout)) << "\n";
        // A rectangle of 4 by 8 dialog units maps to the dialog font's base units in pixels. If it
        // comes back as 6 by 13, a control 75 pixels wide is 75 * 4 / 6 = 50 units wide.
        RECT base = {0, 0, 4, 8};
        MapDialogRect(rollout, &base);
        std::vector<HWND> buttons;
        for (HWND c = GetWindow(rollout, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(c, &r);
            // Both corners go from screen to rollout client coordinates, the origin that template
            // positions count from.
            MapWindowPoints(nullptr, rollout, reinterpret_cast<POINT*>(&r), 2);
            out << IdOf(c) << " " << ClassOf(c) << " " << Quoted(TextOf(c)) << " "
                << ToDialogUnits(r.left, base.right, 4) << " "
                << ToDialogUnits(r.top, base.bottom, 8) << " "
                << ToDialogUnits(r.right - r.left, base.right, 4) << " "
                << ToDialogUnits(r.bottom - r.top, base.bottom, 8) << "\n";
            // Kept for a second pass, so that the tooltip lines follow the whole list of controls.
            if (ClassOf(c) == CUSTBUTTONWINDOWCLASS) buttons.push_back(c);
        }
        for (HWND b : buttons) {
            BUTTON_IMAGELIST images = {};
            const bool image =
                SendMessageA(b, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
            out << IdOf(b) << " tooltip " << TooltipOf(b) << " image " << (image ? "yes" : "no")
                << "\n";
        }
    }
}

bool SavePicture(const std::string& path, std::string& error) {
    const std::vector<HWND> rollouts = OpenRollouts();
    if (rollouts.empty()) {
        error = "no rollout is open: open the Modify panel on something first";
        return false;
    }
    HWND panel = GetParent(rollouts.front());
    automation::WindowPicture whole;
    if (!automation::TakeWindowPicture(panel, whole)) {
        error = "the command panel cannot be drawn";
        return false;
    }
    // The panel's client area: its rollouts without the panel's own caption.
    RECT window, client;
    GetWindowRect(panel, &window);
    GetClientRect(panel, &client);
    POINT origin = {0, 0};
    ClientToScreen(panel, &origin);
    // Where the client area starts within the picture of the whole window. With the window at
    // (100, 50) and its client origin at (104, 76), left is 4 and top is 26.
    const int left = origin.x - window.left, top = origin.y - window.top;
    automation::WindowPicture part;
    // Clamped to what the picture holds beyond the offset, so that the row copies below stay
    // inside its pixels.
    part.width = std::min<int>(client.right, whole.width - left);
    part.height = std::min<int>(client.bottom, whole.height - top);
    // Pixels lie row after row, whole.width to a row. With left 4, top 26 and a width of 300, the
    // first row copied starts at pixel 26 * 300 + 4 = 7804.
    for (int y = 0; y < part.height; ++y)
        part.pixels.insert(part.pixels.end(), whole.pixels.begin() + (top + y) * whole.width + left,
                           whole.pixels.begin() + (top + y) * whole.width + left + part.width);
    return automation::SavePng(part, path, error);
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        HWND dialog = nullptr;
        // Looked up again for each message, because dispatching the one before may have opened or
        // closed a rollout.
        for (HWND rollout : OpenRollouts())
            if (msg.hwnd == rollout || IsChild(rollout, msg.hwnd)) dialog = rollout;
        // A message the dialog manager has handled must not be translated or dispatched a second
        // time.
        if (dialog && IsDialogMessageA(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace rollout_view
