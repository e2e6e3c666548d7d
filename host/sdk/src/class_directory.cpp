/*
 * Registers class descriptors and turns a superclass id and class id into a descriptor, and from
 * there into an instance. AddClass refuses an id pair that is taken, which is why FindClass can
 * stop at its first match. Entries are plain pointers, so a descriptor has to be removed before it
 * goes away.
 */
#include "hostsdk/class_directory.h"

#include <cstdio>

#include "host_classes.h"
#include "hostsdk/param_block.h"

ClassDirectory& ClassDirectory::Get() {
    static ClassDirectory* directory = [] {
        ClassDirectory* d = new ClassDirectory;
        // Handed d directly, because a call to Get from here would re-enter the initialisation of
        // its own static.
        AddHostClasses(*d);
        return d;
    }();
    return *directory;
}

bool ClassDirectory::AddClass(ClassDesc* cd, CStr* whyNot) {
    char text[700];
    auto refuse = [&](const char* reason) {
        if (whyNot) *whyNot = reason;
        return false;
    };
    if (!cd) return refuse("no class descriptor");
    // Adding a descriptor again succeeds without a second entry. This has to come before the id
    // check below, which would otherwise find the descriptor itself and refuse it.
    for (int i = 0; i < classes.Count(); ++i)
        if (classes[i] == cd) return true;
    const char* name = cd->ClassName() ? cd->ClassName() : "";
    for (int i = 0; i < cd->NumParamBlockDescs(); ++i) {
        ParamBlockDesc2* pbd = cd->GetParamBlockDesc(i);
        if (const char* error =
                pbd ? pbd->ValidationError() : "a null parameter block descriptor") {
            std::snprintf(text, sizeof text, "class \"%s\": %s", name, error);
            return refuse(text);
        }
    }
    if (ClassDesc* other = FindClass(cd->SuperClassID(), cd->ClassID())) {
        std::snprintf(text, sizeof text,
                      "class \"%s\": its class id (0x%08lx, 0x%08lx) is already taken by \"%s\"",
                      name, static_cast<unsigned long>(cd->ClassID().PartA()),
                      static_cast<unsigned long>(cd->ClassID().PartB()),
                      other->ClassName() ? other->ClassName() : "");
        return refuse(text);
    }
    classes.Append(1, &cd, 8);
    return true;
}

void ClassDirectory::RemoveClass(ClassDesc* cd) {
    for (int i = 0; i < classes.Count(); ++i) {
        if (classes[i] == cd) {
            classes.Delete(i, 1);
            return;
        }
    }
}

ClassDesc* ClassDirectory::FindClass(SClass_ID sclass, const Class_ID& cid) {
    for (int i = 0; i < classes.Count(); ++i)
        if (classes[i]->SuperClassID() == sclass && classes[i]->ClassID() == cid) return classes[i];
    return nullptr;
}

void* CreateInstance(SClass_ID sclass, const Class_ID& cid) {
    ClassDesc* cd = ClassDirectory::Get().FindClass(sclass, cid);
    return cd ? cd->Create(FALSE) : nullptr;
}
