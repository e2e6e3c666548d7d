#pragma once

#include "hostsdk/class_desc.h"
#include "hostsdk/create_mouse_callback.h"
#include "hostsdk/inode.h"
#include "hostsdk/viewport.h"

// The host's create mode: the user makes an object of a class with the mouse in a view. The
// host creates the object through the class descriptor and its node, takes the object's
// creation callback, and hands it every mouse event with the node's transform in the view's
// construction-plane coordinates, which it then turns into the node's transform through the
// plane's matrix. Moves before the press are free moves; the press is point 0; moves with the
// button down and the release are point 1; after that, moves carry the number of the next
// point and each press is that point.
//
// The object's rollouts show in the command panel's Create page while it is being created: the
// host calls its BeginEditParams (flag BEGIN_EDIT_CREATE) before the first mouse event and its
// EndEditParams when the creation ends, however it ends. The Create page shows one creation at a
// time and takes the panel from the Modify page, which ends its editing; a new creation, or
// editing something in the Modify page, aborts the one in progress.
class HOSTSDK_API CreateMode {
public:
    enum class State { Idle, Creating, Created, Aborted };

    CreateMode() = default;
    // A creation still running is aborted. A node deleted by someone else while it is being
    // created ends the creation as aborted.
    ~CreateMode();
    CreateMode(const CreateMode&) = delete;
    CreateMode& operator=(const CreateMode&) = delete;

    // Starts creating an object of the class in the view. False, with the reason in Error(),
    // when the class makes no object or the object cannot be created with the mouse; nothing is
    // left in the scene then.
    bool Start(ClassDesc* cd, Viewport& view);

    void MouseMove(const IPoint2& p, int flags = 0);
    void ButtonDown(const IPoint2& p, int flags = 0);
    void ButtonUp(const IPoint2& p, int flags = 0);
    // Escape or a right click. The callback hears MOUSE_ABORT; whatever it answers, the user
    // has given up the object: its node and the object are removed.
    void Abort(const IPoint2& p, int flags = 0);

    State GetState() const { return state; }
    // The node being created or just created; null after an abort.
    INode* Node() { return node; }
    const char* Error() const { return error; }

    // The object whose rollouts the Create page shows: the one being created; null when no
    // creation is in progress.
    static BaseObject* Edited();

private:
    class NodeWatch;
    void Send(int msg, const IPoint2& p, int flags);
    void Finish();
    void Remove();
    // The node went from the scene under the creation (the scene was reset): it has ended.
    void NodeDeleted();
    void StopWatching();
    void OpenRollouts();
    void CloseRollouts();
    static void LeaveCreatePage();

    State state = State::Idle;
    Viewport* view = nullptr;
    INode* node = nullptr;
    NodeWatch* watch = nullptr;  // a reference to node while the creation runs
    CreateMouseCallBack* callback = nullptr;
    BaseObject* edited = nullptr;  // the object, while its rollouts are open
    Matrix3 mat;                   // the node's transform in construction-plane coordinates
    int point = 0;
    bool buttonDown = false;
    const char* error = "";
};
