/*
 * Copies reference targets through a table of originals and their copies, so that a target met
 * twice in one run gives one shared copy. CloneRefHierarchy makes the table, clones the root
 * through it and frees it.
 */
#include "hostsdk/reference_target.h"

namespace {

class RemapTable : public RemapDir {
public:
    RefTargetHandle FindMapping(RefTargetHandle from) override {
        for (int i = 0; i < entries.Count(); ++i)
            if (entries[i].from == from) return entries[i].to;
        return nullptr;
    }
    void AddEntry(RefTargetHandle from, RefTargetHandle to) override {
        const Entry e{from, to};
        entries.Append(1, &e, 8);
    }
    RefTargetHandle CloneRef(RefTargetHandle oldTarget) override {
        if (!oldTarget) return nullptr;
        if (RefTargetHandle done = FindMapping(oldTarget)) return done;
        RefTargetHandle copy = oldTarget->Clone(*this);
        // A null copy is not recorded, so a target that gives none is asked again at its next
        // mention.
        if (copy) AddEntry(oldTarget, copy);
        return copy;
    }
    void DeleteThis() override { delete this; }

private:
    struct Entry {
        RefTargetHandle from, to;
    };
    Tab<Entry> entries;
};

}  // namespace

RemapDir* NewRemapDir() {
    return new RemapTable;
}

RefTargetHandle CloneRefHierarchy(RefTargetHandle root) {
    RemapDir* remap = NewRemapDir();
    RefTargetHandle copy = remap->CloneRef(root);
    remap->DeleteThis();
    return copy;
}
