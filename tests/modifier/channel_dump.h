/*
 * Lets tests compare an object's map channels before and after an operation as two strings. The
 * Object overload of DumpChannels picks the mesh by class and hands it to the overload for that
 * type. Those build the text with the helpers in channel_dump, the polygon one by way of DumpMap
 * for each map.
 */
#pragma once

#include <cstdio>
#include <string>

#include "core/host.h"

// Every map channel of a mesh as text: two dumps compare equal exactly when no channel changed,
// and a difference reads as what changed.

namespace channel_dump {

// Values arrive as doubles, so a format must use %g even for an integer. Unused arguments are
// ignored, which lets one function serve formats with one to three values. Text beyond 95
// characters is cut.
inline void Add(std::string& s, const char* format, double a, double b = 0, double c = 0) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    s += buffer;
}

inline void Add(std::string& s, const Point3& p) {
    // Nine significant digits are enough to tell any two different floats apart.
    Add(s, " (%.9g %.9g %.9g)", p.x, p.y, p.z);
}

inline void AddInts(std::string& s, const int* values, int n) {
    s += " [";
    // The space goes before every value but the first: 3, 5, 7 gives " [3 5 7]", and no values
    // give " []".
    for (int k = 0; k < n; ++k) s += (k ? " " : "") + std::to_string(values[k]);
    s += "]";
}

}  // namespace channel_dump

inline std::string DumpChannels(Mesh& mesh) {
    using namespace channel_dump;
    std::string s = "maps " + std::to_string(mesh.getNumMaps());
    for (int mp = 0; mp < mesh.getNumMaps(); ++mp) {
        // A skipped channel still counts in the "maps" heading, so each dumped channel carries its
        // own number.
        if (!mesh.mapSupport(mp)) continue;
        Add(s, "\n%g: verts", mp);
        for (int i = 0; i < mesh.getNumMapVerts(mp); ++i) Add(s, mesh.mapVerts(mp)[i]);
        s += "\n   faces";
        for (int j = 0; j < mesh.getNumMapFaces(mp); ++j) {
            const TVFace& f = mesh.mapFaces(mp)[j];
            Add(s, " [%g %g %g]", f.t[0], f.t[1], f.t[2]);
        }
    }
    return s;
}

inline std::string DumpMap(MNMap& map) {
    using namespace channel_dump;
    std::string s;
    Add(s, "flags %g verts", map.flags);
    for (int i = 0; i < map.VNum(); ++i) Add(s, map.V(i));
    s += "\n   faces";
    // Polygons differ in size, so each face writes as many indices as its own degree.
    for (int j = 0; j < map.FNum(); ++j) AddInts(s, map.F(j)->tv, map.F(j)->deg);
    return s;
}

inline std::string DumpChannels(MNMesh& mm) {
    std::string s = "maps " + std::to_string(mm.MNum());
    for (int mp = 0; mp < mm.MNum(); ++mp)
        s += "\n" + std::to_string(mp) + ": " + DumpMap(*mm.M(mp));
    return s;
}

inline std::string DumpChannels(PatchMesh& pm) {
    using namespace channel_dump;
    std::string s = "maps " + std::to_string(pm.getNumMaps());
    for (int mp = 0; mp < pm.getNumMaps(); ++mp) {
        if (!pm.getMapSupport(mp)) continue;
        Add(s, "\n%g: verts", mp);
        for (int i = 0; i < pm.getNumMapVerts(mp); ++i) {
            Add(s, pm.mapVerts(mp)[i].p);
            Add(s, " aux %g", pm.mapVerts(mp)[i].aux1);
        }
        s += "\n   patches";
        for (int j = 0; j < pm.getNumPatches(); ++j) {
            const TVPatch& tp = pm.mapPatches(mp)[j];
            AddInts(s, tp.tv, 4);
            AddInts(s, tp.handles, 8);
            AddInts(s, tp.interiors, 4);
        }
    }
    return s;
}

inline std::string DumpChannels(Object* obj) {
    if (obj->IsSubClassOf(triObjectClassID))
        return DumpChannels(static_cast<TriObject*>(obj)->mesh);
    if (obj->IsSubClassOf(polyObjectClassID))
        return DumpChannels(static_cast<PolyObject*>(obj)->mm);
    if (obj->IsSubClassOf(patchObjectClassID))
        return DumpChannels(static_cast<PatchObject*>(obj)->patch);
    // Any other class gives an empty text, so two such dumps compare equal whatever the objects
    // hold. obj itself must not be null.
    return "";
}
