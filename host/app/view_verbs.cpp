#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "host/app/path_checks.h"
#include "host/app/script_runner.h"
#include "host/app/view_picture.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/create_mode.h"
#include "hostsdk/param_block.h"
#include "hostsdk/poly_object.h"
#include "hostsdk/scene_view.h"
#include "hostsdk/tri_object.h"

// Verbs of the views: the mouse and the keyboard in a view as the user works them (creating an
// object with a drag, clicking, selecting with a window), the grid snap, the time, and what the
// user sees there (what a click hit, where a node is, a picture of a view).

namespace {

// What the view verbs of one run share: the four views and the creation in progress.
struct ViewSession {
    Viewports views;
    CreateMode creating;
    bool running = false;  // a creation started by a verb has not ended yet
    std::string name;      // what to name the node it creates
};

ViewSession& Session() {
    // Never destroyed: at exit the scene may hold objects of plug-ins already unloaded.
    static ViewSession* session = new ViewSession;
    return *session;
}

// The grid sizes the snap takes: finer grids lose the point to rounding, coarser ones snap
// everything to the origin.
constexpr float kSmallestGrid = 0.0001f;
constexpr float kLargestGrid = 100000.0f;
// Far beyond any scene, near enough that the views still see the plane.
constexpr float kFarthestElevation = 100000.0f;

std::string FloatText(float v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

Viewport* FindView(const std::string& name, std::string& error) {
    Viewport* view = Session().views.Find(name.c_str());
    if (!view) error = "no view \"" + name + "\": top, front, left or persp";
    return view;
}

bool ToScreenPoint(const std::string& x, const std::string& y, IPoint2& p, std::string& error) {
    if (!script::ToInt(x, p.x, error) || !script::ToInt(y, p.y, error)) return false;
    // Far enough off any view for every use, near enough that steps between points stay exact.
    constexpr int kFar = 1000000;
    if (p.x < -kFar || p.x > kFar || p.y < -kFar || p.y > kFar) {
        error = x + " " + y + " is more than a million pixels off the view";
        return false;
    }
    return true;
}

bool StartCreation(ScriptCall& call, const std::string& className, Viewport& view,
                   const std::string& name) {
    ClassDesc* cd = script::FindClass(className, false);
    if (!cd) {
        call.error = "no object class \"" + className + "\"";
        return false;
    }
    ViewSession& s = Session();
    if (!s.creating.Start(cd, view)) {
        call.error = className + ": " + s.creating.Error();
        return false;
    }
    s.running = true;
    s.name = name;
    return true;
}

// Says how a creation ended once it has.
void ReportCreation(ScriptCall& call) {
    ViewSession& s = Session();
    if (!s.running) return;
    if (s.creating.GetState() == CreateMode::State::Created) {
        s.running = false;
        if (!s.name.empty()) s.creating.Node()->SetName(s.name.c_str());
        call.out << "created " << s.creating.Node()->GetName() << "\n";
    } else if (s.creating.GetState() == CreateMode::State::Aborted) {
        s.running = false;
        call.out << "creation aborted\n";
    }
}

bool NeedCreation(ScriptCall& call) {
    if (Session().running) return true;
    call.error = "no creation is running: start one with create-mode";
    return false;
}

// The point of "VIEW X Y" at word at of a call, for the creation running in that view.
bool CreationPoint(ScriptCall& call, size_t at, IPoint2& p) {
    return FindView(call.args[at], call.error) &&
           ToScreenPoint(call.args[at + 1], call.args[at + 2], p, call.error) && NeedCreation(call);
}

void PrintPoint(std::ostream& out, const Point3& p) {
    // Adding 0 prints -0 as 0.
    out << "(" << p.x + 0.0f << " " << p.y + 0.0f << " " << p.z + 0.0f << ")";
}

void PrintBox(std::ostream& out, const char* what, const Box3& box) {
    out << "  " << what << " ";
    if (box.IsEmpty()) {
        out << "empty\n";
        return;
    }
    PrintPoint(out, box.pmin);
    out << " to ";
    PrintPoint(out, box.pmax);
    out << "\n";
}

// The float parameters of the object's blocks at t, with their keys.
void PrintSizes(std::ostream& out, Animatable* obj, TimeValue t) {
    out << "  sizes";
    for (int b = 0; b < obj->NumParamBlocks(); ++b) {
        IParamBlock2* block = obj->GetParamBlock(b);
        ParamBlockDesc2* desc = block ? block->GetDesc() : nullptr;
        for (int i = 0; desc && i < desc->Count(); ++i) {
            const ParamDef& def = desc->GetParamDef(i);
            if (def.type != TYPE_FLOAT && def.type != TYPE_WORLD) continue;
            out << " " << (def.int_name ? def.int_name : "?") << "=" << block->GetFloat(def.id, t);
            if (int keys = block->GetKeyCount(def.id)) out << " (" << keys << " keys)";
        }
    }
    out << "\n";
}

void PrintHits(std::ostream& out, const char* verb, Tab<ViewHit>& hits) {
    out << verb << ":";
    if (hits.Count() == 0) out << " nothing";
    for (int i = 0; i < hits.Count(); ++i) out << " " << hits[i].node->GetName();
    out << "\n";
}

// A pick between two screen points, the nodes it hit then selected: those inside the window,
// or with crossing those it touches.
template <int crossing>
bool RegionSelect(ScriptCall& call) {
    if (call.args.size() != 5) return script::Usage(call);
    Viewport* view = FindView(call.args[0], call.error);
    IPoint2 p[2];
    if (!view || !ToScreenPoint(call.args[1], call.args[2], p[0], call.error) ||
        !ToScreenPoint(call.args[3], call.args[4], p[1], call.error))
        return false;
    Interface* ip = GetCOREInterface();
    Tab<ViewHit> hits;
    HitNodes(*view, ip->GetTime(), HITTYPE_BOX, crossing, p, hits);
    ip->ClearNodeSelection();
    for (int i = 0; i < hits.Count(); ++i) ip->SelectNode(hits[i].node, 0);
    PrintHits(call.out, "selected", hits);
    return true;
}

// The map vertices and face count of one channel of an evaluated object, when it has it.
struct ChannelView {
    int faces = -1;
    std::vector<Point3> verts;
};

ChannelView ReadChannel(Object* obj, int channel) {
    ChannelView c;
    if (obj->IsSubClassOf(triObjectClassID)) {
        Mesh& m = static_cast<TriObject*>(obj)->GetMesh();
        if (!m.mapSupport(channel)) return c;
        c.faces = m.getNumMapFaces(channel);
        c.verts.assign(m.mapVerts(channel), m.mapVerts(channel) + m.getNumMapVerts(channel));
    } else if (obj->IsSubClassOf(polyObjectClassID)) {
        MNMap* map = static_cast<PolyObject*>(obj)->GetMesh().M(channel);
        if (!map || map->GetFlag(MN_DEAD)) return c;
        c.faces = map->numf;
        c.verts.assign(map->v, map->v + map->numv);
    }
    return c;
}

template <int on>
bool SetFrozen(ScriptCall& call) {
    if (call.args.size() != 1) return script::Usage(call);
    INode* node = script::FindNode(call.args[0], call.error);
    if (!node) return false;
    node->SetFrozen(on);
    return true;
}

// A drag in a view that creates an object of the class, or is given up as it ends.
bool DragCreate(ScriptCall& call) {
    std::vector<std::string> a = call.args;
    bool abort = false;
    if (a.size() >= 2 && a[a.size() - 2] == "--abort-with") {
        if (a.back() != "escape" && a.back() != "right") return script::Usage(call);
        abort = true;
        a.resize(a.size() - 2);
    }
    if (a.size() != 6 && a.size() != 7) return script::Usage(call);
    Viewport* view = FindView(a[1], call.error);
    IPoint2 from, to;
    if (!view || !ToScreenPoint(a[2], a[3], from, call.error) ||
        !ToScreenPoint(a[4], a[5], to, call.error))
        return false;
    if (!StartCreation(call, a[0], *view, a.size() == 7 ? a[6] : std::string())) return false;
    CreateMode& cm = Session().creating;
    // The mouse comes to the first corner, presses, drags in steps and lets go.
    cm.MouseMove(IPoint2(from.x - 8, from.y - 8));
    cm.MouseMove(from);
    cm.ButtonDown(from);
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i)
        cm.MouseMove(
            IPoint2(from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps));
    if (abort)
        cm.Abort(to);
    else
        cm.ButtonUp(to);
    ReportCreation(call);
    if (Session().running) {
        // An object that wants more points than one drag gives is left unfinished.
        cm.Abort(to);
        ReportCreation(call);
        call.error = a[0] + " was not finished by one drag";
        return false;
    }
    return true;
}

// Starts creating an object of the class with the mouse that follows.
bool StartCreateMode(ScriptCall& call) {
    if (call.args.size() != 2 && call.args.size() != 3) return script::Usage(call);
    Viewport* view = FindView(call.args[1], call.error);
    return view &&
           StartCreation(call, call.args[0], *view, call.args.size() == 3 ? call.args[2] : "");
}

// The mouse in a view's create mode.
bool Mouse(ScriptCall& call) {
    if (call.args.size() != 4) return script::Usage(call);
    IPoint2 p;
    if (!CreationPoint(call, 1, p)) return false;
    CreateMode& cm = Session().creating;
    if (call.args[0] == "move")
        cm.MouseMove(p);
    else if (call.args[0] == "press")
        cm.ButtonDown(p);
    else if (call.args[0] == "release")
        cm.ButtonUp(p);
    else
        return script::Usage(call);
    ReportCreation(call);
    return true;
}

// Ends a creation and drops its object.
bool RightClick(ScriptCall& call) {
    if (call.args.size() != 3) return script::Usage(call);
    IPoint2 p;
    if (!CreationPoint(call, 0, p)) return false;
    Session().creating.Abort(p);
    ReportCreation(call);
    return true;
}

// The Escape key, which ends a creation and drops its object.
bool Key(ScriptCall& call) {
    if (call.args.size() != 1 || call.args[0] != "escape") return script::Usage(call);
    if (!NeedCreation(call)) return false;
    Session().creating.Abort(IPoint2());
    ReportCreation(call);
    return true;
}

// In a view, selects the nearest node hit and prints every hit; by an id, clicks a control of
// the open rollout.
bool Click(ScriptCall& call) {
    if (call.args.size() == 1) return ClickRolloutControl(call);
    if (call.args.size() != 3) return script::Usage(call);
    Viewport* view = FindView(call.args[0], call.error);
    IPoint2 p;
    if (!view || !ToScreenPoint(call.args[1], call.args[2], p, call.error)) return false;
    Interface* ip = GetCOREInterface();
    Tab<ViewHit> hits;
    HitNodes(*view, ip->GetTime(), HITTYPE_POINT, 0, &p, hits);
    if (hits.Count())
        ip->SelectNode(hits[0].node);
    else
        ip->ClearNodeSelection();
    PrintHits(call.out, "hit", hits);
    return true;
}

// The grid snap of every view.
bool Snap(ScriptCall& call) {
    ViewGrid grid;
    if (call.args.size() == 2 && call.args[0] == "on") {
        if (!script::ToFloat(call.args[1], grid.spacing, call.error)) return false;
        if (!(grid.spacing >= kSmallestGrid && grid.spacing <= kLargestGrid)) {
            call.error = call.args[1] + " is no grid size: a grid size is from " +
                         FloatText(kSmallestGrid) + " to " + FloatText(kLargestGrid);
            return false;
        }
        grid.snap = true;
    } else if (!(call.args.size() == 1 && call.args[0] == "off")) {
        return script::Usage(call);
    }
    Session().views.SetGrid(grid);
    return true;
}

// Raises the home grid, every view's construction plane.
bool Grid(ScriptCall& call) {
    if (call.args.size() != 2 || call.args[0] != "elevation") return script::Usage(call);
    float z;
    if (!script::ToFloat(call.args[1], z, call.error)) return false;
    if (!(std::fabs(z) <= kFarthestElevation)) {
        call.error = call.args[1] + " is no elevation: the grid is raised at most " +
                     FloatText(kFarthestElevation) + " either side of 0";
        return false;
    }
    Session().views.SetElevation(z);
    return true;
}

// The current time, in ticks.
bool Time(ScriptCall& call) {
    int t;
    if (call.args.size() != 1) return script::Usage(call);
    if (!script::ToInt(call.args[0], t, call.error)) return false;
    GetCOREInterface()->SetTime(t);
    return true;
}

// Animate mode.
bool Animate(ScriptCall& call) {
    if (call.args.size() != 1 || (call.args[0] != "on" && call.args[0] != "off"))
        return script::Usage(call);
    GetCOREInterface()->SetAnimateMode(call.args[0] == "on");
    return true;
}

// Frames every node in the view, or in every view.
bool ZoomExtentsOf(ScriptCall& call) {
    if (call.args.size() != 1) return script::Usage(call);
    const TimeValue t = GetCOREInterface()->GetTime();
    if (call.args[0] == "all") {
        for (const char* name : {"top", "front", "left", "persp"})
            ZoomExtents(*Session().views.Find(name), t);
        return true;
    }
    Viewport* view = FindView(call.args[0], call.error);
    if (!view) return false;
    ZoomExtents(*view, t);
    return true;
}

// A picture of the view.
bool ViewPng(ScriptCall& call) {
    if (call.args.size() != 2 && call.args.size() != 4) return script::Usage(call);
    int channel = 1;
    if (call.args.size() == 4 &&
        (call.args[2] != "--channel" || !script::ToInt(call.args[3], channel, call.error)))
        return script::Usage(call);
    Viewport* view = FindView(call.args[0], call.error);
    if (!view || !CheckOutputPath(call.args[1], call.error)) return false;
    DrawScene(*view, GetCOREInterface()->GetTime(), channel);
    if (!SaveViewPicture(view->Window(), call.args[1], call.error)) return false;
    call.out << "wrote " << call.args[1] << "\n";
    return true;
}

// Where a world point shows in the view.
bool ScreenPoint(ScriptCall& call) {
    if (call.args.size() != 4) return script::Usage(call);
    Viewport* view = FindView(call.args[0], call.error);
    Point3 p;
    if (!view || !script::ToFloat(call.args[1], p.x, call.error) ||
        !script::ToFloat(call.args[2], p.y, call.error) ||
        !script::ToFloat(call.args[3], p.z, call.error))
        return false;
    IPoint2 s;
    if (!view->WorldToScreen(p, s)) {
        call.out << "not in view\n";
        return true;
    }
    call.out << "screen " << s.x << " " << s.y << "\n";
    return true;
}

// The names of the scene's nodes.
bool Nodes(ScriptCall& call) {
    Interface* ip = GetCOREInterface();
    call.out << "nodes:";
    if (ip->NumSceneNodes() == 0) call.out << " none";
    for (int i = 0; i < ip->NumSceneNodes(); ++i) call.out << " " << ip->GetSceneNode(i)->GetName();
    call.out << "\n";
    return true;
}

// A channel of what the node shows: its sizes and its first COUNT vertices.
bool MapChannel(ScriptCall& call) {
    if (call.args.size() != 2 && call.args.size() != 3) return script::Usage(call);
    INode* node = script::FindNode(call.args[0], call.error);
    int channel = 0, count = 3;
    if (!node || !script::ToChannel(call.args[1], channel, call.error) ||
        (call.args.size() == 3 && !script::ToInt(call.args[2], count, call.error)))
        return false;
    Object* obj = node->EvalWorldState(GetCOREInterface()->GetTime()).obj;
    if (!obj || (!obj->IsSubClassOf(triObjectClassID) && !obj->IsSubClassOf(polyObjectClassID))) {
        call.error =
            std::string("node \"") + node->GetName() + "\" holds no triangle or polygon mesh";
        return false;
    }
    const ChannelView c = ReadChannel(obj, channel);
    call.out << node->GetName() << " map channel " << channel;
    if (c.faces < 0) {
        call.out << ": not in use\n";
        return true;
    }
    call.out << ": " << c.verts.size() << " vertices, " << c.faces << " faces\n";
    for (int i = 0; i < count && i < static_cast<int>(c.verts.size()); ++i) {
        call.out << "  vt " << i << " ";
        PrintPoint(call.out, c.verts[static_cast<size_t>(i)]);
        call.out << "\n";
    }
    return true;
}

// The node's transform, its object's sizes, its boxes.
bool Geometry(ScriptCall& call) {
    if (call.args.size() != 1) return script::Usage(call);
    INode* node = script::FindNode(call.args[0], call.error);
    if (!node) return false;
    const TimeValue t = GetCOREInterface()->GetTime();
    Viewport& view = Session().views.Get(ViewKind::Top);
    const Matrix3 tm = node->GetNodeTM(t);
    call.out << node->GetName() << ":\n";
    for (int r = 0; r < 4; ++r) {
        call.out << "  row" << r << " ";
        PrintPoint(call.out, tm.GetRow(r));
        call.out << "\n";
    }
    if (Object* obj = node->GetObjectRef()) PrintSizes(call.out, obj, t);
    PrintBox(call.out, "world box", NodeWorldBox(node, t, view));
    PrintBox(call.out, "local box", NodeLocalBox(node, t, view));
    return true;
}

}  // namespace

