/*
 * Maps a model from an unwrapped copy placed in a frame and writes the result. Run checks the
 * paths, opens the session, checks the numbers and lets Map build the scene: model, frame, copy
 * picked by the frame, modifier, evaluation. Only when Map succeeds does the command's write
 * function run, on the nodes and session the job still holds. Reasons are printed through Fail,
 * whose false result the steps pass up to Run for the exit status. The functions at the end
 * declare the command-line options that fill the job's settings.
 */
#include "host/app/map_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "host/app/batch_session.h"
#include "host/app/mesh_faces.h"
#include "host/app/model_file.h"
#include "host/app/number_checks.h"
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

// An OBJ file read into a node, refused when it has no faces to map or to map from; null after
// the job has said why.
INode* ImportMesh(const MapJob& job, const char* option, const std::string& path,
                  const char* noFaces) {
    ObjImportResult r = ImportModel(path);
    if (!r.node) {
        // The importer's error names the file itself, so only the option is put before it.
        job.Fail(std::string(option) + " " + r.error);
        return nullptr;
    }
    if (r.faces <= 0) {
        job.Fail(Named(option, path, std::string("has no faces, ") + noFaces));
        return nullptr;
    }
    return r.node;
}

// Why the modifier left the model's channel unwritten, in words a user can act on, from what
// the host holds: the faces of the mapped model and of the unwrapped copy.
std::string WhyNotMapped(Object* model, Object* copy) {
    // A missing object and one that is not a mesh both count as -1, so they share a message below.
    const int modelFaces = model ? FaceCount(model) : -1;
    const int copyFaces = copy ? FaceCount(copy) : -1;
    if (modelFaces < 0) return "the model is not a mesh";
    if (copyFaces < 0) return "the unwrapped copy is not a mesh";
    if (modelFaces != copyFaces)
        return "the model has " + std::to_string(modelFaces) +
               " faces but the unwrapped copy has " + std::to_string(copyFaces);
    // The counts are equal by now, so one index is valid in both objects. The first difference
    // ends the search: a quad against a triangle at face 12 gives "face 12 has 4 corners in the
    // model but 3 in the unwrapped copy".
    for (int j = 0; j < modelFaces; ++j) {
        const int inModel = FaceDegree(model, j), inCopy = FaceDegree(copy, j);
        if (inModel != inCopy)
            return "face " + std::to_string(j) + " has " + std::to_string(inModel) +
                   " corners in the model but " + std::to_string(inCopy) + " in the unwrapped copy";
    }
    return "the modifier left it as it was, though the unwrapped copy has the model's faces";
}

}  // namespace

// The job keeps its own copy of the settings. From a MapOptions only the MapJobOptions part is
// copied, so output paths reach the job through Run instead.
MapJob::MapJob(const char* command, const MapJobOptions& options)
    : command(command), options(options) {}

// Defined here because deleting the session needs the complete BatchSession type, which the header
// only declares.
MapJob::~MapJob() = default;

bool MapJob::Fail(const std::string& why) const {
    std::fprintf(stderr, "host %s: %s\n", command.c_str(), why.c_str());
    return false;
}

// Silent until Map has counted the model's faces, as progress starts out false. A model of exactly
// 100000 faces stays silent; one of 100001 does not.
void MapJob::Stage(const std::string& what) const {
    if (progress) std::fprintf(stderr, "host %s: %s\n", command.c_str(), what.c_str());
}

// Why the paths cannot make a job, naming the option; empty when they can.
std::string MapJob::UsageProblem(const std::vector<NamedPath>& outputs) const {
    const MapJobOptions& o = options;
    // Each term is 0 or 1, so the sum is the number of sources given: none makes 0 and two make 2,
    // and both are refused.
    if (!o.unwrapped.empty() + !o.uvw.empty() + o.fromUV != 1)
        return "give one of --unwrapped, --from-uv or --uvw";
    std::vector<NamedPath> inputs = {{"--model", o.model}};
    if (!o.unwrapped.empty()) inputs.push_back({"--unwrapped", o.unwrapped});
    // The frame loads this file through a dialog, so its path must also pass the dialog's own
    // limits.
    if (!o.uvw.empty()) inputs.push_back({"--uvw", o.uvw, true});
    for (const NamedPath& in : inputs) {
        std::string why = in.typedIntoDialog ? DialogPathProblem(in.path) : "";
        if (why.empty()) why = InputFileProblem(in.path);
        if (!why.empty()) return Named(in.option, in.path, why);
    }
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
    // Compared last, when each path has passed on its own.
    return SameFileProblem(inputs, outputs);
}

