/*
 * Shows a parameter block as a rollout in the command panel and keeps controls and block in step.
 * OpenParamMap creates a ParamMap, whose dialog messages run through DialogProc to Handle, which
 * sets block values first and then passes the message to the plug-in's user procedure. Values flow
 * back to the controls through Show, by way of UpdateUI. Open maps are kept in one shared list,
 * which UpdateParamMapsAt walks. CloseParamMap detaches the map from its descriptor before
 * destroying it.
 */
#include "hostsdk/param_map.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "command_panel.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/custom_controls.h"
#include "hostsdk/param_block.h"
#include "hostsdk/pick_mode.h"
#include "param_maps.h"

namespace {

class ParamMap;

// Holds plain pointers without owning them: Open adds a map once its rollout exists, and the
// destructor takes it out.
std::vector<ParamMap*>& OpenMaps() {
    static std::vector<ParamMap*> maps;
    return maps;
}

bool IsFloat(const ParamDef& p) {
    return p.type == TYPE_FLOAT || p.type == TYPE_WORLD;
}

TimeValue Now() {
    return GetCOREInterface()->GetTime();
}

// True when the module holds dialog template id and it makes a child window, as a rollout is.
bool IsChildTemplate(HINSTANCE module, int id) {
    HRSRC found = module ? FindResourceA(module, MAKEINTRESOURCEA(id), RT_DIALOG) : nullptr;
    const auto* words =
        found ? static_cast<const WORD*>(LockResource(LoadResource(module, found))) : nullptr;
    // Sixteen bytes reach the end of the style in either format: a plain template has it at byte
    // 0, an extended one at byte 12, which is word 6, and it takes four bytes.
    if (!words || SizeofResource(module, found) < 16) return false;
    // An extended template starts with version 1 and 0xFFFF; its style follows two DWORDs.
    const bool extended = words[0] == 1 && words[1] == 0xFFFF;
    DWORD style;
    std::memcpy(&style, extended ? words + 6 : words, sizeof style);
    return (style & WS_CHILD) != 0;
}

// Pick mode for one node parameter of a map: offers the nodes the parameter accepts and sets
// the parameter to the one picked.
class NodePicker : public PickModeCallback {
public:
    explicit NodePicker(IParamBlock2* b) : block(b) {}
    void Serve(HWND w) { rollout = w; }
    // Keeps the address, so the definition must stay in place while pick mode runs. It must be set
    // before the mode starts, since the other methods use def without a test.
    void Aim(const ParamDef* p) { def = p; }
    const ParamDef* Aimed() const { return def; }

    BOOL Filter(INode* node) override {
        if (def->validator) {
            PB2Value v;
            v.n = node;
            if (!def->validator->Validate(v)) return FALSE;
        }
        // The class filter looks at the object the node evaluates to at the current time, and a
        // node that yields no object is refused. A zero sclassID accepts every superclass.
        Object* obj = node->EvalWorldState(Now()).obj;
        if (!obj) return FALSE;
        if (def->sclassID && obj->SuperClassID() != def->sclassID) return FALSE;
        return !def->has_classID || obj->ClassID() == def->classID;
    }
    BOOL Pick(INode* node) override { return block->SetValue(def->id, Now(), node); }
    void EnterMode() override { Check(TRUE); }
    void ExitMode() override { Check(FALSE); }

private:
    // Shows pick mode on the button by its checked state. The button is looked up each time and
    // released again; a rollout without it is passed over.
    void Check(BOOL on) {
        if (ICustButton* b = GetICustButton(GetDlgItem(rollout, def->ctrl_ids[0]))) {
            b->SetCheck(on);
            ReleaseICustButton(b);
        }
    }

    IParamBlock2* block;
    HWND rollout = nullptr;
    const ParamDef* def = nullptr;
};

class ParamMap : public IParamMap2, public MaxHeapOperators {
public:
    ParamMap(ParamBlockDesc2* d, IParamBlock2* b) : desc(d), block(b), picker(b) {}

    // Makes the rollout of the block from the plug-in's template, or one that says why it
    // cannot.
    bool Open(HINSTANCE plugin, const char* title);
    ~ParamMap() override;

