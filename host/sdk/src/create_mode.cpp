#include "hostsdk/create_mode.h"

#include "command_panel.h"
#include "hostsdk/core_interface.h"

namespace {

// The creation whose object the Create page shows.
CreateMode* onCreatePage = nullptr;

}  // namespace

// Refers to the node being created, so that create mode hears of its deletion.
class CreateMode::NodeWatch : public ReferenceMaker {
public:
    NodeWatch(CreateMode& m, INode* n) : mode(m) { ReplaceReference(0, n); }
    ~NodeWatch() override { ReplaceReference(0, nullptr, FALSE); }

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return node; }
    void SetReference(int, RefTargetHandle target) override { node = static_cast<INode*>(target); }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage message) override {
        if (message == REFMSG_TARGET_DELETED) mode.NodeDeleted();
        return REF_SUCCEED;
    }

private:
    CreateMode& mode;
    INode* node = nullptr;
};

CreateMode::~CreateMode() {
    if (state == State::Creating) Abort(IPoint2());
    StopWatching();
    CloseRollouts();
}

BaseObject* CreateMode::Edited() {
    return onCreatePage ? onCreatePage->edited : nullptr;
}

void CreateMode::LeaveCreatePage() {
    if (onCreatePage) onCreatePage->Abort(IPoint2());
}

void CreateMode::OpenRollouts() {
    command_panel::OpenPage(command_panel::Page::Create, &CreateMode::LeaveCreatePage);
    onCreatePage = this;
    edited = node->GetObjectRef();
    edited->BeginEditParams(GetEditInterface(), BEGIN_EDIT_CREATE, nullptr);
}

void CreateMode::CloseRollouts() {
    if (onCreatePage != this) return;
    onCreatePage = nullptr;
    BaseObject* obj = edited;
    edited = nullptr;
    if (obj) obj->EndEditParams(GetEditInterface(), 0, nullptr);
    command_panel::LeavePage(command_panel::Page::Create);
}

void CreateMode::StopWatching() {
    delete watch;
    watch = nullptr;
}

void CreateMode::NodeDeleted() {
    // The object lives until the node has told its dependents: its rollouts close first.
    CloseRollouts();
    // The watch is still being told; it goes at the next start or with the mode.
    state = State::Aborted;
    node = nullptr;
    callback = nullptr;
}

bool CreateMode::Start(ClassDesc* cd, Viewport& v) {
    if (state == State::Creating) Abort(IPoint2());
    // The Create page shows one creation: another one in progress is given up.
    if (onCreatePage) onCreatePage->Abort(IPoint2());
    StopWatching();
    state = State::Idle;
    node = nullptr;
    error = "";
    Object* obj = cd ? static_cast<Object*>(cd->Create(FALSE)) : nullptr;
    if (!obj) {
        error = "the class made no object";
        return false;
    }
    callback = obj->GetCreateMouseCallBack();
    if (!callback) {
        obj->DeleteThis();
        error = "the object cannot be created with the mouse";
        return false;
    }
    view = &v;
    node = GetCOREInterface()->CreateObjectNode(obj);
    watch = new NodeWatch(*this, node);
    mat.IdentityMatrix();
    Matrix3 tm = mat * view->PlaneTM();
    node->SetNodeTM(GetCOREInterface()->GetTime(), tm);
    point = 0;
    buttonDown = false;
    state = State::Creating;
    // Before the first mouse event, so that the rollout follows the drag from its start.
    OpenRollouts();
    return true;
}

void CreateMode::MouseMove(const IPoint2& p, int flags) {
    if (state != State::Creating) return;
    Send(point == 0 ? MOUSE_FREEMOVE : MOUSE_MOVE, p, flags);
}

void CreateMode::ButtonDown(const IPoint2& p, int flags) {
    if (state != State::Creating || buttonDown) return;
    buttonDown = true;
    Send(MOUSE_POINT, p, flags);
}

void CreateMode::ButtonUp(const IPoint2& p, int flags) {
    if (state != State::Creating || !buttonDown) return;
    buttonDown = false;
    // Only the first drag ends in a point of its own; later points are presses.
    if (point == 1) Send(MOUSE_POINT, p, flags);
}

void CreateMode::Abort(const IPoint2& p, int flags) {
    if (state != State::Creating) return;
    callback->proc(view, MOUSE_ABORT, point, flags, p, mat);
    Remove();
}

void CreateMode::Send(int msg, const IPoint2& p, int flags) {
    const int result = callback->proc(view, msg, point, flags, p, mat);
    if (msg == MOUSE_POINT) ++point;
    if (result == CREATE_ABORT) {
        Remove();
        return;
    }
    Matrix3 tm = mat * view->PlaneTM();
    node->SetNodeTM(GetCOREInterface()->GetTime(), tm);
    if (result == CREATE_STOP) Finish();
}

void CreateMode::Finish() {
    StopWatching();
    CloseRollouts();
    state = State::Created;
    callback = nullptr;
    view->HideSnapPreview();
    GetCOREInterface()->SelectNode(node);
}

void CreateMode::Remove() {
    StopWatching();
    // Before the node goes, which takes the object with it.
    CloseRollouts();
    // Deleting the node drops its reference to the object, which then goes too.
    GetCOREInterface()->DeleteNode(node);
    node = nullptr;
    callback = nullptr;
    view->HideSnapPreview();
    state = State::Aborted;
}
