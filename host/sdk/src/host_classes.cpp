/*
 * Makes one descriptor for each built-in object class and hands them to a class directory. Whoever
 * holds a descriptor reads the class's name and IDs from it and calls Create for a new object of
 * that class.
 */
#include "host_classes.h"

#include "hostsdk/patch_object.h"
#include "hostsdk/plane_object.h"
#include "hostsdk/poly_object.h"
#include "hostsdk/shape_object.h"
#include "hostsdk/tri_object.h"

namespace {

// A descriptor of one host class T, which new makes.
template <class T>
class HostClassDesc : public ClassDesc {
public:
    // The name is kept as a pointer, not copied, so it must outlive the descriptor, as a string
    // literal does.
    HostClassDesc(const char* name, SClass_ID sclass, Class_ID id)
        : name(name), sclass(sclass), id(id) {}
    int IsPublic() override { return 1; }
    // Gives null rather than throwing when the object's storage cannot be allocated.
    void* Create(BOOL) override { return new (std::nothrow) T; }
    const char* ClassName() override { return name; }
    SClass_ID SuperClassID() override { return sclass; }
    Class_ID ClassID() override { return id; }
    const char* Category() override { return "Host"; }
    const char* InternalName() override { return name; }

private:
    const char* name;
    SClass_ID sclass;
    Class_ID id;
};

}  // namespace

void AddHostClasses(ClassDirectory& directory) {
    // Never destroyed: the directory holds them for the life of the process.
    static ClassDesc* descs[] = {
        new HostClassDesc<TriObject>("Editable Mesh", GEOMOBJECT_CLASS_ID, triObjectClassID),
        new HostClassDesc<PolyObject>("Editable Poly", GEOMOBJECT_CLASS_ID, polyObjectClassID),
        new HostClassDesc<PatchObject>("Editable Patch", GEOMOBJECT_CLASS_ID, patchObjectClassID),
        new HostClassDesc<SplineShape>("Line", SHAPE_CLASS_ID, splineShapeClassID),
        new HostClassDesc<PlaneObject>("Plane", GEOMOBJECT_CLASS_ID, planeObjectClassID),
    };
    // The static array is built on the first call; a later call adds the same descriptors again.
    for (ClassDesc* cd : descs) directory.AddClass(cd);
}
