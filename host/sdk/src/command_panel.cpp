/*
 * Draws and sizes the panel window and tracks which page owns it. Rollouts sit in a list in
 * display order; adding or removing one runs LayOut, which moves the child windows, resizes the
 * panel and invalidates it, and painting then works out each title bar from where its rollout now
 * stands. Page ownership is separate state: OpenPage makes the previous page leave before it
 * records the new one.
 */
#include "command_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "hostsdk/core_interface.h"

namespace command_panel {
namespace {

constexpr char kPanelClass[] = "TavrinCommandPanel";
constexpr int kMargin = 4;
constexpr int kTitleHeight = 18;
constexpr int kGap = 4;
constexpr int kEmptyWidth = 170;

struct Rollout {
    HWND window;
    std::string title;
};

struct Shown {
    Page page = Page::None;
    void (*leave)() = nullptr;
};

Shown& ShownPage() {
    static Shown shown;
    return shown;
}

std::vector<Rollout>& Rollouts() {
    static std::vector<Rollout> rollouts;
    return rollouts;
}

HFONT TitleFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

RECT TitleBar(const Rollout& r) {
    RECT place;
    GetWindowRect(r.window, &place);
    // Converts both corners from screen to panel coordinates. For a rollout whose top is at 22,
    // the bar runs from 4 to 21, which leaves one pixel free between them.
    MapWindowPoints(nullptr, GetParent(r.window), reinterpret_cast<POINT*>(&place), 2);
    return RECT{place.left, place.top - kTitleHeight, place.right, place.top - 1};
}

void Paint(HWND panel, HDC dc) {
    RECT client;
    GetClientRect(panel, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, TitleFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (const Rollout& r : Rollouts()) {
        RECT bar = TitleBar(r);
        FillRect(dc, &bar, GetSysColorBrush(COLOR_3DLIGHT));
        DrawEdge(dc, &bar, EDGE_RAISED, BF_RECT);
        std::string text = "- " + r.title;
        DrawTextA(dc, text.c_str(), -1, &bar, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            Paint(hwnd, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            Paint(hwnd, reinterpret_cast<HDC>(wp));
            return 0;
        case WM_ERASEBKGND:
            // Claims the background as erased, since Paint fills the whole client area itself;
            // erasing first would flicker.
            return 1;
        case WM_CLOSE:
            // The panel belongs to the host: it goes with the main window, never alone.
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

// Stacks the rollouts from the top and fits the panel around them.
void LayOut() {
    HWND panel = Window();
    // For rollouts 100 and 60 high, the first lands at 4 + 18 = 22 and moves y to 126, the second
    // lands at 144 and moves y to 208, so the client area becomes 212 high.
    int y = kMargin, width = kEmptyWidth;
    for (const Rollout& r : Rollouts()) {
        RECT size;
        GetWindowRect(r.window, &size);
        y += kTitleHeight;
        SetWindowPos(r.window, nullptr, kMargin, y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        y += size.bottom - size.top + kGap;
        width = std::max<int>(width, size.right - size.left + 2 * kMargin);
    }
    RECT frame = {0, 0, width, y + kMargin};
    // Width and y measure the client area, but SetWindowPos takes the outer size, so the caption
    // and borders are added here.
    AdjustWindowRectEx(&frame, GetWindowLongA(panel, GWL_STYLE), FALSE,
                       GetWindowLongA(panel, GWL_EXSTYLE));
    SetWindowPos(panel, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(panel, nullptr, TRUE);
}

}  // namespace

HWND Window() {
    static HWND panel = nullptr;
    // The main window owns the panel and takes it along when destroyed, so the kept handle is
    // tested and a new panel made if it is stale.
    if (panel && IsWindow(panel)) return panel;
    HINSTANCE module = nullptr;
    // Finds the module that contains PanelProc, which need not be the executable, without raising
    // its reference count.
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&PanelProc), &module);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kPanelClass;
    // Fails when a second panel is made and the class still exists; the result is not needed, as
    // the earlier registration then serves.
    RegisterClassA(&wc);
    // Beside the main window's right edge, as the host's panel sits.
    HWND main = GetCOREInterface()->GetMAXHWnd();
    RECT mainRect;
    GetWindowRect(main, &mainRect);
    panel =
        CreateWindowExA(WS_EX_TOOLWINDOW, kPanelClass, "Command Panel",
                        WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN, mainRect.right - kEmptyWidth,
                        mainRect.top + 40, kEmptyWidth, 200, main, nullptr, module, nullptr);
    ShowWindow(panel, SW_SHOWNOACTIVATE);
    return panel;
}

void AddRollout(HWND rollout, const char* title) {
    Rollouts().push_back(Rollout{rollout, title ? title : ""});
    LayOut();
}

void RemoveRollout(HWND rollout) {
    auto& rollouts = Rollouts();
    for (auto it = rollouts.begin(); it != rollouts.end(); ++it) {
        if (it->window == rollout) {
            rollouts.erase(it);
            break;
        }
    }
    LayOut();
}

void OpenPage(Page page, void (*leave)()) {
    Shown& shown = ShownPage();
    if (shown.page != page && shown.leave) {
        // Cleared first: the leaving page gives up the panel as it ends its editing.
        void (*end)() = shown.leave;
        shown = Shown();
        end();
    }
    // Also reached when the page is already shown: no leave function runs then, and the one given
    // last replaces the earlier one.
    shown = Shown{page, leave};
}

void LeavePage(Page page) {
    // A page that no longer owns the panel is ignored, so a late call cannot clear its successor.
    if (ShownPage().page == page) ShownPage() = Shown();
}

}  // namespace command_panel
