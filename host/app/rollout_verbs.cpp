#include <algorithm>
#include <vector>

#include "host/app/path_checks.h"
#include "host/app/rollout_view.h"
#include "host/app/script_runner.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/custom_controls.h"
#include "hostsdk/modifier.h"
#include "hostsdk/modify_panel.h"
#include "hostsdk/pick_mode.h"

// Verbs of the command panel, as the user works it: open the Modify panel on a node, press
// and type into the rollout's controls, pick a node, and look at what the panel shows. Each
// sends the window messages the mouse and the keyboard would.

namespace {

std::string ClassNameOf(Animatable* a) {
    CStr name;
    a->GetClassName(name);
    return name.data();
}

std::string ClassOf(HWND w) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

// The enabled control of that id in the open rollouts, or null with error saying why not.
HWND Control(const std::string& word, ScriptCall& call) {
    int id = 0;
    if (!script::ToInt(word, id, call.error)) return nullptr;
    if (rollout_view::OpenRollouts().empty()) {
        call.error = "no rollout is open: use modify NODE first";
        return nullptr;
    }
    HWND control = rollout_view::FindControl(id);
    if (!control) {
        call.error = "the open rollout has no control " + word;
    } else if (!IsWindowEnabled(control)) {
        call.error = "control " + word + " is disabled";
        control = nullptr;
    }
    return control;
}

// A left click in the middle of a control, or at a point of it.
void Click(HWND control, int x, int y) {
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    rollout_view::Pump();
}

// Types text into a field and presses Enter, as the keyboard does to the focused control.
void TypeInto(HWND field, const std::string& text) {
    SetFocus(field);
    HWND typing = GetFocus();
    SendMessageA(typing, EM_SETSEL, 0, -1);
    for (unsigned char c : text) SendMessageA(typing, WM_CHAR, c, 1);
    PostMessageA(typing, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageA(typing, WM_KEYUP, VK_RETURN, 0xC01C0001);
    rollout_view::Pump();
}

// Opens the Modify panel on the node's object or its top modifier.
bool Modify(ScriptCall& call) {
    const auto& a = call.args;
    if (a.empty() || a.size() > 2 || (a.size() == 2 && a[1] != "--modifier"))
        return script::Usage(call);
    INode* node = script::FindNode(a[0], call.error);
    if (!node) return false;
    BaseObject* thing = node->GetObjectRef();
    if (a.size() == 2) {
        if (node->NumModifiers() == 0) {
            call.error = a[0] + " has no modifier";
            return false;
        }
        thing = node->GetModifier(node->NumModifiers() - 1);
    }
    if (!thing) {
        call.error = a[0] + " has no object to edit";
        return false;
    }
    GetCOREInterface()->SelectNode(node);
    ModifyPanel::Edit(node, thing);
    if (!ModifyPanel::Current()) {
        // Leaving the Create page gave up the creation of this very node.
        call.error = a[0] + " was being created: the Modify panel gave the creation up";
        return false;
    }
    rollout_view::Pump();
    call.out << "editing " << ClassNameOf(thing) << " of " << node->GetName() << "\n";
    return true;
}

// Clicks a button of the open rollout.
bool Press(ScriptCall& call) {
    if (call.args.size() != 1) return script::Usage(call);
    HWND control = Control(call.args[0], call);
    if (!control) return false;
    const std::string cls = ClassOf(control);
    if (cls != "Button" && cls != CUSTBUTTONWINDOWCLASS) {
        call.error = "control " + call.args[0] + " is a " + cls + ", not a button";
        return false;
    }
    RECT r;
    GetClientRect(control, &r);
    Click(control, r.right / 2, r.bottom / 2);
    return true;
}

// Types a value into a spinner's field.
bool Spinner(ScriptCall& call) {
    if (call.args.size() != 2) return script::Usage(call);
    HWND control = Control(call.args[0], call);
    if (!control) return false;
    float value;
    if (!script::ToFloat(call.args[1], value, call.error)) return false;
    // The spinner's own id or its field's: the value is typed into the field.
    HWND field = control;
    if (ClassOf(control) == SPINNERWINDOWCLASS)
        field = reinterpret_cast<HWND>(SendMessageA(control, UDM_GETBUDDY, 0, 0));
    if (!field || ClassOf(field) != CUSTEDITWINDOWCLASS) {
        call.error = "control " + call.args[0] + " is no spinner with a field";
        return false;
    }
    TypeInto(field, call.args[1]);
    char shown[64] = "";
    GetWindowTextA(field, shown, sizeof shown);
    call.out << "shows " << shown << "\n";
    return true;
}

// Clicks a spinner's arrow, N times.
bool Spin(ScriptCall& call) {
    const auto& a = call.args;
    if (a.size() < 2 || a.size() > 3 || (a[1] != "up" && a[1] != "down"))
        return script::Usage(call);
    // More clicks than a person gives an arrow would only hold the run up.
    constexpr int kMostSpins = 1000;
    int times = 1;
    if (a.size() == 3 &&
        (!script::ToInt(a[2], times, call.error) || times < 1 || times > kMostSpins)) {
        call.error = "spin how many times? " + a[2] + ": from 1 to " + std::to_string(kMostSpins);
        return false;
    }
    HWND spinner = Control(a[0], call);
    if (!spinner) return false;
    if (ClassOf(spinner) != SPINNERWINDOWCLASS) {
        call.error = "control " + a[0] + " is no spinner";
        return false;
    }
    RECT r;
    GetClientRect(spinner, &r);
    for (int i = 0; i < times; ++i) Click(spinner, r.right / 2, a[1] == "up" ? 1 : r.bottom - 2);
    HWND field = reinterpret_cast<HWND>(SendMessageA(spinner, UDM_GETBUDDY, 0, 0));
    if (field) {
        char shown[64] = "";
        GetWindowTextA(field, shown, sizeof shown);
        call.out << "shows " << shown << "\n";
    }
    return true;
}

std::vector<INode*> Pickable() {
    Tab<INode*> nodes;
    GetPickableNodes(nodes);
    return std::vector<INode*>(nodes.Addr(0), nodes.Addr(0) + nodes.Count());
}

// Picks a node while in pick mode.
bool Pick(ScriptCall& call) {
    if (call.args.size() != 1) return script::Usage(call);
    INode* node = script::FindNode(call.args[0], call.error);
    if (!node) return false;
    if (!GetCurPickMode()) {
        call.error = "not in pick mode: press a pick button first";
        return false;
    }
    const std::vector<INode*> offered = Pickable();
    if (std::find(offered.begin(), offered.end(), node) == offered.end()) {
        call.error = call.args[0] + " is not offered by this pick";
        return false;
    }
    if (!PickNode(node)) {
        call.error = call.args[0] + " was refused: it would refer to what picks it";
        return false;
    }
    rollout_view::Pump();
    call.out << "picked " << node->GetName() << "\n";
    return true;
}

// The nodes pick mode offers.
bool ListPickable(ScriptCall& call) {
    if (!call.args.empty()) return script::Usage(call);
    if (!GetCurPickMode()) {
        call.error = "not in pick mode: press a pick button first";
        return false;
    }
    const std::vector<INode*> offered = Pickable();
    for (INode* n : offered) call.out << n->GetName() << "\n";
    if (offered.empty()) call.out << "(no node)\n";
    return true;
}

// Presses Escape, which leaves pick mode.
bool PressEscape(ScriptCall& call) {
    if (!call.args.empty()) return script::Usage(call);
    const std::vector<HWND> rollouts = rollout_view::OpenRollouts();
    HWND focus = GetFocus();
    bool inPanel = false;
    for (HWND r : rollouts) inPanel = inPanel || focus == r || IsChild(r, focus);
    HWND target = inPanel ? focus : rollouts.empty() ? nullptr : rollouts.front();
    if (!target) {
        call.error = "no rollout is open to press Escape in";
        return false;
    }
    PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    rollout_view::Pump();
    if (GetCurPickMode()) {
        call.error = "pick mode is still on after Escape";
        return false;
    }
    return true;
}

// The open rollout's controls.
bool Controls(ScriptCall& call) {
    if (!call.args.empty()) return script::Usage(call);
    if (rollout_view::OpenRollouts().empty()) {
        call.error = "no rollout is open: use modify NODE first";
        return false;
    }
    rollout_view::PrintControls(call.out);
    return true;
}

// A picture of the open rollout.
bool Png(ScriptCall& call) {
    if (call.args.size() != 2 || call.args[0] != "rollout") return script::Usage(call);
    if (!CheckOutputPath(call.args[1], call.error) ||
        !rollout_view::SavePicture(call.args[1], call.error))
        return false;
    call.out << "wrote " << call.args[1] << "\n";
    return true;
}

}  // namespace

bool ClickRolloutControl(ScriptCall& call) {
    if (call.args.size() != 1) return script::Usage(call);
    HWND control = Control(call.args[0], call);
    if (!control) return false;
    if (!(GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE)) {
        call.error = "control " + call.args[0] + " is hidden";
        return false;
    }
    // The mouse goes to the middle of the control; a control that lets the mouse through to
    // what lies under it (a label, a picture) takes no click.
    RECT r;
    GetClientRect(control, &r);
    POINT at = {r.right / 2, r.bottom / 2};
    POINT screen = at;
    ClientToScreen(control, &screen);
    const LRESULT hit = SendMessageA(control, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (hit == HTTRANSPARENT || hit == HTNOWHERE || hit == HTERROR) {
        call.error =
            "control " + call.args[0] + " is a " + ClassOf(control) + " that takes no clicks";
        return false;
    }
    SendMessageA(control, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    Click(control, at.x, at.y);
    return true;
}

void AddRolloutVerbs(VerbTable& verbs) {
    verbs.Add("modify", "modify NODE [--modifier]", Modify);
    verbs.Add("press", "press ID", Press);
    verbs.Add("spinner", "spinner ID VALUE", Spinner);
    verbs.Add("spin", "spin ID up|down [N]", Spin);
    verbs.Add("pick", "pick NODE", Pick);
    verbs.Add("pickable", "pickable", ListPickable);
    verbs.Add("escape", "escape", PressEscape);
    verbs.Add("controls", "controls", Controls);
    verbs.Add("png", "png rollout FILE", Png);
}
