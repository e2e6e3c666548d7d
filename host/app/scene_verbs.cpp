#include <cstdio>
#include <fstream>
#include <iterator>

#include "host/app/model_file.h"
#include "host/app/path_checks.h"
#include "host/app/scene_print.h"
#include "host/app/script_runner.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/modifier.h"
#include "hostsdk/param_block.h"

// Verbs that build and inspect the scene as the user does through the host's menus: bring a
// file in, create an object by its class, put a modifier on a node, select, set and print the
// parameters the object's blocks define, export.

namespace {

// A parameter of one of the thing's blocks, found by its internal name.
struct ParamRef {
    IParamBlock2* block = nullptr;
    const ParamDef* def = nullptr;
};

ParamRef FindParam(Animatable* thing, const std::string& name) {
    for (int b = 0; b < thing->NumParamBlocks(); ++b) {
        IParamBlock2* block = thing->GetParamBlock(b);
        ParamBlockDesc2* desc = block ? block->GetDesc() : nullptr;
        for (int i = 0; desc && i < desc->Count(); ++i)
            if (desc->GetParamDef(i).int_name && name == desc->GetParamDef(i).int_name)
                return ParamRef{block, &desc->GetParamDef(i)};
    }
    return ParamRef{};
}

// Sets "name=value" on one of the thing's blocks at the current time, as a control would.
bool SetParam(Animatable* thing, const std::string& assignment, std::string& error) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "\"" + assignment + "\" is not name=value";
        return false;
    }
    const std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
    ParamRef p = FindParam(thing, name);
    if (!p.def) {
        error = "no parameter \"" + name + "\"";
        return false;
    }
    const TimeValue t = GetCOREInterface()->GetTime();
    BOOL set = FALSE;
    switch (p.def->type) {
        case TYPE_FLOAT:
        case TYPE_WORLD: {
            float f;
            if (!script::ToFloat(value, f, error)) return false;
            set = p.block->SetValue(p.def->id, t, f);
            break;
        }
        case TYPE_INT:
        case TYPE_BOOL: {
            int i;
            if (!script::ToInt(value, i, error)) return false;
            set = p.block->SetValue(p.def->id, t, i);
            break;
        }
        case TYPE_INODE: {
            INode* node = nullptr;
            if (value != "none" && !(node = script::FindNode(value, error))) return false;
            set = p.block->SetValue(p.def->id, t, node);
            break;
        }
    }
    if (!set) error = name + " was not set to " + value;
    return set != FALSE;
}

// What the class the user names makes, among the modifiers or the objects, as its descriptor's
// Create gives it; null with error saying why not.
void* MakeOfClass(const std::string& name, bool modifier, std::string& error) {
    const char* kind = modifier ? "modifier" : "object";
    ClassDesc* cd = script::FindClass(name, modifier);
    if (!cd) {
        error = std::string("no ") + kind + " class \"" + name + "\"";
        return nullptr;
    }
    void* made = cd->Create(FALSE);
    if (!made) error = "the class \"" + name + "\" made no " + kind;
    return made;
}

// Brings an OBJ file in as a node.
bool Import(ScriptCall& call) {
    if (call.args.empty() || call.args.size() > 2) return script::Usage(call);
    if (!CheckInputPath(call.args[0], call.error)) return false;
    ObjImportResult r = ImportModel(call.args[0]);
    if (!r.node) {
        call.error = r.error;
        return false;
    }
    if (call.args.size() == 2) r.node->SetName(call.args[1].c_str());
    call.out << "imported " << r.node->GetName() << "\n";
    return true;
}

// Creates an object of the class, with the parameters given, as a new node.
bool Create(ScriptCall& call) {
    if (call.args.empty()) return script::Usage(call);
    Object* obj = static_cast<Object*>(MakeOfClass(call.args[0], false, call.error));
    if (!obj) return false;
    size_t at = 1;
    INode* node = GetCOREInterface()->CreateObjectNode(obj);
    if (at < call.args.size() && call.args[at].find('=') == std::string::npos)
        node->SetName(call.args[at++].c_str());
    for (; at < call.args.size(); ++at)
        if (!SetParam(obj, call.args[at], call.error)) return false;
    call.out << "created " << node->GetName() << "\n";
    return true;
}

