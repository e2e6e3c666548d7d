#pragma once

#include "hostsdk/class_desc.h"

// The classes the host knows: its own and those the plug-ins registered.
class HOSTSDK_API ClassDirectory {
public:
    static ClassDirectory& Get();

    // Registers cd unless its parameter block definitions are malformed; then the reason is in
    // whyNot (naming the block and the parameter) and the class is not registered.
    bool AddClass(ClassDesc* cd, CStr* whyNot = nullptr);
    void RemoveClass(ClassDesc* cd);
    int Count() const { return classes.Count(); }
    ClassDesc* GetClass(int i) { return classes[i]; }
    ClassDesc* FindClass(SClass_ID sclass, const Class_ID& cid);

private:
    Tab<ClassDesc*> classes;
};

// A new instance of a registered class, or null.
HOSTSDK_API void* CreateInstance(SClass_ID sclass, const Class_ID& cid);
