#include "host/app/map_command.h"

#include <cstdio>

#include "host/app/batch_session.h"
#include "host/app/obj_export.h"
#include "host/app/obj_import.h"
#include "resources/tavrin_resource.h"

namespace {

// Models above this many faces get word of each stage of the job on standard error.
constexpr int kProgressFaces = 100000;

int FaceCount(Object* obj) {
    if (obj->IsSubClassOf(triObjectClassID))
        return static_cast<TriObject*>(obj)->GetMesh().getNumFaces();
    if (obj->IsSubClassOf(polyObjectClassID)) return static_cast<PolyObject*>(obj)->GetMesh().numf;
    if (obj->IsSubClassOf(patchObjectClassID))
        return static_cast<PatchObject*>(obj)->patch.getNumPatches();
    return 0;
}

// The unwrapped copy made from the model's own texture coordinates (map channel 1): one vertex
// per texture vertex, laid out in the frame as a UVW file is loaded, over the model's faces.
Object* UnwrappedFromTextureCoordinates(Object* model, float w, float l, float h) {
    auto place = [&](const Point3& uvw) {
        return Point3(uvw.x * w - w / 2.0f, uvw.y * l - l / 2.0f, uvw.z * h);
    };
    if (model->IsSubClassOf(triObjectClassID)) {
        Mesh& m = static_cast<TriObject*>(model)->GetMesh();
        if (!m.mapSupport(1) || m.getNumMapFaces(1) != m.getNumFaces()) return nullptr;
        TriObject* copy = CreateNewTriObject();
        Mesh& c = copy->GetMesh();
        c.setNumVerts(m.getNumMapVerts(1));
        c.setNumFaces(m.getNumFaces());
        for (int i = 0; i < c.getNumVerts(); ++i) c.setVert(i, place(m.mapVerts(1)[i]));
        for (int j = 0; j < c.getNumFaces(); ++j) {
            const TVFace& tf = m.mapFaces(1)[j];
            c.faces[j].setVerts(tf.t[0], tf.t[1], tf.t[2]);
            c.faces[j].setMatID(m.faces[j].getMatID());
        }
        return copy;
    }
    if (model->IsSubClassOf(polyObjectClassID)) {
        MNMesh& m = static_cast<PolyObject*>(model)->GetMesh();
        MNMap* map = m.M(1);
        if (!map || map->GetFlag(MN_DEAD) || map->numf != m.numf) return nullptr;
        PolyObject* copy = CreateEditablePolyObject();
        MNMesh& c = copy->GetMesh();
        c.setNumVerts(map->numv);
        c.setNumFaces(m.numf);
        for (int i = 0; i < map->numv; ++i) c.P(i) = place(map->v[i]);
        for (int j = 0; j < m.numf; ++j) {
            c.F(j)->MakePoly(map->F(j)->deg, map->F(j)->tv);
            c.F(j)->material = m.F(j)->material;
        }
        c.FillInMesh();
        return copy;
    }
    return nullptr;
}

// Why the modifier leaves the model's channel as it was, in words a user can act on; empty
// when the model and the frame's lists agree.
std::string WhyNotMapped(TavrinObject* frame, INode* frameNode, Object* model) {
    Tab<Point3> uvws;
    Tab<UVWFace> faces;
    frame->GetUVWs(uvws, faces, frameNode->GetObjTMAfterWSM(0), 0);
    const int nf = faces.Count();
    const int modelFaces = FaceCount(model);
    std::string why;
    const bool patch = model->IsSubClassOf(patchObjectClassID);
    const bool poly = model->IsSubClassOf(polyObjectClassID);
    if (!poly && !patch && !model->IsSubClassOf(triObjectClassID)) {
        why = "the model is not a mesh";
    } else if (nf == 0 && modelFaces > 0) {
        why = "the unwrapped copy gives no UVWs: it holds no mesh";
    } else if (nf != modelFaces) {
        why = "the model has " + std::to_string(modelFaces) + " faces but the unwrapped copy has " +
              std::to_string(nf);
    } else {
        for (int j = 0; j < nf && why.empty(); ++j) {
            const int d = faces[j].degree;
            if (poly && d != static_cast<PolyObject*>(model)->GetMesh().F(j)->deg)
                why = "face " + std::to_string(j) + " has " +
                      std::to_string(static_cast<PolyObject*>(model)->GetMesh().F(j)->deg) +
                      " corners in the model but " + std::to_string(d) + " in the unwrapped copy";
            else if (!poly && d < (patch ? 4 : 3))
                why = "face " + std::to_string(j) + " of the unwrapped copy has only " +
                      std::to_string(d) + " corners";
        }
    }
    ReleaseUVWLists(uvws, faces);
    return why;
}

bool Fail(const std::string& why) {
    std::fprintf(stderr, "host map: %s\n", why.c_str());
    return false;
}

// Runs the frame's Save command on the chosen path, replacing a file that is there. The
// command tells of a failure in a message box of its own.
bool SaveThroughTheFrame(BatchSession& session, INode* frameNode, const std::string& given) {
    const std::string path = FullPath(given);
    testkit::ModalResponder& r = session.Responder();
    r.Expect(testkit::ModalAnswer::TypePath(path));
    if (DoesFileExist(path.c_str(), false)) r.Expect(testkit::ModalAnswer::Press(IDYES));
    const size_t before = r.Seen().size();
    {
        FrameEditing editing(frameNode);
        editing.Press(IDC_SAVE);
    }
    bool told = false;
    for (size_t i = before; i < r.Seen().size(); ++i) told = told || r.Seen()[i].icon == "error";
    if (told || !r.AllAnswered()) return Fail(path + ": the frame did not save it");
    return true;
}

bool Map(const MapOptions& o) {
    BatchSession session;
    if (!session.Ready()) return false;
    Interface* ip = GetCOREInterface();

    ObjImportResult model = ImportObj(o.model);
    if (!model.node) return Fail(model.error);
    Object* modelObject = model.node->GetObjectRef();
    const int modelFaces = FaceCount(modelObject);
    const bool progress = modelFaces > kProgressFaces;
    if (progress) std::fprintf(stderr, "host map: %s has %d faces\n", o.model.c_str(), modelFaces);

    INode* frameNode = session.CreateFrame(o.width, o.length, o.height, o.framePos);
    if (!frameNode) return Fail("no frame can be created");
    TavrinObject* frame = FrameOf(frameNode);

    if (!o.unwrapped.empty()) {
        ObjImportResult unwrapped = ImportObj(o.unwrapped);
        if (!unwrapped.node) return Fail(unwrapped.error);
        frame->SetUVWMesh(0, unwrapped.node);
    } else if (o.fromUV) {
        Object* copy = UnwrappedFromTextureCoordinates(modelObject, o.width, o.length, o.height);
        if (!copy)
            return Fail(o.model + ": has no texture coordinates to build the unwrapped copy from");
        INode* node = ip->CreateObjectNode(copy);
        Matrix3 tm = frameNode->GetNodeTM(0);
        node->SetNodeTM(0, tm);
        frame->SetUVWMesh(0, node);
    } else {
        if (progress) std::fprintf(stderr, "host map: loading %s\n", o.uvw.c_str());
        session.Responder().Expect(testkit::ModalAnswer::TypePath(FullPath(o.uvw)));
        FrameEditing editing(frameNode);
        editing.Press(IDC_LOAD);
        if (!frame->uvwMeshNode) return Fail(o.uvw + ": the frame did not load it");
    }

    TavrinModifier* mod =
        static_cast<TavrinModifier*>(CreateInstance(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID));
    mod->pblock->SetValue(uvw_type, 0, o.vertexColor ? 1 : 0);
    mod->pblock->SetValue(uvw_channel, 0, o.channel);
    mod->pblock->SetValue(uvw_frame, 0, frameNode);
    model.node->AddModifier(mod);

    if (progress) std::fprintf(stderr, "host map: mapping\n");
    model.node->EvalWorldState(0, TRUE);
    const std::string why = WhyNotMapped(frame, frameNode, modelObject);
    if (!why.empty()) return Fail("channel not written: " + why);

    if (progress) std::fprintf(stderr, "host map: writing %s\n", o.out.c_str());
    const ObjExportResult written = ExportObj(model.node, 0, o.out, o.vertexColor ? 0 : o.channel);
    if (!written.ok) return Fail(written.error);
    if (!o.saveUVW.empty() && !SaveThroughTheFrame(session, frameNode, o.saveUVW)) return false;
    return true;
}

}  // namespace

int RunMapCommand(const MapOptions& options) {
    return Map(options) ? 0 : 1;
}
