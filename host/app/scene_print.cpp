/*
 * Writes the live scene as text, from the scene down to single parameters: PrintScene calls
 * PrintNode for each node, which calls PrintParams for the object and then for each modifier.
 * Parameter values are read at the host's current time, so the same scene can print differently
 * after the time changes.
 */
#include "host/app/scene_print.h"

#include "hostsdk/core_interface.h"
#include "hostsdk/modifier.h"
#include "hostsdk/param_block.h"

// The pointer is used unchecked, so callers test for a missing object or modifier first.
std::string ClassNameOf(Animatable* a) {
    CStr name;
    a->GetClassName(name);
    return name.data();
}

void PrintParams(Animatable* thing, std::ostream& out) {
    const TimeValue t = GetCOREInterface()->GetTime();
    for (int b = 0; b < thing->NumParamBlocks(); ++b) {
        IParamBlock2* block = thing->GetParamBlock(b);
        // A missing block or descriptor leaves desc null, and the loop below then skips this
        // block.
        ParamBlockDesc2* desc = block ? block->GetDesc() : nullptr;
        for (int i = 0; desc && i < desc->Count(); ++i) {
            const ParamDef& def = desc->GetParamDef(i);
            // A parameter without an internal name is still listed, under a question mark.
            out << "  " << (def.int_name ? def.int_name : "?") << " = ";
            switch (def.type) {
                case TYPE_FLOAT:
                case TYPE_WORLD:
                    out << block->GetFloat(def.id, t);
                    break;
                case TYPE_INT:
                case TYPE_BOOL:
                    out << block->GetInt(def.id, t);
                    break;
                case TYPE_INODE: {
                    INode* n = block->GetINode(def.id, t);
                    out << (n ? n->GetName() : "none");
                    break;
                }
            }
            // A count of zero means the parameter is not animated, and nothing is added to its
            // line.
            if (int keys = block->GetKeyCount(def.id)) out << " (" << keys << " keys)";
            out << "\n";
        }
    }
}

void PrintNode(INode* node, std::ostream& out) {
    Object* obj = node->GetObjectRef();
    out << node->GetName() << ": " << (obj ? ClassNameOf(obj) : "no object") << "\n";
    if (obj) PrintParams(obj, out);
    // The number printed is the index that GetModifier takes, and so the N for the set verb's
    // --modifier option.
    for (int i = 0; i < node->NumModifiers(); ++i) {
        Modifier* mod = node->GetModifier(i);
        out << " modifier " << i << ": " << (mod ? ClassNameOf(mod) : "none") << "\n";
        if (mod) PrintParams(mod, out);
    }
}

void PrintScene(std::ostream& out) {
    Interface* core = GetCOREInterface();
    out << "scene: " << core->NumSceneNodes() << " nodes, time " << core->GetTime() << ", animate "
        << (core->IsAnimating() ? "on" : "off") << ", selected";
    if (core->GetSelNodeCount() == 0) out << " none";
    for (int i = 0; i < core->GetSelNodeCount(); ++i) out << " " << core->GetSelNode(i)->GetName();
    out << "\n";
    for (int i = 0; i < core->NumSceneNodes(); ++i) {
        INode* node = core->GetSceneNode(i);
        PrintNode(node, out);
        // Follows the node's own lines; a node without a parent gets no such line.
        if (INode* parent = node->GetParentNode()) out << " child of " << parent->GetName() << "\n";
    }
}
