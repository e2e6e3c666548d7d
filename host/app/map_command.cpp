#include "host/app/map_command.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "host/app/batch_session.h"
#include "host/app/mesh_faces.h"
#include "host/app/number_checks.h"
#include "host/app/obj_export.h"
#include "host/app/obj_import.h"
#include "host/app/path_checks.h"
#include "host/app/plugin_ids.h"
#include "host/app/staged_output.h"
#include "host/app/uv_layout_copy.h"
#include "hostsdk/class_directory.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/modifier.h"

using namespace plugin_ids;

namespace {

// Models above this many faces get word of each stage of the job on standard error.
constexpr int kProgressFaces = 100000;

// Why the options cannot make a job, naming the option; empty when they can.
std::string UsageProblem(const MapOptions& o) {
    if (!o.unwrapped.empty() + !o.uvw.empty() + o.fromUV != 1)
        return "give one of --unwrapped, --from-uv or --uvw";
    std::vector<NamedPath> inputs = {{"--model", o.model}};
    if (!o.unwrapped.empty()) inputs.push_back({"--unwrapped", o.unwrapped});
    if (!o.uvw.empty()) inputs.push_back({"--uvw", o.uvw, true});
    for (const NamedPath& in : inputs) {
        std::string why = in.typedIntoDialog ? DialogPathProblem(in.path) : "";
        if (why.empty()) why = InputFileProblem(in.path);
        if (!why.empty()) return Named(in.option, in.path, why);
    }
    std::vector<NamedPath> outputs = {{"--out", o.out}};
    if (!o.saveUVW.empty()) outputs.push_back({"--save-uvw", UVWFileSavedAs(o.saveUVW), true});
    for (const NamedPath& out : outputs) {
        std::string why = out.typedIntoDialog ? DialogPathProblem(out.path) : "";
        // The Save dialog is given a temporary name beside the file first.
        if (why.empty() && out.typedIntoDialog &&
            !DialogPathProblem(StagedOutput::LongestTemporaryPath(out.path)).empty())
            why =
                "is in a folder too long for the Save dialog: it is given a temporary file "
                "beside it first, and takes at most 255 characters";
        if (why.empty()) why = OutputFileProblem(out.path);
        if (!why.empty()) return Named(out.option, out.path, why);
    }
    std::string why = SameFileProblem(inputs, outputs);
    if (why.empty()) why = FrameSizeProblem("--size", o.width, o.length, o.height);
    if (why.empty()) why = PositionProblem("--frame-pos", o.framePos);
    if (why.empty() && !o.vertexColor && (o.channel < 1 || o.channel > 99))
        why = "--channel: " + std::to_string(o.channel) + " is not a map channel (1 to 99)";
    return why;
}

bool Fail(const std::string& why) {
    std::fprintf(stderr, "host map: %s\n", why.c_str());
    return false;
}

void Stage(bool progress, const std::string& what) {
    if (progress) std::fprintf(stderr, "host map: %s\n", what.c_str());
}

// An OBJ file read into a node, refused when it has no faces to map or to map from.
INode* ImportMesh(const char* option, const std::string& path, const char* noFaces) {
    ObjImportResult r = ImportObj(path);
    if (!r.node) {
        Fail(std::string(option) + " " + r.error);
        return nullptr;
    }
    if (r.faces <= 0) {
        Fail(Named(option, path, std::string("has no faces, ") + noFaces));
        return nullptr;
    }
    return r.node;
}

// Why the modifier left the model's channel unwritten, in words a user can act on, from what
// the host holds: the faces of the mapped model and of the unwrapped copy.
std::string WhyNotMapped(Object* model, Object* copy) {
    const int modelFaces = model ? FaceCount(model) : -1;
    const int copyFaces = copy ? FaceCount(copy) : -1;
    if (modelFaces < 0) return "the model is not a mesh";
    if (copyFaces < 0) return "the unwrapped copy is not a mesh";
    if (modelFaces != copyFaces)
        return "the model has " + std::to_string(modelFaces) +
               " faces but the unwrapped copy has " + std::to_string(copyFaces);
    for (int j = 0; j < modelFaces; ++j) {
        const int inModel = FaceDegree(model, j), inCopy = FaceDegree(copy, j);
        if (inModel != inCopy)
            return "face " + std::to_string(j) + " has " + std::to_string(inModel) +
                   " corners in the model but " + std::to_string(inCopy) + " in the unwrapped copy";
    }
    return "the modifier left it as it was, though the unwrapped copy has the model's faces";
}

// The modifier on the model node, writing the frame's UVWs into the chosen channel.
bool AddModifier(INode* modelNode, INode* frameNode, const MapOptions& o) {
    Modifier* mod = static_cast<Modifier*>(CreateInstance(kModifierSuperClass, kModifierClass));
    IParamBlock2* params = mod ? mod->GetParamBlockByID(kModifierParams) : nullptr;
    if (!params) {
        if (mod) mod->DeleteThis();
        return Fail("the modifier plug-in made no modifier");
    }
    modelNode->AddModifier(mod);
    if (!params->SetValue(kModifierType, 0, o.vertexColor ? 1 : 0) ||
        (!o.vertexColor && !params->SetValue(kModifierChannel, 0, o.channel)))
        return Fail(o.vertexColor
                        ? "the modifier refused the vertex colour channel"
                        : "--channel " + std::to_string(o.channel) + ": the modifier refused it");
    if (!params->SetValue(kModifierFrame, 0, frameNode))
        return Fail("the modifier refused the frame");
    return true;
}

// The unwrapped copy the options name, picked by the frame.
bool PickUnwrappedCopy(BatchSession& session, INode* frameNode, Object* model, const MapOptions& o,
                       bool progress) {
    IParamBlock2* frameParams = FrameParams(frameNode);
    if (!o.unwrapped.empty()) {
        INode* copy = ImportMesh("--unwrapped", o.unwrapped, "so there is nothing to map from");
        if (!copy) return false;
        if (!frameParams->SetValue(kFrameMesh, 0, copy))
            return Fail(Named("--unwrapped", o.unwrapped, "the frame refused to pick it"));
        return true;
    }
    if (o.fromUV) {
        std::string why;
        Object* copy = UnwrappedCopyFromUV(model, o.width, o.length, o.height, why);
        if (!copy) return Fail(Named("--model", o.model, why));
        INode* node = GetCOREInterface()->CreateObjectNode(copy);
        Matrix3 tm = frameNode->GetNodeTM(0);
        node->SetNodeTM(0, tm);
        if (!frameParams->SetValue(kFrameMesh, 0, node))
            return Fail(Named("--model", o.model,
                              "the frame refused the copy made from its texture coordinates"));
        return true;
    }
    Stage(progress, "loading " + o.uvw);
    std::string why;
    INode* copy = session.LoadThroughTheFrame(frameNode, o.uvw, why);
    if (!copy) return Fail(Named("--uvw", o.uvw, why));
    if (FaceCount(copy->EvalWorldState(0, TRUE).obj) <= 0)
        return Fail(Named("--uvw", o.uvw, "has no faces, so there is nothing to map from"));
    return true;
}

// Every output is complete before any is put in place: the frame saves the UVW file under a
// temporary name beside it, the OBJ file is written and moved into place, and only then is the
// UVW file moved into place. The last line names the files written.
bool WriteOutputs(BatchSession& session, INode* modelNode, INode* frameNode, const MapOptions& o,
                  int channel, bool progress) {
    const std::string savedUVW = o.saveUVW.empty() ? "" : UVWFileSavedAs(o.saveUVW);
    std::unique_ptr<StagedOutput> uvw;
    std::string error;
    if (!savedUVW.empty()) {
        Stage(progress, "saving " + savedUVW + " through the frame");
        uvw = std::make_unique<StagedOutput>(savedUVW);
        if (!uvw->Open(error)) return Fail("--save-uvw " + error);
        session.NameAs(uvw->Temporary(), savedUVW);
        if (!session.SaveThroughTheFrame(frameNode, uvw->Temporary(), error))
            return Fail(Named("--save-uvw", savedUVW, error) + "; " + o.out +
                        " not written either");
    }
    const ObjExportResult exported = ExportObj(modelNode, 0, o.out, channel);
    if (!exported.ok)
        return Fail("--out " + exported.error + (uvw ? "; " + savedUVW + " not saved either" : ""));
    if (uvw && !uvw->PutInPlace(error)) {
        std::printf("host map: wrote %s\n", o.out.c_str());
        return Fail("--save-uvw " + error);
    }
    if (savedUVW.empty())
        std::printf("host map: wrote %s\n", o.out.c_str());
    else
        std::printf("host map: wrote %s and %s\n", o.out.c_str(), savedUVW.c_str());
    return true;
}

bool Map(const MapOptions& o) {
    BatchSession session;
    if (!session.Ready()) return false;

    INode* modelNode = ImportMesh("--model", o.model, "so there is nothing to map");
    if (!modelNode) return false;
    Object* modelObject = modelNode->GetObjectRef();
    const int modelFaces = FaceCount(modelObject);
    const bool progress = modelFaces > kProgressFaces;
    Stage(progress, o.model + " has " + std::to_string(modelFaces) + " faces");

    INode* frameNode = session.CreateFrame(o.width, o.length, o.height, o.framePos);
    if (!frameNode || !PickUnwrappedCopy(session, frameNode, modelObject, o, progress))
        return false;

    // The model's own channel goes first, so that a channel after the evaluation is the
    // modifier's.
    const int channel = o.vertexColor ? 0 : o.channel;
    RemoveMapChannel(modelObject, channel);
    if (!AddModifier(modelNode, frameNode, o)) return false;

    Stage(progress, "mapping");
    Object* mapped = modelNode->EvalWorldState(0, TRUE).obj;
    if (!mapped || !HasMapChannel(mapped, channel)) {
        INode* copy = PickedCopy(frameNode);
        const std::string which =
            o.vertexColor ? "the vertex colour channel" : "channel " + std::to_string(channel);
        const std::string from = o.fromUV        ? "its own texture coordinates"
                                 : o.uvw.empty() ? o.unwrapped
                                                 : o.uvw;
        return Fail(which + " of " + o.model + " not written from " + from + ": " +
                    WhyNotMapped(mapped, copy ? copy->EvalWorldState(0, TRUE).obj : nullptr) +
                    "; nothing written");
    }
    return WriteOutputs(session, modelNode, frameNode, o, channel, progress);
}

}  // namespace

int RunMapCommand(const MapOptions& options) {
    const std::string usage = UsageProblem(options);
    if (!usage.empty()) {
        std::fprintf(stderr, "host map: %s\n", usage.c_str());
        return 2;
    }
    return Map(options) ? 0 : 1;
}