// Puts a modifier of the class, with the parameters given, on top of the node's stack.
bool AddModifier(ScriptCall& call) {
    if (call.args.size() < 2) return script::Usage(call);
    INode* node = script::FindNode(call.args[0], call.error);
    if (!node) return false;
    Modifier* mod = static_cast<Modifier*>(MakeOfClass(call.args[1], true, call.error));
    if (!mod) return false;
    node->AddModifier(mod);
    for (size_t at = 2; at < call.args.size(); ++at)
        if (!SetParam(mod, call.args[at], call.error)) return false;
    return true;
}

bool Select(ScriptCall& call) {
    if (call.args.size() != 1) return script::Usage(call);
    INode* node = script::FindNode(call.args[0], call.error);
    if (!node) return false;
    GetCOREInterface()->SelectNode(node);
    return true;
}

// Sets parameters of the node's object, or of its modifier N.
bool Set(ScriptCall& call) {
    if (call.args.size() < 2) return script::Usage(call);
    INode* node = script::FindNode(call.args[0], call.error);
    if (!node) return false;
    Animatable* thing = node->GetObjectRef();
    size_t at = 1;
    if (call.args[at] == "--modifier") {
        int i;
        if (at + 1 >= call.args.size() || !script::ToInt(call.args[at + 1], i, call.error))
            return script::Usage(call);
        if (i < 0 || i >= node->NumModifiers()) {
            call.error = node->GetName() + std::string(" has no modifier ") + call.args[at + 1];
            return false;
        }
        thing = node->GetModifier(i);
        at += 2;
    }
    for (; at < call.args.size(); ++at)
        if (!SetParam(thing, call.args[at], call.error)) return false;
    return true;
}

// The node's object, modifiers and parameters.
bool Print(ScriptCall& call) {
    if (call.args.size() != 1) return script::Usage(call);
    INode* node = script::FindNode(call.args[0], call.error);
    if (!node) return false;
    PrintNode(node, call.out);
    return true;
}

bool Export(ScriptCall& call) {
    if (call.args.size() != 2 && call.args.size() != 4) return script::Usage(call);
    INode* node = script::FindNode(call.args[0], call.error);
    if (!node) return false;
    int channel = -1;
    if (call.args.size() == 4) {
        if (call.args[2] != "--channel") return script::Usage(call);
        if (!script::ToChannel(call.args[3], channel, call.error)) return false;
    }
    if (!CheckOutputPath(call.args[1], call.error)) return false;
    const ObjExportResult r =
        ExportModel(node, GetCOREInterface()->GetTime(), call.args[1], channel);
    if (!r.ok) {
        call.error = r.error;
        return false;
    }
    call.out << "wrote " << call.args[1] << "\n";
    return true;
}

// What a user checks by comparing two exports: the same bytes, or where they part.
bool SameBytes(ScriptCall& call) {
    if (call.args.size() != 2) return script::Usage(call);
    if (!CheckInputPath(call.args[0], call.error) || !CheckInputPath(call.args[1], call.error))
        return false;
    std::ifstream a(call.args[0], std::ios::binary), b(call.args[1], std::ios::binary);
    if (!a || !b) {
        call.error = (a ? call.args[1] : call.args[0]) + ": cannot be read";
        return false;
    }
    const std::string x((std::istreambuf_iterator<char>(a)), {});
    const std::string y((std::istreambuf_iterator<char>(b)), {});
    if (x != y) {
        size_t at = 0;
        while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
        call.error = call.args[0] + " and " + call.args[1] + " differ from byte " +
                     std::to_string(at) + " on";
        return false;
    }
    call.out << "same: " << call.args[0] << " and " << call.args[1] << " (" << x.size()
             << " bytes)\n";
    return true;
}

}  // namespace

void AddSceneVerbs(VerbTable& verbs) {
    verbs.Add("import", "import FILE.obj [NAME]", Import);
    verbs.Add("create", "create CLASS [NAME] [param=value...]", Create);
    verbs.Add("modifier", "modifier NODE CLASS [param=value...]", AddModifier);
    verbs.Add("select", "select NODE", Select);
    verbs.Add("set", "set NODE [--modifier N] param=value...", Set);
    verbs.Add("print", "print NODE", Print);
    verbs.Add("export", "export NODE FILE.obj [--channel N]", Export);
    verbs.Add("same-file", "same-file FILE1 FILE2", SameBytes);
}