    // from IParamMap2
    HWND GetHWnd() override { return hwnd; }
    IParamBlock2* GetParamBlock() override { return block; }
    ParamBlockDesc2* GetDesc() override { return desc; }
    void Invalidate() override { UpdateUI(Now()); }
    void UpdateUI(TimeValue t) override;
    void SetUserDlgProc(ParamMap2UserDlgProc* proc) override;
    ParamMap2UserDlgProc* GetUserDlgProc() override { return userProc; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    INT_PTR Handle(UINT msg, WPARAM wp, LPARAM lp);
    HWND MakeNoteRollout(HINSTANCE plugin);

    void SetUpControls();
    void Show(const ParamDef& p, TimeValue t);
    // What a control of the rollout did; true when it belongs to a parameter.
    bool TakeCommand(int id, int code);
    bool TakeSpinner(int id);
    void TogglePick(const ParamDef& p);
    // Compares with this map's own picker, so a pick mode started by another map or tool does not
    // count.
    bool Picking() const { return GetCurPickMode() == &picker; }

    ParamBlockDesc2* desc;
    IParamBlock2* block;
    // Set by DialogProc during WM_INITDIALOG, before the call that creates the dialog has
    // returned.
    HWND hwnd = nullptr;
    // Owned by the map, which releases it with DeleteThis when it is replaced or the map is
    // destroyed.
    ParamMap2UserDlgProc* userProc = nullptr;
    NodePicker picker;
    // The pick buttons' template texts, shown while their parameter holds no node.
    std::vector<CStr> noNodeLabels;
};

bool ParamMap::Open(HINSTANCE plugin, const char* title) {
    // Labels, user procedure and its thing must be ready before the dialog is created, because
    // creation already sends WM_INITDIALOG, which fills the labels and calls the procedure.
    noNodeLabels.resize(desc->Count());
    userProc = desc->dlgProc;
    if (userProc) userProc->SetThing(static_cast<ReferenceTarget*>(block->GetOwner()));
    // Made as a wide dialog: a narrow one loses a picture control's resource ordinal in its text
    // under the UTF-8 code page the host runs with.
    if (IsChildTemplate(plugin, desc->dlg_template))
        hwnd =
            CreateDialogParamW(plugin, MAKEINTRESOURCEW(desc->dlg_template),
                               command_panel::Window(), DialogProc, reinterpret_cast<LPARAM>(this));
    // Also reached when the template is a child dialog but its creation failed.
    if (!hwnd) hwnd = MakeNoteRollout(plugin);
    if (!hwnd) return false;
    picker.Serve(hwnd);
    SetWindowTextA(hwnd, title);
    command_panel::AddRollout(hwnd, title);
    // Listed only after everything has succeeded, so time updates never reach a map without a
    // window.
    OpenMaps().push_back(this);
    return true;
}

// A rollout for a template that the plug-in does not have or that is no child dialog: the
// user sees which one, and the plug-in's procedure still gets the rollout's messages.
HWND ParamMap::MakeNoteRollout(HINSTANCE plugin) {
    // A dialog template in memory continues after its header with menu, window class and title. A
    // zero word for each means no menu, the standard dialog class and an empty title.
    struct {
        DLGTEMPLATE head;
        WORD menu, windowClass, title;
    } empty = {};
    empty.head.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
    empty.head.cx = 108;
    empty.head.cy = 30;
    HWND w =
        CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &empty.head, command_panel::Window(),
                                   DialogProc, reinterpret_cast<LPARAM>(this));
    if (!w) return nullptr;
    char module[MAX_PATH] = "the plug-in";
    if (plugin) GetModuleFileNameA(plugin, module, sizeof module);
    // Shortens a path such as C:\plugins\shapes.dll to shapes.dll; text without a backslash is
    // used whole.
    const char* slash = std::strrchr(module, '\\');
    char note[MAX_PATH + 96];
    std::snprintf(note, sizeof note, "No rollout: %s has no child dialog template %d.",
                  slash ? slash + 1 : module, desc->dlg_template);
    RECT r;
    GetClientRect(w, &r);
    HWND text = CreateWindowExA(
        0, "STATIC", note, WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 4, r.right - 8, r.bottom - 8, w,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), nullptr, nullptr);
    // A control created by hand starts with the system font, since no template assigns it one.
    SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
    return w;
}