void AddViewVerbs(VerbTable& verbs) {
    verbs.Add("drag-create",
              "drag-create CLASS VIEW X1 Y1 X2 Y2 [NAME] [--abort-with escape|right]", DragCreate);
    verbs.Add("create-mode", "create-mode CLASS VIEW [NAME]", StartCreateMode);
    verbs.Add("mouse", "mouse move|press|release VIEW X Y", Mouse);
    verbs.Add("right-click", "right-click VIEW X Y", RightClick);
    verbs.Add("key", "key escape", Key);
    verbs.Add("click", "click VIEW X Y | click ID", Click);
    verbs.Add("window-select", "window-select VIEW X1 Y1 X2 Y2", RegionSelect<0>);
    verbs.Add("crossing-select", "crossing-select VIEW X1 Y1 X2 Y2", RegionSelect<1>);
    verbs.Add("snap", "snap on SIZE | snap off", Snap);
    verbs.Add("grid", "grid elevation Z", Grid);
    verbs.Add("time", "time T", Time);
    verbs.Add("animate", "animate on|off", Animate);
    verbs.Add("freeze", "freeze NODE", SetFrozen<TRUE>);
    verbs.Add("unfreeze", "unfreeze NODE", SetFrozen<FALSE>);
    verbs.Add("zoom-extents", "zoom-extents VIEW|all", ZoomExtentsOf);
    verbs.Add("view-png", "view-png VIEW FILE.png [--channel N]", ViewPng);
    verbs.Add("screen-point", "screen-point VIEW X Y Z", ScreenPoint);
    verbs.Add("nodes", "nodes", Nodes);
    verbs.Add("map-channel", "map-channel NODE N [COUNT]", MapChannel);
    verbs.Add("geometry", "geometry NODE", Geometry);
}
