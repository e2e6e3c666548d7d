/*
 * Opens the rollout of a new frame or modifier and reports on it. The plug-ins must be loaded
 * before ClassNamed can search the class directory, and the new thing must belong to a selected
 * node before the Modify panel edits it. The controls and the picture are taken while the panel is
 * open, and it is closed on each path that opened it.
 */
#include "host/app/rollout_command.h"

#include <iostream>

#include "host/app/rollout_view.h"
#include "host/automation/modal_responder.h"
#include "host/automation/plugins.h"
#include "hostsdk/class_directory.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/modifier.h"
#include "hostsdk/modify_panel.h"
#include "hostsdk/plane_object.h"
#include "hostsdk/plugin_loader.h"

namespace {

// The registered class of that internal name, of a modifier or of anything else.
ClassDesc* ClassNamed(const char* internalName, bool modifier) {
    ClassDirectory& classes = ClassDirectory::Get();
    for (int i = 0; i < classes.Count(); ++i) {
        ClassDesc* cd = classes.GetClass(i);
        const char* name = cd->InternalName();
        // Comparing the two truth values makes the kind match as well as the name, which the casts
        // to Modifier and Object further down depend on. The first match wins, and a class without
        // an internal name is skipped.
        if (name && std::string(name) == internalName &&
            (cd->SuperClassID() == OSM_CLASS_ID) == modifier)
            return cd;
    }
    return nullptr;
}

}  // namespace

int RunRolloutCommand(const std::string& kind, bool controls, const std::string& png) {
    const std::string dir = automation::PluginDir();
    CStr why;
    if (!LoadPluginFolder(dir.c_str(), why)) {
        std::cerr << why.data() << "\n";
        return 2;
    }
    // The rollout raises no window of its own; should a plug-in's do, it is answered and told.
    automation::ModalResponder responder;
    responder.AcknowledgeMessageBoxes(true);
    responder.OnModal(
        [](const automation::ModalRecord& r) { std::cerr << r.caption << ": " << r.text << "\n"; });

    // Any kind other than "modifier" is treated as the frame.
    const bool modifier = kind == "modifier";
    const char* internalName = modifier ? "SkeletonPureMod" : "Tavrin";
    ClassDesc* cd = ClassNamed(internalName, modifier);
    auto* thing = cd ? static_cast<BaseObject*>(cd->Create(FALSE)) : nullptr;
    if (!thing) {
        std::cerr << "no class \"" << internalName << "\" among the plug-ins of " << dir << "\n";
        return 2;
    }
    INode* node = nullptr;
    if (modifier) {
        // A modifier needs an object to work on, so a plane is made to carry it; a frame is an
        // object itself.
        node = GetCOREInterface()->CreateObjectNode(new PlaneObject);
        node->AddModifier(static_cast<Modifier*>(thing));
    } else {
        node = GetCOREInterface()->CreateObjectNode(static_cast<Object*>(thing));
    }
    GetCOREInterface()->SelectNode(node);
    ModifyPanel::Edit(node, thing);
    rollout_view::Pump();
    if (rollout_view::OpenRollouts().empty()) {
        std::cerr << "the " << kind << " opened no rollout in the Modify panel\n";
        ModifyPanel::Close();
        return 1;
    }

    int status = 0;
    if (controls) rollout_view::PrintControls(std::cout);
    std::string error;
    if (!png.empty()) {
        if (rollout_view::SavePicture(png, error)) {
            std::cout << "wrote " << png << "\n";
        } else {
            std::cerr << error << "\n";
            // A failed picture only sets the status, so the panel below is still closed.
            status = 1;
        }
    }
    ModifyPanel::Close();
    return status;
}