ParamMap::~ParamMap() {
    // Must come first: the host's pick mode points at picker, a member of this map, and leaving
    // the mode unchecks a button that has to exist still.
    if (Picking()) ClearPickMode();
    auto& maps = OpenMaps();
    maps.erase(std::remove(maps.begin(), maps.end(), this), maps.end());
    // Text typed into a field is taken while the map can still set it.
    HWND focus = GetFocus();
    if (focus && IsChild(hwnd, focus)) SetFocus(command_panel::Window());
    command_panel::RemoveRollout(hwnd);
    // Destroying the window still sends messages through Handle to the user procedure, so the
    // procedure may be released only afterwards.
    DestroyWindow(hwnd);
    if (userProc) userProc->DeleteThis();
}

void ParamMap::SetUserDlgProc(ParamMap2UserDlgProc* proc) {
    // Without this test, setting the same procedure again would delete the one in use.
    if (proc == userProc) return;
    ParamMap2UserDlgProc* old = userProc;
    // The new procedure is in place before the old one goes, so a message arriving during
    // DeleteThis does not reach a deleted object.
    userProc = proc;
    if (old) old->DeleteThis();
    if (!userProc) return;
    userProc->SetThing(static_cast<ReferenceTarget*>(block->GetOwner()));
    // The window's real WM_INITDIALOG is long past, so a procedure set later gets one of its own.
    userProc->DlgProc(Now(), this, hwnd, WM_INITDIALOG, 0, 0);
}

void ParamMap::UpdateUI(TimeValue t) {
    for (int i = 0; i < desc->Count(); ++i)
        if (desc->GetParamDef(i).has_ui) Show(desc->GetParamDef(i), t);
    if (userProc) {
        Interval valid = FOREVER;
        userProc->Update(t, valid, this);
    }
}

// Runs once, on WM_INITDIALOG. A control that the template lacks is skipped and the others still
// work.
void ParamMap::SetUpControls() {
    for (int i = 0; i < desc->Count(); ++i) {
        const ParamDef& p = desc->GetParamDef(i);
        if (!p.has_ui) continue;
        if (p.ctrl_type == TYPE_SPINNER) {
            ISpinnerControl* spin = GetISpinner(GetDlgItem(hwnd, p.ctrl_ids[1]));
            if (!spin) continue;
            spin->LinkToEdit(GetDlgItem(hwnd, p.ctrl_ids[0]),
                             IsFloat(p) ? EDITTYPE_SPIN_FLOAT : EDITTYPE_SPIN_INT);
            // A declared range decides the limits; the spinner type matters only without one. An
            // EDITTYPE_POS_INT spinner with no range runs from 0 to INT_MAX, other integer
            // spinners from INT_MIN.
            const bool positive =
                p.spin_type == EDITTYPE_POS_FLOAT || p.spin_type == EDITTYPE_POS_INT;
            if (IsFloat(p)) {
                // The lowest float is -FLT_MAX; FLT_MIN would be the smallest positive normal
                // number.
                const float low = p.has_range ? p.range_low.f : positive ? 0.0f : -FLT_MAX;
                spin->SetLimits(low, p.has_range ? p.range_high.f : FLT_MAX, FALSE);
                spin->SetResetValue(p.def.f);
            } else {
                const int low = p.has_range ? p.range_low.i : positive ? 0 : INT_MIN;
                spin->SetLimits(low, p.has_range ? p.range_high.i : INT_MAX, FALSE);
                spin->SetResetValue(p.def.i);
            }
            spin->SetScale(p.spin_scale);
            ReleaseISpinner(spin);
        } else if (p.ctrl_type == TYPE_PICKNODEBUTTON) {
            ICustButton* button = GetICustButton(GetDlgItem(hwnd, p.ctrl_ids[0]));
            if (!button) continue;
            button->SetType(CBT_CHECK);
            button->SetHighlightColor(GREEN_WASH);
            char text[256];
            button->GetText(text, sizeof text);
            // The template's text has to be saved before the UpdateUI below, which may replace it
            // with a node's name. The index is the parameter's position, so entries of other
            // controls stay empty.
            noNodeLabels[i] = text;
            ReleaseICustButton(button);
        }
    }
    UpdateUI(Now());
}

