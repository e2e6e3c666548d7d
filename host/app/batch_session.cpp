/*
 * Works the frame plug-in from a batch job by pressing its own Load and Save buttons and answering
 * the dialogs they raise. The plug-in classes must be loaded before a frame can be made, and a
 * frame node is needed before anything can be pressed. Loading and saving queue their answers
 * ahead of the press, because the dialogs run inside it, then judge the outcome from the modal
 * records and from the node or the disk. Messages go to stderr through the responder's callback.
 */
#include "host/app/batch_session.h"

#include <cstdio>
#include <iostream>

#include "host/app/path_checks.h"
#include "host/app/plugin_ids.h"
#include "host/app/plugins_command.h"
#include "host/automation/plugins.h"
#include "hostsdk/class_directory.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/modify_panel.h"
#include "hostsdk/param_map.h"
#include "hostsdk/utilities.h"

using namespace plugin_ids;

// The callback captures this, so the session has to stay at one address for as long as the
// responder can call it.
BatchSession::BatchSession() {
    responder.AcknowledgeMessageBoxes(true);
    // Told by what the record says it took: a count of the job's answers kept beside the
    // responder's went out of step with a modal recorded without one (closed as still open)
    // and then hid the plug-in's next message.
    responder.OnModal([this](const automation::ModalRecord& r) {
        // A box with a button pressed and no failure noted stays quiet; pressed 0, or any failure
        // text, gets it printed.
        const bool ownQuestion = r.pressed != 0 && r.failure.empty();
        if (r.kind != automation::ModalKind::MessageBox || ownQuestion) return;
        std::string text = r.text;
        for (const auto& name : names)
            for (size_t at; (at = text.find(name.first)) != std::string::npos;)
                text.replace(at, name.first.size(), name.second);
        std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), text.c_str());
    });
}

// Pairs are applied in the order added and only when a message is printed, so add one before the
// step that may mention the temporary name.
void BatchSession::NameAs(const std::string& temporary, const std::string& destination) {
    names.emplace_back(temporary, destination);
}

bool BatchSession::Ready() {
    std::string error;
    if (!LoadHostPlugins(std::cerr, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const std::string dir = automation::PluginDir();
    ClassDirectory& classes = ClassDirectory::Get();
    // Kept as a flag so that one run reports both plug-ins when both are missing.
    bool ready = true;
    if (!classes.FindClass(kFrameSuperClass, kFrameClass)) {
        std::fprintf(stderr, "the frame plug-in tavrin.dlo is not loaded from %s\n", dir.c_str());
        ready = false;
    }
    if (!classes.FindClass(kModifierSuperClass, kModifierClass)) {
        std::fprintf(stderr, "the modifier plug-in tavrinmod.dlm is not loaded from %s\n",
                     dir.c_str());
        ready = false;
    }
    return ready;
}

void BatchSession::Expect(automation::ModalAnswer answer) {
    responder.Expect(std::move(answer));
}

// Looks only at records from index count on: with count 3 and five records, at 3 and 4. A count
// equal to the size gives false.
bool BatchSession::ErrorShownSince(size_t count) const {
    const std::vector<automation::ModalRecord>& seen = responder.Seen();
    for (size_t i = count; i < seen.size(); ++i)
        if (seen[i].kind == automation::ModalKind::MessageBox && seen[i].icon == "error")
            return true;
    return false;
}

INode* BatchSession::LoadThroughTheFrame(INode* frameNode, const std::string& path,
                                         std::string& why) {
    Expect(automation::ModalAnswer::TypePath(FullPath(path)));
    const size_t before = ModalsMet();
    {
        FrameEditing editing(frameNode);
        editing.Press(kFrameLoadButton);
    }
    // Success is read from the node; the modal records only choose the wording of the failure.
    INode* copy = PickedCopy(frameNode);
    if (!copy)
        why = ErrorShownSince(before) ? "not loaded: the frame refused it (see above)"
                                      : "not loaded: the Load dialog did not take it";
    return copy;
}

bool BatchSession::SaveThroughTheFrame(INode* frameNode, const std::string& path,
                                       std::string& why) {
    const std::string full = FullPath(path);
    Expect(automation::ModalAnswer::TypePath(full));
    // Queued second, after the path, to answer the question about replacing an existing file.
    if (DoesFileExist(full.c_str(), true)) Expect(automation::ModalAnswer::Press(IDYES));
    const size_t before = ModalsMet();
    {
        FrameEditing editing(frameNode);
        editing.Press(kFrameSaveButton);
    }
    // The error comes first as the more exact reason. A file that was there beforehand passes the
    // existence test even if nothing was written, hence the check on the answers too.
    if (ErrorShownSince(before))
        why = "not saved: the frame could not write it (see above)";
    else if (!AllAnswered() || !DoesFileExist(full.c_str(), false))
        why = "not saved: the Save dialog did not take it";
    else
        return true;
    return false;
}

// Until the node is created the frame belongs to this function, so each failure after the instance
// is made deletes it.
INode* BatchSession::CreateFrame(float width, float length, float height, const Point3& position) {
    Object* frame = static_cast<Object*>(CreateInstance(kFrameSuperClass, kFrameClass));
    IParamBlock2* params = frame ? frame->GetParamBlockByID(kFrameParams) : nullptr;
    if (!params) {
        std::fprintf(stderr, "the frame plug-in made no frame\n");
        if (frame) frame->DeleteThis();
        return nullptr;
    }
    const struct {
        ParamID id;
        float value;
    } sizes[] = {{kFrameWidth, width}, {kFrameLength, length}, {kFrameHeight, height}};
    for (const auto& size : sizes) {
        if (!params->SetValue(size.id, 0, size.value)) {
            std::fprintf(stderr, "the frame refused the size %g\n", size.value);
            frame->DeleteThis();
            return nullptr;
        }
    }
    INode* node = GetCOREInterface()->CreateObjectNode(frame);
    Matrix3 tm = TransMatrix(position);
    node->SetNodeTM(0, tm);
    return node;
}

IParamBlock2* FrameParams(INode* frameNode) {
    Object* obj = frameNode ? frameNode->GetObjectRef() : nullptr;
    if (!obj || obj->SuperClassID() != kFrameSuperClass || obj->ClassID() != kFrameClass)
        return nullptr;
    return obj->GetParamBlockByID(kFrameParams);
}

INode* PickedCopy(INode* frameNode) {
    IParamBlock2* params = FrameParams(frameNode);
    return params ? params->GetINode(kFrameMesh) : nullptr;
}

// Takes only a node for which FrameParams finds a block. The window is fetched after the panel
// opens on the node.
FrameEditing::FrameEditing(INode* frameNode) {
    GetCOREInterface()->SelectNode(frameNode);
    ModifyPanel::Edit(frameNode, frameNode->GetObjectRef());
    if (IParamMap2* map = FrameParams(frameNode)->GetMap()) rollout = map->GetHWnd();
}

FrameEditing::~FrameEditing() {
    ModifyPanel::Close();
}

// SendMessageA returns only once the click is handled, so a modal dialog opened by the button is
// over by then.
void FrameEditing::Press(int controlID) {
    SendMessageA(rollout, WM_COMMAND, MAKEWPARAM(controlID, BN_CLICKED), 0);
}
