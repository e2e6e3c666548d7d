#pragma once

#include "hostsdk/inode.h"

// Directories the host keeps, by number.
constexpr int APP_EXPORT_DIR = 3;
constexpr int APP_PLUGCFG_DIR = 10;

// The host's core services that plug-ins reach through GetCOREInterface and the edit interface
// handed to BeginEditParams.
class Interface {
public:
    virtual ~Interface() = default;

    virtual TimeValue GetTime() = 0;
    virtual void SetTime(TimeValue t) = 0;
    // While animate mode is on, setting an animatable parameter sets a key.
    virtual BOOL IsAnimating() = 0;
    virtual void SetAnimateMode(BOOL on) = 0;

    virtual int GetSelNodeCount() = 0;
    virtual INode* GetSelNode(int i) = 0;
    virtual void SelectNode(INode* node, int clearSel = 1) = 0;
    virtual void ClearNodeSelection() = 0;

    // A new node for obj, named from the object's InitNodeName and made unique in the scene.
    virtual INode* CreateObjectNode(Object* obj) = 0;
    // Deletes a node: its dependents get REFMSG_TARGET_DELETED and lose their references.
    virtual void DeleteNode(INode* node) = 0;
    virtual int NumSceneNodes() = 0;
    virtual INode* GetSceneNode(int i) = 0;
    virtual INode* GetINodeByName(const char* name) = 0;

    // The host's main window: a real top-level window, the owner of the plug-ins' messages.
    virtual HWND GetMAXHWnd() = 0;

    // The path of one of the host's directories; "" for a number it does not keep.
    virtual const char* GetDir(int which) = 0;
    virtual void SetDir(int which, const char* path) = 0;
};

// The interface handed to BeginEditParams: the core interface with the editing services.
class IObjParam : public Interface {};

HOSTSDK_API Interface* GetCOREInterface();
// The host's edit interface, as it passes it to the objects it edits (host side only).
HOSTSDK_API IObjParam* GetEditInterface();
// Global animate mode, as the parameter blocks read it.
HOSTSDK_API BOOL Animating();
// Deletes every node of the scene and returns time, selection and animate mode to their
// starting state.
HOSTSDK_API void ResetScene();
// Puts a node that no scene holds yet at the end of the scene, as a loaded scene's nodes come in.
HOSTSDK_API void AddNodeToScene(INode* node);
