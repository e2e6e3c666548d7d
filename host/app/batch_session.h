#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/automation/modal_responder.h"
#include "hostsdk/inode.h"

// What every batch job of the host shares: the plug-ins loaded from the folder beside host.exe,
// and a responder that answers the plug-ins' message boxes with OK and prints each of them to
// standard error as "CAPTION: TEXT", except the questions that the job answers itself.
class BatchSession {
public:
    BatchSession();
    // False, after saying why on standard error, unless both plug-ins' classes are loaded.
    bool Ready();

    // Messages of the plug-ins that name `temporary` name `destination` instead, as the user
    // knows the file.
    void NameAs(const std::string& temporary, const std::string& destination);

    // Answers the next modal window with `answer`.
    void Expect(automation::ModalAnswer answer);
    // Whether every answer given to Expect has been taken.
    bool AllAnswered() const { return responder.AllAnswered(); }
    // How many modal windows have been met; ErrorShownSince tells whether one of those met
    // after such a count was a message box with the error icon.
    size_t ModalsMet() const { return responder.Seen().size(); }
    bool ErrorShownSince(size_t count) const;

    // Runs the frame's Load command on a UVW file through its rollout and dialog: the copy it
    // builds, which the frame picks; null, with the reason, when the frame did not load it.
    INode* LoadThroughTheFrame(INode* frameNode, const std::string& path, std::string& why);
    // Runs the frame's Save command on a path through its rollout and dialog, replacing a file
    // that is there (the job answers the question about it); false, with the reason, when the
    // frame did not save it.
    bool SaveThroughTheFrame(INode* frameNode, const std::string& path, std::string& why);

    // A new frame node of the given size (width along x, length along y, height along z) at
    // position, made through the frame's class descriptor and sized through its parameter
    // block, as the host makes one; null, after saying why, when the frame refuses a size.
    INode* CreateFrame(float width, float length, float height, const Point3& position);

private:
    // A message box that takes a press of the job's is a question the job answers itself, and
    // is not printed.
    automation::ModalResponder responder;
    std::vector<std::pair<std::string, std::string>> names;
};

// The frame node's parameter block, or null when the node holds no frame.
IParamBlock2* FrameParams(INode* frameNode);
// The unwrapped copy a frame node's frame has picked, or null.
INode* PickedCopy(INode* frameNode);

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
    HWND rollout = nullptr;
};
