/*
 * Implements the host's core interface on one process-wide object that holds the time, animate
 * mode, selection, scene, main window and directories. The scene holds its nodes as references,
 * while the selection is a second list of plain pointers, so a node has to leave the selection
 * before it is deleted. Deletion leaves an empty slot in the scene, which Compact then closes. The
 * free functions at the end give the rest of the host access to this same object.
 */
#include "hostsdk/core_interface.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "param_maps.h"

namespace {

// The scene holds a reference to each of its nodes, so that a node stays alive while it is in
// the scene, whoever else drops it.
class SceneRoot : public ReferenceMaker {
public:
    // Reference numbers are positions in nodes, so they shift when Compact closes a gap and must
    // not be kept across a deletion.
    int NumRefs() override { return static_cast<int>(nodes.size()); }
    RefTargetHandle GetReference(int i) override {
        return i >= 0 && i < NumRefs() ? nodes[i] : nullptr;
    }
    void SetReference(int i, RefTargetHandle target) override {
        if (i >= 0 && i < NumRefs()) nodes[i] = static_cast<INode*>(target);
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

    void Add(INode* node) {
        // SetReference ignores an index outside NumRefs, so the slot has to exist before the
        // reference is made.
        nodes.push_back(nullptr);
        ReplaceReference(NumRefs() - 1, node);
    }
    // Slots of deleted nodes are emptied by the host as it drops references; close the gaps.
    void Compact() {
        std::vector<INode*> kept;
        for (INode* n : nodes)
            if (n) kept.push_back(n);
        // Only the pointers move; the references behind them stay as they are, so nothing is
        // released or taken again.
        nodes.swap(kept);
    }

    std::vector<INode*> nodes;
};

bool Selected(const std::vector<INode*>& selection, INode* node) {
    for (INode* n : selection)
        if (n == node) return true;
    return false;
}

}  // namespace

class CoreInterface : public IObjParam {
public:
    TimeValue GetTime() override { return time; }
    void SetTime(TimeValue t) override {
        if (t == time) return;
        // Stored before the maps update, so that code asking for the time during the update gets
        // the new one.
        time = t;
        UpdateParamMapsAt(t);
    }
    BOOL IsAnimating() override { return animating; }
    void SetAnimateMode(BOOL on) override { animating = on; }

    int GetSelNodeCount() override { return static_cast<int>(selection.size()); }
    INode* GetSelNode(int i) override {
        return i >= 0 && i < GetSelNodeCount() ? selection[i] : nullptr;
    }
    void SelectNode(INode* node, int clearSel) override {
        if (clearSel) ClearNodeSelection();
        // Keeps each node in the selection at most once, which lets DeleteNode stop at its first
        // match. A null node with clearSel set just clears the selection.
        if (!node || Selected(selection, node)) return;
        selection.push_back(node);
        node->selected = 1;
    }
    void ClearNodeSelection() override {
        // The flags go first, while the list still tells which nodes carry them.
        for (INode* n : selection) n->selected = 0;
        selection.clear();
    }

    INode* CreateObjectNode(Object* obj) override {
        INode* node = new INode;
        CStr base;
        if (obj) obj->InitNodeName(base);
        // Covers both a missing object and one that supplies no name.
        if (base.isNull()) base = "Object";
        node->SetName(UniqueName(base).data());
        scene.Add(node);
        node->SetObjectRef(obj);
        return node;
    }

    void DeleteNode(INode* node) override {
        if (!node) return;
        for (size_t i = 0; i < selection.size(); ++i) {
            if (selection[i] == node) {
                // Taken out before the node goes, since the selection holds no reference and would
                // keep a dangling pointer.
                selection.erase(selection.begin() + static_cast<long>(i));
                break;
            }
        }
        node->DeleteMe();
        scene.Compact();
    }

