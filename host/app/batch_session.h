#pragma once

#include <string>

#include "core/tavrin_object.h"
#include "host/testkit/modal_responder.h"
#include "modifier/tavrin_modifier.h"

// What every batch job of the host shares: the plug-ins loaded from the folder beside host.exe,
// and a responder that answers the plug-ins' message boxes with OK and prints each of them to
// standard error as "CAPTION: TEXT".
class BatchSession {
public:
    BatchSession();
    // False, after saying why on standard error, unless both plug-ins' classes are loaded.
    bool Ready();

    testkit::ModalResponder& Responder() { return responder; }

    // A new frame node of the given size (width along x, length along y, height along z) at
    // position, made through the frame's class descriptor as the host makes one.
    INode* CreateFrame(float width, float length, float height, const Point3& position);

private:
    testkit::ModalResponder responder;
};

// The frame open in the command panel, as when the user has selected it: its rollout's buttons
// can be pressed. Closed again when this goes.
class FrameEditing {
public:
    explicit FrameEditing(INode* frameNode);
    ~FrameEditing();
    FrameEditing(const FrameEditing&) = delete;
    FrameEditing& operator=(const FrameEditing&) = delete;

    // Presses a button of the frame's rollout; the commands it runs show their dialogs then.
    void Press(int controlID);

private:
    TavrinObject* frame;
    HWND rollout = nullptr;
};

// The full Windows form of a path given on the command line, as a file dialog takes it.
std::string FullPath(const std::string& path);

// The frame a node holds, or null.
TavrinObject* FrameOf(INode* node);