// Why the numbers cannot make a job, naming the option; empty when they can. The ranges are
// the plug-ins', so they are loaded first.
std::string MapJob::NumberProblem() const {
    const MapJobOptions& o = options;
    // The first problem found is the one reported. The channel number is left unchecked for the
    // vertex colour, because Channel() then gives 0 and the number is not used.
    std::string why = FrameSizeProblem("--size", o.width, o.length, o.height);
    if (why.empty()) why = PositionProblem("--frame-pos", o.framePos);
    if (why.empty() && !o.vertexColor) why = ChannelProblem("--channel", o.channel);
    return why;
}

// The modifier on the model node, writing the frame's UVWs into the chosen channel.
bool MapJob::AddModifier() {
    const MapJobOptions& o = options;
    Modifier* mod = static_cast<Modifier*>(CreateInstance(kModifierSuperClass, kModifierClass));
    IParamBlock2* params = mod ? mod->GetParamBlockByID(kModifierParams) : nullptr;
    if (!params) {
        // The modifier is not on a node yet, so it has to be deleted here.
        if (mod) mod->DeleteThis();
        return Fail("the modifier plug-in made no modifier");
    }
    modelNode->AddModifier(mod);
    // The channel number is set only for a map channel. A refused value ends the job, which would
    // otherwise go on with a channel the user did not ask for.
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
bool MapJob::PickUnwrappedCopy() {
    const MapJobOptions& o = options;
    IParamBlock2* frameParams = FrameParams(frameNode);
    if (!o.unwrapped.empty()) {
        INode* copy =
            ImportMesh(*this, "--unwrapped", o.unwrapped, "so there is nothing to map from");
        if (!copy) return false;
        if (!frameParams->SetValue(kFrameMesh, 0, copy))
            return Fail(Named("--unwrapped", o.unwrapped, "the frame refused to pick it"));
        return true;
    }
    if (o.fromUV) {
        std::string why;
        // The copy is built before Map takes the target channel off the model, since the
        // coordinates wanted here may be in that very channel.
        Object* copy =
            UnwrappedCopyFromUV(modelNode->GetObjectRef(), o.width, o.length, o.height, why);
        if (!copy) return Fail(Named("--model", o.model, why));
        INode* node = GetCOREInterface()->CreateObjectNode(copy);
        // The copy is made from the frame's sizes, so its node takes the frame's transform as well
        // and follows the frame wherever --frame-pos puts it.
        Matrix3 tm = frameNode->GetNodeTM(0);
        node->SetNodeTM(0, tm);
        if (!frameParams->SetValue(kFrameMesh, 0, node))
            return Fail(Named("--model", o.model,
                              "the frame refused the copy made from its texture coordinates"));
        return true;
    }
    // UsageProblem has made sure that exactly one source is given, so only the UVW file is left
    // here.
    Stage("loading " + o.uvw);
    std::string why;
    INode* copy = session->LoadThroughTheFrame(frameNode, o.uvw, why);
    if (!copy) return Fail(Named("--uvw", o.uvw, why));
    // This copy does not come through ImportMesh, so its faces are counted here. An object that is
    // not a mesh counts as -1 and is refused with the same words.
    if (FaceCount(copy->EvalWorldState(0, TRUE).obj) <= 0)
        return Fail(Named("--uvw", o.uvw, "has no faces, so there is nothing to map from"));
    return true;
}

// Leaves modelNode and frameNode set for the write function. The order matters: the frame must
// exist before it can pick a copy, and the copy is picked before the model loses its old channel
// and the modifier is added.
bool MapJob::Map() {
    const MapJobOptions& o = options;
    modelNode = ImportMesh(*this, "--model", o.model, "so there is nothing to map");
    if (!modelNode) return false;
    Object* modelObject = modelNode->GetObjectRef();
    const int modelFaces = FaceCount(modelObject);
    // Set before the first Stage call, which prints nothing without it.
    progress = modelFaces > kProgressFaces;
    Stage(o.model + " has " + std::to_string(modelFaces) + " faces");

    frameNode = session->CreateFrame(o.width, o.length, o.height, o.framePos);
    if (!frameNode || !PickUnwrappedCopy()) return false;

    // The model's own channel goes first, so that a channel after the evaluation is the
    // modifier's.
    RemoveMapChannel(modelObject, Channel());
    if (!AddModifier()) return false;

    Stage("mapping");
    // Evaluating the node is what runs the modifier. The test of success is the channel on the
    // evaluated object, not a status from the modifier.
    Object* mapped = modelNode->EvalWorldState(0, TRUE).obj;
    if (!mapped || !HasMapChannel(mapped, Channel())) {
        // The frame may have no copy picked; WhyNotMapped then gets null and says that the copy is
        // not a mesh.
        INode* copy = PickedCopy(frameNode);
        const std::string which =
            o.vertexColor ? "the vertex colour channel" : "channel " + std::to_string(Channel());
        const std::string from = o.fromUV        ? "its own texture coordinates"
                                 : o.uvw.empty() ? o.unwrapped
                                                 : o.uvw;
        return Fail(which + " of " + o.model + " not written from " + from + ": " +
                    WhyNotMapped(mapped, copy ? copy->EvalWorldState(0, TRUE).obj : nullptr) +
                    "; nothing written");
    }
    return true;
}

int MapJob::Run(const std::vector<NamedPath>& outputs, const std::function<bool()>& write) {
    std::string usage = UsageProblem(outputs);
    if (!usage.empty()) {
        Fail(usage);
        return 2;
    }
    // Opened only when the paths have passed, so a mistyped path ends the job before there is a
    // session. The numbers need the session and are checked after it.
    session = std::make_unique<BatchSession>();
    if (!session->Ready()) return 1;
    usage = NumberProblem();
    if (!usage.empty()) {
        Fail(usage);
        return 2;
    }
    // The && keeps write from running on a scene that Map did not finish.
    return Map() && write() ? 0 : 1;
}

namespace {

// Every output is complete before any is put in place: the frame saves the UVW file under a
// temporary name beside it, the OBJ file is written and moved into place, and only then is the
// UVW file moved into place. The last line names the files written.
bool WriteOutputs(MapJob& job, const MapOptions& o) {
    // RunMapCommand converts the name in the same way for the path checks, so the name checked is
    // the name written.
    const std::string savedUVW = o.saveUVW.empty() ? "" : UVWFileSavedAs(o.saveUVW);
    std::unique_ptr<StagedOutput> uvw;
    std::string error;
    if (!savedUVW.empty()) {
        job.Stage("saving " + savedUVW + " through the frame");
        // From here on a null uvw means that no UVW file was asked for; the messages and the last
        // move test it.
        uvw = std::make_unique<StagedOutput>(savedUVW);
        if (!uvw->Open(error)) return job.Fail("--save-uvw " + error);
        job.Session().NameAs(uvw->Temporary(), savedUVW);
        if (!job.Session().SaveThroughTheFrame(job.FrameNode(), uvw->Temporary(), error))
            return job.Fail(Named("--save-uvw", savedUVW, error) + "; " + o.out +
                            " not written either");
    }
    // Time 0 and Channel() are what Map evaluated and checked, so the channel just written is the
    // one exported.
    const ObjExportResult exported = ExportModel(job.ModelNode(), 0, o.out, job.Channel());
    if (!exported.ok)
        return job.Fail("--out " + exported.error +
                        (uvw ? "; " + savedUVW + " not saved either" : ""));
    // The model file is already in place at this point, so when the move fails the output still
    // names it as written.
    if (uvw && !uvw->PutInPlace(error)) {
        std::printf("host map: wrote %s\n", o.out.c_str());
        return job.Fail("--save-uvw " + error);
    }
    if (savedUVW.empty())
        std::printf("host map: wrote %s\n", o.out.c_str());
    else
        std::printf("host map: wrote %s and %s\n", o.out.c_str(), savedUVW.c_str());
    return true;
}

}  // namespace

int RunMapCommand(const MapOptions& options) {
    std::vector<NamedPath> outputs = {{"--out", options.out}};
    // Only this output is marked as typed into a dialog, as the frame saves it; --out is written
    // by the exporter.
    if (!options.saveUVW.empty())
        outputs.push_back({"--save-uvw", UVWFileSavedAs(options.saveUVW), true});
    MapJob job("map", options);
    // The lambda holds references to job and options, which both outlive the call to Run.
    return job.Run(outputs, [&] { return WriteOutputs(job, options); });
}

// The two options are returned so that a command with a further source, as map has with --uvw, can
// exclude them too.
CopyOptions AddModelOptions(CLI::App& command, MapJobOptions& o) {
    command.add_option("--model", o.model, "the model to map (OBJ, .gltf or .glb)")->required();
    CLI::Option* unwrapped =
        command.add_option("--unwrapped", o.unwrapped, "its unwrapped copy (OBJ, .gltf or .glb)");
    CLI::Option* fromUV = command.add_flag("--from-uv", o.fromUV,
                                           "build the copy from the model's texture coordinates");
    unwrapped->excludes(fromUV);
    return {unwrapped, fromUV};
}

void AddSizeOption(CLI::App& command, MapJobOptions& o) {
    // CLI11 calls the function while parsing, so o must still exist then. Three values are
    // required, which makes the indexes 0 to 2 valid.
    command
        .add_option_function<std::vector<float>>(
            "--size",
            [&o](const std::vector<float>& v) {
                o.width = v[0];
                o.length = v[1];
                o.height = v[2];
            },
            "the frame's width, length and height")
        ->required()
        ->expected(3)
        ->check(FloatNumber());
}

void AddFramePosOption(CLI::App& command, MapJobOptions& o) {
    // The function is not called when the option is absent, so framePos keeps the origin it starts
    // with.
    command
        .add_option_function<std::vector<float>>(
            "--frame-pos",
            [&o](const std::vector<float>& v) { o.framePos = Point3(v[0], v[1], v[2]); },
            "where the frame sits (default the origin)")
        ->expected(3)
        ->check(FloatNumber());
}

CLI::App* AddMapCommand(CLI::App& app, MapOptions& o) {
    CLI::App* map = app.add_subcommand("map", "map a model from its unwrapped copy in a frame");
    const CopyOptions copy = AddModelOptions(*map, o);
    CLI::Option* uvw = map->add_option("--uvw", o.uvw, "load the copy from a UVW file");
    // Together with the exclusion in AddModelOptions, this stops any two of the three sources from
    // being given at once.
    copy.unwrapped->excludes(uvw);
    copy.fromUV->excludes(uvw);
    AddSizeOption(*map, o);
    // The channel's range is the modifier's, checked by the job once the plug-ins are loaded.
    CLI::Option* channel = map->add_option("--channel", o.channel, "the map channel (default 1)");
    // Excluded with --channel because the vertex colour is channel 0 and a number given beside it
    // would be ignored.
    map->add_flag("--vertex-color", o.vertexColor, "write the vertex colour channel")
        ->excludes(channel);
    AddFramePosOption(*map, o);
    map->add_option("--out", o.out, "the mapped model (.obj, .gltf or .glb, by its extension)")
        ->required();
    map->add_option("--save-uvw", o.saveUVW, "also save the mapping through the frame");
    // The exclusions catch two sources but not the lack of one, which is caught here. The error is
    // a CLI11 parse error, so main answers it with status 2 like other usage errors.
    map->parse_complete_callback([&o] {
        if (o.unwrapped.empty() && o.uvw.empty() && !o.fromUV)
            throw CLI::RequiredError("one of --unwrapped, --from-uv or --uvw");
    });
    return map;
}
