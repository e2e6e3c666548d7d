#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/tavrin_object.h"
#include "frame/tavrin_plugin.h"
#include "frame/uvw_dialogs.h"
#include "uvwfile/uvw_file.h"

namespace {

char loadPath[256];

// A UVW laid out in the frame: u and v span the width and length around the origin, w rises
// in units of the height. Each product and halving is its own 32-bit float step.
Point3 PositionInFrame(const Point3& uvw, const Point3& size) {
    const float x = uvw.x * size.x;
    const float y = uvw.y * size.y;
    const float halfX = size.x / 2.0f;
    const float halfY = size.y / 2.0f;
    return Point3(x - halfX, y - halfY, uvw.z * size.z);
}

int LowMaterialID(int matID) {
    return matID & 0xFFFF;
}

// The objects built from the tables, or null, leaving nothing behind, when the heap cannot
// hold them.
Object* BuildPolyObject(const UVWVertTable& verts, const UVWFaceTable& faces, const Point3& size) {
    PolyObject* obj = CreateEditablePolyObject();
    if (!obj) return nullptr;
    MNMesh& mesh = obj->GetMesh();
    if (!mesh.setNumVerts(verts.Count()) || !mesh.setNumFaces(faces.Count())) {
        obj->DeleteThis();
        return nullptr;
    }
    for (int j = 0; j < verts.Count(); ++j) mesh.P(j) = PositionInFrame(verts[j].uvw, size);
    for (int r = 0; r < faces.Count(); ++r) {
        MNFace* f = mesh.F(r);
        f->MakePoly(faces[r].degree, faces[r].tvIndices, nullptr, nullptr);
        if (f->deg != faces[r].degree) {
            obj->DeleteThis();
            return nullptr;
        }
        f->smGroup = 1;
        f->material = static_cast<MtlID>(LowMaterialID(faces[r].matID));
    }
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopoCache(true);
    mesh.FillInMesh();
    mesh.PrepForPipeline();
    return obj;
}

Object* BuildTriObject(const UVWVertTable& verts, const UVWFaceTable& faces, const Point3& size) {
    TriObject* obj = CreateNewTriObject();
    if (!obj) return nullptr;
    Mesh& mesh = obj->GetMesh();
    if (!mesh.setNumVerts(verts.Count(), FALSE, TRUE) ||
        !mesh.setNumFaces(faces.Count(), FALSE, TRUE)) {
        obj->DeleteThis();
        return nullptr;
    }
    for (int j = 0; j < verts.Count(); ++j) mesh.verts[j] = PositionInFrame(verts[j].uvw, size);
    for (int r = 0; r < faces.Count(); ++r) {
        Face& f = mesh.faces[r];
        const int* corners = faces[r].tvIndices;
        f.setVerts(corners[0], corners[1], corners[2]);
        f.flags = EDGE_ALL;
        f.smGroup = 1;
        f.setMatID(static_cast<MtlID>(LowMaterialID(faces[r].matID)));
    }
    return obj;
}

void TellLoadFailed(HWND owner, const char* path, const std::string& why) {
    try {
        const std::string text = std::string("The UVW file ") + path + " cannot be loaded: " + why;
        MessageBoxA(owner, text.c_str(), "Load UVW", MB_OK | MB_ICONERROR);
    } catch (const std::exception&) {
        MessageBoxA(owner, "The UVW file cannot be loaded.", "Load UVW", MB_OK | MB_ICONERROR);
    }
}

// The first face that cannot be a polygon, or -1: a polygon needs three corners.
int FirstDegenerateFace(const UVWFaceTable& faces) {
    for (int r = 0; r < faces.Count(); ++r)
        if (faces[r].degree < 3) return r;
    return -1;
}

}  // namespace

void TavrinObject::LoadUVW(HWND owner) {
    if (!editInterface) return;
    if (!JustOneTavrinSelected(owner, editInterface->GetSelNodeCount())) return;
    const TimeValue t = editInterface->GetTime();
    if (!ShowUVWFileDialog(owner, loadPath, "Load UVW", false)) return;

    FILE* stream = std::fopen(loadPath, "rb");
    if (!stream) return TellLoadFailed(owner, loadPath, std::strerror(errno));
    UVWFileTables file;
    const UVWVertTable& verts = file.verts;
    const UVWFaceTable& faces = file.faces;
    UVWReadError error;
    const bool read = ReadUVWFile(stream, file.verts, file.faces, &error);
    std::fclose(stream);
    if (!read) return TellLoadFailed(owner, loadPath, error.message);

    bool polygons = false;
    for (int r = 0; r < faces.Count() && !polygons; ++r) polygons = faces[r].degree != 3;
    // A face of fewer than three corners has no polygon to become; the file is refused whole
    // rather than rebuilt with holes.
    const int degenerate = polygons ? FirstDegenerateFace(faces) : -1;
    if (degenerate >= 0) {
        // Released first: building the message may throw, and nothing may be held then.
        const int corners = faces[degenerate].degree;
        file.Release();
        TellLoadFailed(owner, loadPath,
                       "face " + std::to_string(degenerate) + " has " + std::to_string(corners) +
                           " corners; a polygon needs at least 3");
        return;
    }

    const Point3 size(GetWidth(t), GetLength(t), GetHeight(t));
    Matrix3 frameTM = editInterface->GetSelNode(0)->GetNodeTM(t);
    Object* obj =
        polygons ? BuildPolyObject(verts, faces, size) : BuildTriObject(verts, faces, size);
    INode* node = obj ? editInterface->CreateObjectNode(obj) : nullptr;
    if (!node) {
        if (obj) obj->DeleteThis();
        file.Release();
        TellLoadFailed(owner, loadPath, "there is not enough memory to build its mesh");
        return;
    }
    node->SetNodeTM(t, frameTM);
    SetUVWMesh(t, node);
}