// Copies one parameter from the block to its control. Callers make sure that has_ui is set, as
// ctrl_type means nothing otherwise.
void ParamMap::Show(const ParamDef& p, TimeValue t) {
    switch (p.ctrl_type) {
        case TYPE_SPINNER:
            if (ISpinnerControl* spin = GetISpinner(GetDlgItem(hwnd, p.ctrl_ids[1]))) {
                if (IsFloat(p))
                    spin->SetValue(block->GetFloat(p.id, t), FALSE);
                else
                    spin->SetValue(block->GetInt(p.id, t), FALSE);
                ReleaseISpinner(spin);
            }
            break;
        case TYPE_RADIO: {
            const int v = block->GetInt(p.id, t);
            // Button i stands for the value i, so a value of ctrl_count or more, or a negative
            // one, leaves all buttons unchecked.
            for (int i = 0; i < p.ctrl_count; ++i)
                CheckDlgButton(hwnd, p.ctrl_ids[i], i == v ? BST_CHECKED : BST_UNCHECKED);
            break;
        }
        case TYPE_SINGLECHEKBOX:
            CheckDlgButton(hwnd, p.ctrl_ids[0],
                           block->GetInt(p.id, t) ? BST_CHECKED : BST_UNCHECKED);
            break;
        case TYPE_PICKNODEBUTTON:
            // With P_NO_AUTO_LABELS the button's text is left to the plug-in.
            if (!(p.flags & P_NO_AUTO_LABELS)) {
                INode* node = block->GetINode(p.id, t);
                const CStr& none = noNodeLabels[desc->IDtoIndex(p.id)];
                SetDlgItemTextA(hwnd, p.ctrl_ids[0], node ? node->GetName() : none.data());
            }
            break;
    }
}

bool ParamMap::TakeCommand(int id, int code) {
    for (int i = 0; i < desc->Count(); ++i) {
        const ParamDef& p = desc->GetParamDef(i);
        if (!p.has_ui || code != BN_CLICKED) continue;
        if (p.ctrl_type == TYPE_RADIO) {
            for (int k = 0; k < p.ctrl_count; ++k) {
                if (p.ctrl_ids[k] != id) continue;
                // The button's position is the value: with ids 1001, 1002 and 1003, a click on
                // 1002 stores 1. Show then reads the block again, so the buttons follow what it
                // really holds.
                block->SetValue(p.id, Now(), k);
                Show(p, Now());
                return true;
            }
        } else if (p.ctrl_type == TYPE_SINGLECHEKBOX && p.ctrl_ids[0] == id) {
            // The third state of a three-state box counts as off.
            const int on = IsDlgButtonChecked(hwnd, id) == BST_CHECKED;
            block->SetValue(p.id, Now(), on);
            Show(p, Now());
            return true;
        } else if (p.ctrl_type == TYPE_PICKNODEBUTTON && p.ctrl_ids[0] == id) {
            TogglePick(p);
            return true;
        }
    }
    return false;
}

// Matches the second control id, that of the spinner; the first belongs to the edit field linked
// to it. False means that no parameter here has the spinner, or that the control cannot be found.
bool ParamMap::TakeSpinner(int id) {
    for (int i = 0; i < desc->Count(); ++i) {
        const ParamDef& p = desc->GetParamDef(i);
        if (!p.has_ui || p.ctrl_type != TYPE_SPINNER || p.ctrl_ids[1] != id) continue;
        ISpinnerControl* spin = GetISpinner(GetDlgItem(hwnd, id));
        if (!spin) return false;
        if (IsFloat(p))
            block->SetValue(p.id, Now(), spin->GetFVal());
        else
            block->SetValue(p.id, Now(), spin->GetIVal());
        ReleaseISpinner(spin);
        // The block may hold another value than the spinner offered (an accessor, a limit).
        Show(p, Now());
        return true;
    }
    return false;
}

void ParamMap::TogglePick(const ParamDef& p) {
    // A second press of the checked button leaves pick mode.
    if (Picking() && picker.Aimed() == &p) {
        ClearPickMode();
        return;
    }
    // Cleared before aiming anew, so that ExitMode unchecks the button of the old parameter. Aimed
    // before SetPickMode, so that EnterMode checks the new one.
    ClearPickMode();
    picker.Aim(&p);
    SetPickMode(&picker);
}

