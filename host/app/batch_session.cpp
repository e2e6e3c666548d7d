#include "host/app/batch_session.h"

#include <cstdio>

#include "host/testkit/plugins.h"

BatchSession::BatchSession() {
    responder.AcknowledgeMessageBoxes(true);
    responder.OnModal([](const testkit::ModalRecord& r) {
        if (r.kind == testkit::ModalKind::MessageBox)
            std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
    });
}

bool BatchSession::Ready() {
    PluginFolder plugins;
    const std::string dir = testkit::ExecutableDir() + "\\plugins";
    if (!plugins.Scan(dir.c_str())) {
        std::fprintf(stderr, "%s\n", plugins.Error());
        return false;
    }
    for (int i = 0; i < plugins.Count(); ++i)
        if (!plugins.Library(i).loaded)
            std::fprintf(stderr, "%s: refused: %s\n", plugins.Library(i).file.data(),
                         plugins.Library(i).refusal.data());
    ClassDirectory& classes = ClassDirectory::Get();
    bool ready = true;
    if (!classes.FindClass(HELPER_CLASS_ID, TAVRIN_CLASS_ID)) {
        std::fprintf(stderr, "the frame plug-in tavrin.dlo is not loaded from %s\n", dir.c_str());
        ready = false;
    }
    if (!classes.FindClass(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID)) {
        std::fprintf(stderr, "the modifier plug-in tavrinmod.dlm is not loaded from %s\n",
                     dir.c_str());
        ready = false;
    }
    return ready;
}

INode* BatchSession::CreateFrame(float width, float length, float height, const Point3& position) {
    TavrinObject* frame =
        static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
    if (!frame) return nullptr;
    frame->SetWidth(0, width);
    frame->SetLength(0, length);
    frame->SetHeight(0, height);
    INode* node = GetCOREInterface()->CreateObjectNode(frame);
    Matrix3 tm = TransMatrix(position);
    node->SetNodeTM(0, tm);
    return node;
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full) : path;
}

TavrinObject* FrameOf(INode* node) {
    Object* obj = node ? node->GetObjectRef() : nullptr;
    if (!obj || obj->SuperClassID() != HELPER_CLASS_ID || obj->ClassID() != TAVRIN_CLASS_ID)
        return nullptr;
    return static_cast<TavrinObject*>(obj);
}

FrameEditing::FrameEditing(INode* frameNode) : frame(FrameOf(frameNode)) {
    IObjParam* ip = GetEditInterface();
    ip->SelectNode(frameNode);
    frame->BeginEditParams(ip, 0, nullptr);
    if (IParamMap2* map = frame->GetParamBlock(0)->GetMap()) rollout = map->GetHWnd();
}

FrameEditing::~FrameEditing() {
    frame->EndEditParams(GetEditInterface(), 0, nullptr);
}

void FrameEditing::Press(int controlID) {
    SendMessageA(rollout, WM_COMMAND, MAKEWPARAM(controlID, BN_CLICKED), 0);
}
