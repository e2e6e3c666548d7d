#include "host/app/view_command.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>

#include "host/app/obj_import.h"
#include "host/app/path_checks.h"
#include "host/app/uv_layout_copy.h"
#include "host/app/view_picture.h"
#include "host/testkit/modal_responder.h"
#include "host/testkit/plugins.h"
#include "hostsdk/class_directory.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/modifier.h"
#include "hostsdk/param_block.h"
#include "hostsdk/plugin_loader.h"
#include "hostsdk/poly_object.h"
#include "hostsdk/scene_view.h"
#include "hostsdk/tri_object.h"

namespace {

// The classes the job works with, known to the host by their ids, and the parameters it sets,
// by block and parameter id.
constexpr Class_ID kFrameClass(0x388676bb, 0x7752389b);
constexpr Class_ID kModifierClass(0x3e446f14, 0x63605fb4);
enum { frame_length = 0, frame_width = 1, frame_height = 2, frame_uvwmesh = 3 };
enum { mod_type = 0, mod_channel = 1, mod_frame = 2 };
constexpr int kChannel = 1;
constexpr int kPictureWidth = 800, kPictureHeight = 600;
constexpr DWORD kCopyWireColour = 0x0060C0FF;
constexpr int kProgressFaces = 100000;

bool Fail(const std::string& why) {
    std::fprintf(stderr, "host view: %s\n", why.c_str());
    return false;
}

bool LoadPlugins() {
    static PluginFolder plugins;
    const std::string dir = testkit::ExecutableDir() + "\\plugins";
    if (!plugins.Scan(dir.c_str())) return Fail(plugins.Error());
    for (int i = 0; i < plugins.Count(); ++i)
        if (!plugins.Library(i).loaded)
            std::fprintf(stderr, "%s: refused: %s\n", plugins.Library(i).file.data(),
                         plugins.Library(i).refusal.data());
    return true;
}

int FaceCount(Object* obj) {
    if (obj->IsSubClassOf(triObjectClassID))
        return static_cast<TriObject*>(obj)->GetMesh().getNumFaces();
    if (obj->IsSubClassOf(polyObjectClassID)) return static_cast<PolyObject*>(obj)->GetMesh().numf;
    return 0;
}

// Whether the object has texture coordinates in the channel for each of its faces.
bool HasChannel(Object* obj, int channel) {
    if (obj->IsSubClassOf(triObjectClassID)) {
        Mesh& m = static_cast<TriObject*>(obj)->GetMesh();
        return m.mapSupport(channel) && m.getNumMapFaces(channel) == m.getNumFaces();
    }
    if (obj->IsSubClassOf(polyObjectClassID)) {
        MNMesh& m = static_cast<PolyObject*>(obj)->GetMesh();
        MNMap* map = m.M(channel);
        return map && !map->GetFlag(MN_DEAD) && map->numf == m.numf;
    }
    return false;
}

// Takes the channel out of the scene's copy of the model, so that only the modifier can fill it.
void DropChannel(Object* obj, int channel) {
    if (obj->IsSubClassOf(triObjectClassID)) {
        Mesh& m = static_cast<TriObject*>(obj)->GetMesh();
        if (channel < m.getNumMaps()) m.setMapSupport(channel, FALSE);
    } else if (obj->IsSubClassOf(polyObjectClassID)) {
        if (MNMap* map = static_cast<PolyObject*>(obj)->GetMesh().M(channel)) {
            map->ClearAndFree();
            map->SetFlag(MN_DEAD);
        }
    }
    obj->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

bool Draw(const ViewOptions& o) {
    testkit::ModalResponder responder;
    responder.AcknowledgeMessageBoxes(true);
    responder.OnModal([](const testkit::ModalRecord& r) {
        if (r.kind == testkit::ModalKind::MessageBox)
            std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
    });
    if (!LoadPlugins()) return false;
    ClassDesc* frameClass = ClassDirectory::Get().FindClass(HELPER_CLASS_ID, kFrameClass);
    ClassDesc* modClass = ClassDirectory::Get().FindClass(OSM_CLASS_ID, kModifierClass);
    if (!frameClass) return Fail("the frame plug-in tavrin.dlo is not loaded");
    if (!modClass) return Fail("the modifier plug-in tavrinmod.dlm is not loaded");
    Interface* ip = GetCOREInterface();

    ObjImportResult model = ImportObj(o.model);
    if (!model.node) return Fail(model.error);
    Object* modelObject = model.node->GetObjectRef();
    const int faces = FaceCount(modelObject);
    const bool progress = faces > kProgressFaces;
    if (progress) std::fprintf(stderr, "host view: %s has %d faces\n", o.model.c_str(), faces);

    Object* frame = static_cast<Object*>(frameClass->Create(FALSE));
    IParamBlock2* framePB = frame ? frame->GetParamBlockByID(0) : nullptr;
    if (!framePB) return Fail("the frame plug-in made no frame");
    framePB->SetValue(frame_width, 0, o.width);
    framePB->SetValue(frame_length, 0, o.length);
    framePB->SetValue(frame_height, 0, o.height);
    INode* frameNode = ip->CreateObjectNode(frame);
    Matrix3 frameTM = TransMatrix(o.framePos);
    frameNode->SetNodeTM(0, frameTM);

    INode* copyNode = nullptr;
    if (o.fromUV) {
        std::string why;
        Object* copy = UnwrappedCopyFromUV(modelObject, o.width, o.length, o.height, why);
        if (!copy) return Fail(o.model + ": " + why);
        copyNode = ip->CreateObjectNode(copy);
        copyNode->SetNodeTM(0, frameTM);
    } else {
        ObjImportResult unwrapped = ImportObj(o.unwrapped);
        if (!unwrapped.node) return Fail(unwrapped.error);
        copyNode = unwrapped.node;
    }
    copyNode->SetWireColor(kCopyWireColour);
    framePB->SetValue(frame_uvwmesh, 0, copyNode);
    DropChannel(modelObject, kChannel);

    Modifier* mod = static_cast<Modifier*>(modClass->Create(FALSE));
    IParamBlock2* modPB = mod ? mod->GetParamBlockByID(0) : nullptr;
    if (!modPB) return Fail("the modifier plug-in made no modifier");
    modPB->SetValue(mod_type, 0, 0);
    modPB->SetValue(mod_channel, 0, kChannel);
    modPB->SetValue(mod_frame, 0, frameNode);
    model.node->AddModifier(mod);

    if (progress) std::fprintf(stderr, "host view: mapping\n");
    Object* mapped = model.node->EvalWorldState(0, TRUE).obj;
    if (!mapped || !HasChannel(mapped, kChannel)) {
        const int copyFaces = FaceCount(copyNode->GetObjectRef());
        return Fail("the modifier wrote no texture coordinates: the model has " +
                    std::to_string(faces) + " faces and the unwrapped copy " +
                    std::to_string(copyFaces) + "; they must have the same faces");
    }

    if (progress) std::fprintf(stderr, "host view: drawing\n");
    Viewports views(kPictureWidth, kPictureHeight);
    Viewport* view = views.Find(o.view.c_str());
    if (!view) return Fail("no view \"" + o.view + "\"");
    ZoomExtents(*view, 0);
    DrawScene(*view, 0, kChannel);
    std::string error;
    if (!SaveViewPicture(view->Window(), o.png, error)) return Fail(error);
    return true;
}

// Why the picture cannot be written where the options say, naming the option; empty when it
// can. The inputs themselves are read by the job, which names one it cannot read.
std::string UsageProblem(const ViewOptions& o) {
    const std::string why = OutputFileProblem(o.png);
    if (!why.empty()) return Named("--png", o.png, why);
    std::vector<NamedPath> inputs = {{"--model", o.model}};
    if (!o.unwrapped.empty()) inputs.push_back({"--unwrapped", o.unwrapped});
    return SameFileProblem(inputs, {{"--png", o.png}});
}

}  // namespace

int RunViewCommand(const ViewOptions& options) {
    const std::string usage = UsageProblem(options);
    if (!usage.empty()) {
        std::fprintf(stderr, "host view: %s\n", usage.c_str());
        return 2;
    }
    return Draw(options) ? 0 : 1;
}

CLI::App* AddViewCommand(CLI::App& app, ViewOptions& o) {
    CLI::App* view = app.add_subcommand(
        "view", "map a model as `map` does and save a picture of the scene in one view");
    view->add_option("--model", o.model, "the model to map (OBJ)")
        ->required()
        ->check(CLI::ExistingFile);
    CLI::Option* unwrapped =
        view->add_option("--unwrapped", o.unwrapped, "its unwrapped copy (OBJ)")
            ->check(CLI::ExistingFile);
    CLI::Option* fromUV = view->add_flag("--from-uv", o.fromUV,
                                         "build the copy from the model's texture coordinates");
    unwrapped->excludes(fromUV);
    auto sizes = [](const std::vector<float>& v, const char* option, bool sizes) {
        for (float f : v)
            if (!std::isfinite(f) || (sizes && (f < 0 || f > 65535)))
                throw CLI::ValidationError(option, sizes ? "sizes run from 0 to 65535"
                                                         : "a position is three finite numbers");
    };
    view->add_option_function<std::vector<float>>(
            "--size",
            [&o, sizes](const std::vector<float>& v) {
                sizes(v, "--size", true);
                o.width = v[0];
                o.length = v[1];
                o.height = v[2];
            },
            "the frame's width, length and height")
        ->required()
        ->expected(3);
    view->add_option_function<std::vector<float>>(
            "--frame-pos",
            [&o, sizes](const std::vector<float>& v) {
                sizes(v, "--frame-pos", false);
                o.framePos = Point3(v[0], v[1], v[2]);
            },
            "where the frame sits (default the origin)")
        ->expected(3);
    view->add_option("--png", o.png, "the picture (PNG)")->required();
    view->add_option("--view", o.view, "the view drawn (default persp)")
        ->check(CLI::IsMember({"top", "front", "left", "persp"}));
    view->parse_complete_callback([&o] {
        if (o.unwrapped.empty() && !o.fromUV)
            throw CLI::RequiredError("one of --unwrapped or --from-uv");
    });
    return view;
}