INT_PTR CALLBACK ParamMap::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        // The creation parameter is the map itself; kept in the window, it lets later messages
        // find their map.
        SetWindowLongPtrA(hwnd, DWLP_USER, lp);
        reinterpret_cast<ParamMap*>(lp)->hwnd = hwnd;
    }
    auto* map = reinterpret_cast<ParamMap*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    // A dialog gets some messages, such as WM_SETFONT, before WM_INITDIALOG, when no map is stored
    // yet.
    if (!map) return FALSE;
    const INT_PTR result = map->Handle(msg, wp, lp);
    // WM_NCDESTROY is the last message a window receives, so the map is forgotten only after it
    // has been handled.
    if (msg == WM_NCDESTROY) SetWindowLongPtrA(hwnd, DWLP_USER, 0);
    return result;
}

INT_PTR ParamMap::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    bool taken = false;
    switch (msg) {
        case WM_INITDIALOG:
            SetUpControls();
            taken = true;
            break;
        case WM_COMMAND:
            // Escape reaches a modeless dialog as IDCANCEL: it leaves pick mode.
            if (LOWORD(wp) == IDCANCEL && GetCurPickMode()) {
                ClearPickMode();
                taken = true;
            } else {
                taken = TakeCommand(LOWORD(wp), HIWORD(wp));
            }
            break;
        case CC_SPINNER_CHANGE:
            taken = TakeSpinner(LOWORD(wp));
            break;
        case WM_RBUTTONUP:
            if (GetCurPickMode()) {
                ClearPickMode();
                taken = true;
            }
            break;
        default:
            break;
    }
    INT_PTR result = taken;
    // The procedure sees every message, also those the map has taken. The call stands left of the
    // || because it would be skipped on the right whenever taken is true.
    if (userProc) result = userProc->DlgProc(Now(), this, hwnd, msg, wp, lp) || taken;
    // A rollout takes the focus from nobody as it opens.
    return msg == WM_INITDIALOG ? FALSE : result;
}

}  // namespace

void UpdateParamMapsAt(TimeValue t) {
    // A map's update may close another (a user procedure's doing): walk a copy.
    std::vector<ParamMap*> maps = OpenMaps();
    // A pointer from the copy is only compared until the live list confirms it, since its map may
    // have been deleted. Maps opened during the walk are not visited.
    for (ParamMap* map : maps)
        if (std::find(OpenMaps().begin(), OpenMaps().end(), map) != OpenMaps().end())
            map->UpdateUI(t);
}

// The caller gets the map but must end it with CloseParamMap, which also clears the descriptor's
// pointer. Null means that no rollout could be made, not even the one with the note.
IParamMap2* OpenParamMap(ParamBlockDesc2* pbd, IParamBlock2* block, HINSTANCE plugin,
                         const char* title) {
    ParamMap* map = new ParamMap(pbd, block);
    // Set before the rollout opens: its user procedure may ask the block for its map.
    pbd->SetMap(map);
    if (map->Open(plugin, title)) return map;
    // Cleared before the delete, so nothing that runs during destruction can reach the map through
    // the descriptor.
    pbd->SetMap(nullptr);
    delete map;
    return nullptr;
}

void CloseParamMap(ParamBlockDesc2* pbd) {
    IParamMap2* map = pbd->GetMap();
    pbd->SetMap(nullptr);
    // The cast holds as long as the descriptor's map came from OpenParamMap. With no map open this
    // deletes null, which does nothing, so closing twice is harmless.
    delete static_cast<ParamMap*>(map);
}

// Does nothing while no rollout is open; the next one reads the block as it is built.
void ParamBlockDesc2::InvalidateUI() {
    if (map) map->Invalidate();
}

// Takes over proc in every case: the open map keeps it, or it is released at once when there is no
// map or mapID is not 0. The caller must not use it afterwards unless it knows the map has it.
void ParamBlockDesc2::SetUserDlgProc(int mapID, ParamMap2UserDlgProc* proc) {
    if (mapID == 0 && map)
        map->SetUserDlgProc(proc);
    else if (proc)
        proc->DeleteThis();
}