    int NumSceneNodes() override { return scene.NumRefs(); }
    // The index is not checked: callers keep it from 0 to NumSceneNodes() - 1.
    INode* GetSceneNode(int i) override { return scene.nodes[i]; }
    INode* GetINodeByName(const char* name) override {
        for (INode* n : scene.nodes)
            if (n && std::strcmp(n->GetName(), name) == 0) return n;
        return nullptr;
    }

    HWND GetMAXHWnd() override {
        if (!mainWindow) mainWindow = CreateMainWindow();
        return mainWindow;
    }

    // The export directory starts as the folder the host was started in, the plug-in settings
    // directory as "plugcfg" beside the host's executable.
    const char* GetDir(int which) override {
        if (which == APP_EXPORT_DIR) {
            // Taken from the current directory at the first request and then kept, so later
            // changes of the current directory do not move it. A path given to SetDir beforehand
            // wins.
            if (exportDir.isNull()) exportDir = StartFolder().data();
            return exportDir.data();
        }
        if (which == APP_PLUGCFG_DIR) {
            if (plugcfgDir.isNull()) {
                plugcfgDir = ExecutableFolder();
                plugcfgDir += "\\plugcfg";
            }
            return plugcfgDir.data();
        }
        return "";
    }
    void SetDir(int which, const char* path) override {
        if (which == APP_EXPORT_DIR) exportDir = path;
        if (which == APP_PLUGCFG_DIR) plugcfgDir = path;
    }

    void AddNode(INode* node) { scene.Add(node); }

    void Reset() {
        // Nodes then go one by one from the back through DeleteNode. The main window and the
        // directories are left as they are.
        ClearNodeSelection();
        while (!scene.nodes.empty()) DeleteNode(scene.nodes.back());
        time = 0;
        animating = FALSE;
    }

private:
    static CStr StartFolder() {
        char dir[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof dir, dir);
        return CStr(dir);
    }
    static CStr ExecutableFolder() {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, path, sizeof path);
        // Cuts at the last backslash, so C:\host\app.exe gives C:\host, without a trailing
        // separator.
        if (char* slash = std::strrchr(path, '\\')) *slash = 0;
        return CStr(path);
    }

    // The window is created hidden, as its style lacks WS_VISIBLE, and DefWindowProcA handles its
    // messages.
    static HWND CreateMainWindow() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "TavrinHostMainWindow";
        RegisterClassA(&wc);
        // Off the screen's centre, so that a dialog centred on it is told apart from one
        // centred on the screen.
        return CreateWindowExA(0, wc.lpszClassName, "Tavrin Host", WS_OVERLAPPEDWINDOW, 40, 24, 800,
                               600, nullptr, nullptr, wc.hInstance, nullptr);
    }

    // New nodes are named after their object with the first free three-digit number.
    CStr UniqueName(const CStr& base) {
        // With Box001 and Box003 in the scene, the base Box gives Box002, as gaps are filled
        // first. Cutting the base to 250 characters keeps room for the number in the buffer, so a
        // long name cannot lose its digits and make the loop try the same text forever.
        char name[300];
        for (int n = 1;; ++n) {
            std::snprintf(name, sizeof name, "%.250s%03d", base.data(), n);
            if (!GetINodeByName(name)) return CStr(name);
        }
    }

    TimeValue time = 0;
    BOOL animating = FALSE;
    std::vector<INode*> selection;
    SceneRoot scene;
    HWND mainWindow = nullptr;
    CStr exportDir, plugcfgDir;
};

namespace {

CoreInterface& Core() {
    // Never destroyed: at exit the scene may hold objects of plug-ins already unloaded.
    static CoreInterface* core = new CoreInterface;
    return *core;
}

}  // namespace

Interface* GetCOREInterface() {
    return &Core();
}
IObjParam* GetEditInterface() {
    return &Core();
}
BOOL Animating() {
    return Core().IsAnimating();
}
void ResetScene() {
    Core().Reset();
}
void AddNodeToScene(INode* node) {
    Core().AddNode(node);
}
