#include "hostsdk/inode.h"
#include "hostsdk/modifier.h"

Modifier* INode::GetModifier(int i) {
    return i >= 0 && i < NumModifiers() ? modifiers[i] : nullptr;
}

void INode::AddModifier(Modifier* mod) {
    Modifier* empty = nullptr;
    modifiers.Append(1, &empty, 4);
    if (ReplaceReference(NumModifiers(), mod) != REF_SUCCEED) {
        modifiers.SetCount(NumModifiers() - 1, FALSE);
        return;
    }
    // Setting the reference dropped the cached state; those who depend on the node hear of it.
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

// The base object's state, then each modifier in turn on a copy of it that the node owns. A
// modifier whose input type the state cannot become is passed over.
ObjectState INode::EvaluatePipeline(TimeValue t) {
    if (!object) return ObjectState();
    ObjectState os = object->Eval(t);
    if (!os.obj || NumModifiers() == 0) return os;

    Object* copy = static_cast<Object*>(CloneRefHierarchy(os.obj));
    if (!copy) return os;
    os.obj = copy;
    ModContext mc;
    for (int i = 0; i < NumModifiers(); ++i) {
        Modifier* mod = modifiers[i];
        if (!mod) continue;
        const Class_ID input = mod->InputType();
        if (!os.obj->IsSubClassOf(input)) {
            if (!os.obj->CanConvertToType(input)) continue;
            Object* converted = os.obj->ConvertToType(t, input);
            if (!converted) continue;
            if (converted != os.obj) {
                os.obj->DeleteThis();
                os.obj = converted;
            }
        }
        mod->ModifyObject(t, mc, &os, this);
    }
    return os;
}
