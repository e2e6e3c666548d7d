/*
 * Shows parameter blocks as child windows inside one shared tool window. BeginEditParams makes a
 * rollout for each P_AUTO_UI block and stores it as the descriptor's map, and EndEditParams clears
 * that map and deletes the rollout. Window messages find their rollout through the pointer in
 * GWLP_USERDATA and go on to its user procedure. SetUserDlgProc has to come after BeginEditParams,
 * because without a map the procedure is only released.
 */
#include "hostsdk/class_desc.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/param_map.h"

namespace {

constexpr char kRolloutClass[] = "TavrinRollout";
constexpr char kPanelClass[] = "TavrinCommandPanel";
constexpr int kRolloutWidth = 162;
constexpr int kRolloutHeight = 220;

LRESULT CALLBACK RolloutWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

void RegisterClasses() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSA wc = {};
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpfnWndProc = RolloutWindowProc;
    wc.lpszClassName = kRolloutClass;
    RegisterClassA(&wc);
    // The panel class reuses the same structure and differs only in its name and in leaving every
    // message to the default procedure.
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = kPanelClass;
    RegisterClassA(&wc);
    registered = true;
}

// The command panel: a real window owned by the main window, holding the open rollouts.
HWND CommandPanel() {
    static HWND panel = nullptr;
    // The static handle outlives the window it names, so IsWindow is asked too and a destroyed
    // panel is made anew.
    if (!panel || !IsWindow(panel)) {
        RegisterClasses();
        panel = CreateWindowExA(WS_EX_TOOLWINDOW, kPanelClass, "Command Panel",
                                WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN, 0, 0,
                                kRolloutWidth + 16, 600, GetCOREInterface()->GetMAXHWnd(), nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    }
    return panel;
}

class Rollout : public IParamMap2, public MaxHeapOperators {
public:
    Rollout(ParamBlockDesc2* d, IParamBlock2* b, const char* title) : desc(d), block(b) {
        hwnd = CreateWindowExA(0, kRolloutClass, title, WS_CHILD | WS_VISIBLE, 0, 0, kRolloutWidth,
                               kRolloutHeight, CommandPanel(), nullptr, GetModuleHandleA(nullptr),
                               nullptr);
        // Messages sent while CreateWindowExA runs come before this pointer is set and get default
        // handling.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Rollout() override {
        // Clearing the pointer first keeps the messages of DestroyWindow away from an object that
        // is being destroyed.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
        if (proc) proc->DeleteThis();
    }

    HWND GetHWnd() override { return hwnd; }
    IParamBlock2* GetParamBlock() override { return block; }
    ParamBlockDesc2* GetDesc() override { return desc; }

    // Takes ownership of p and releases the procedure it replaces; null just removes the current
    // one.
    void SetUserProc(ParamMap2UserDlgProc* p) {
        if (proc) proc->DeleteThis();
        proc = p;
        if (!proc) return;
        proc->SetThing(static_cast<ReferenceTarget*>(block->GetOwner()));
        // An ordinary window gets no WM_INITDIALOG from the system, so it is sent by hand once the
        // procedure is in place to hear it.
        SendMessageA(hwnd, WM_INITDIALOG, 0, 0);
    }

    // Shows the block's current values: the user procedure hears of it and the window redraws.
    void Refresh() {
        if (proc) {
            Interval valid = FOREVER;
            proc->Update(GetCOREInterface()->GetTime(), valid, this);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
    }

    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) {
        if (proc) proc->DlgProc(GetCOREInterface()->GetTime(), this, hwnd, msg, wp, lp);
        // The procedure's own result is not used: default processing follows it for every message
        // but WM_INITDIALOG.
        return msg == WM_INITDIALOG ? TRUE : DefWindowProcA(hwnd, msg, wp, lp);
    }

private:
    ParamBlockDesc2* desc;
    IParamBlock2* block;
    HWND hwnd = nullptr;
    ParamMap2UserDlgProc* proc = nullptr;
};

LRESULT CALLBACK RolloutWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (Rollout* r = reinterpret_cast<Rollout*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)))
        return r->Handle(msg, wp, lp);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

void ClassDesc2::BeginEditParams(IObjParam*, ReferenceMaker* obj, ULONG, Animatable*) {
    for (int i = 0; i < NumParamBlockDescs(); ++i) {
        ParamBlockDesc2* pbd = GetParamBlockDesc(i);
        IParamBlock2* block = obj->GetParamBlockByID(pbd->ID);
        // A descriptor holds one map at a time, so one that already has a rollout is passed over.
        if (!(pbd->flags & P_AUTO_UI) || !block || pbd->GetMap()) continue;
        char title[256] = "";
        if (HInstance()) LoadStringA(HInstance(), pbd->title, title, sizeof title);
        pbd->SetMap(new Rollout(pbd, block, title));
    }
}

void ClassDesc2::EndEditParams(IObjParam*, ReferenceMaker* obj, ULONG, Animatable*) {
    for (int i = 0; i < NumParamBlockDescs(); ++i) {
        ParamBlockDesc2* pbd = GetParamBlockDesc(i);
        IParamMap2* map = pbd->GetMap();
        // A map that shows another object's block stays open.
        if (!map || map->GetParamBlock() != obj->GetParamBlockByID(pbd->ID)) continue;
        // Cleared before the delete, so that the descriptor does not name a rollout that is being
        // destroyed.
        pbd->SetMap(nullptr);
        delete static_cast<Rollout*>(map);
    }
}

void ParamBlockDesc2::InvalidateUI() {
    // The cast holds as long as SetMap is given only rollouts, as BeginEditParams does.
    if (map) static_cast<Rollout*>(map)->Refresh();
}

void ParamBlockDesc2::SetUserDlgProc(int mapID, ParamMap2UserDlgProc* proc) {
    if (mapID == 0 && map) {
        static_cast<Rollout*>(map)->SetUserProc(proc);
    } else if (proc) {
        // The call owns proc whatever the outcome, so one that finds no rollout is released here.
        proc->DeleteThis();
    }
}
