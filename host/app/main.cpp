#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "host/app/map_command.h"
#include "host/app/path_checks.h"
#include "host/app/plugins_command.h"
#include "host/app/scene_info_command.h"
#include "host/app/rollout_command.h"
#include "host/app/script_runner.h"
#include "host/app/uvw_info_command.h"
#include "host/app/uvw_mesh_command.h"
#include "host/app/view_command.h"
#include "host/testkit/crash_report.h"
#include "host/testkit/plugins.h"

namespace {

// A number a float holds: not nan, not infinite, not too large for a float. The ranges of
// particular options are the jobs' to check.
const CLI::Validator kFloat(
    [](std::string& text) -> std::string {
        char* end = nullptr;
        errno = 0;
        const float v = std::strtof(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0') return text + " is not a number";
        if (errno == ERANGE && !std::isfinite(v)) return text + " is too large for a float";
        if (!std::isfinite(v)) return text + " is not a finite number";
        return "";
    },
    "FLOAT");

}  // namespace

int main(int argc, char** argv) {
    // A crash, in the host or in a plug-in it loaded, ends the job at once with a line that says
    // so, rather than waiting for a debugger that no batch job has.
    testkit::ReportCrashes("host");
    CLI::App app{"The host application: loads the plug-ins and runs scene jobs in batch."};
    app.require_subcommand(1);
    // Under wine users pass their own system's paths, which start with a slash.
    app.allow_windows_style_options(false);

    std::string pluginDir = testkit::PluginDir();
    CLI::App* plugins =
        app.add_subcommand("plugins", "list the plug-in libraries and their classes");
    plugins->add_option("--dir", pluginDir, "plug-in folder (default: plugins beside host.exe)");

    MapOptions map;
    std::vector<float> size, framePos;
    CLI::App* mapping = app.add_subcommand("map", "map a model from its unwrapped copy in a frame");
    mapping->add_option("--model", map.model, "the model to map (OBJ)")->required();
    CLI::Option* unwrapped =
        mapping->add_option("--unwrapped", map.unwrapped, "its unwrapped copy (OBJ)");
    CLI::Option* fromUV = mapping->add_flag("--from-uv", map.fromUV,
                                            "build the copy from the model's texture coordinates");
    CLI::Option* uvw = mapping->add_option("--uvw", map.uvw, "load the copy from a UVW file");
    unwrapped->excludes(fromUV)->excludes(uvw);
    fromUV->excludes(uvw);
    mapping->add_option("--size", size, "the frame's width, length and height")
        ->required()
        ->expected(3)
        ->check(kFloat);
    CLI::Option* channel =
        mapping->add_option("--channel", map.channel, "the map channel (default 1)")
            ->check(CLI::Range(1, 99));
    mapping->add_flag("--vertex-color", map.vertexColor, "write the vertex colour channel")
        ->excludes(channel);
    mapping->add_option("--frame-pos", framePos, "where the frame sits (default the origin)")
        ->expected(3)
        ->check(kFloat);
    mapping->add_option("--out", map.out, "the mapped model (OBJ)")->required();
    mapping->add_option("--save-uvw", map.saveUVW, "also save the mapping through the frame");

    ViewOptions view;
    CLI::App* viewing = AddViewCommand(app, view);

    std::string scriptPath;
    CLI::App* run = app.add_subcommand("run", "run a host script: the user's steps, one a line");
    run->add_option("SCRIPT", scriptPath, "the script")->required();

    std::string rolloutKind, rolloutPng;
    bool rolloutControls = false;
    CLI::App* rollout = app.add_subcommand("rollout", "open a new frame or modifier's rollout");
    rollout->add_option("KIND", rolloutKind, "frame or modifier")
        ->required()
        ->check(CLI::IsMember({"frame", "modifier"}));
    rollout->add_flag("--controls", rolloutControls, "print the rollout's controls");
    rollout->add_option("--png", rolloutPng, "save a picture of the rollout");

    CLI::App* uvwCommands = app.add_subcommand("uvw", "inspect and rebuild UVW files");
    uvwCommands->require_subcommand(1);
    std::string uvwPath, meshOut;
    std::vector<float> meshSize;
    CLI::App* info = uvwCommands->add_subcommand("info", "print what a UVW file holds");
    info->add_option("FILE", uvwPath, "the UVW file")->required();
    CLI::App* mesh = uvwCommands->add_subcommand("mesh", "rebuild a UVW file's mesh in a frame");
    mesh->add_option("FILE", uvwPath, "the UVW file")->required();
    mesh->add_option("--size", meshSize, "the frame's width, length and height")
        ->required()
        ->expected(3)
        ->check(kFloat);
    mesh->add_option("--out", meshOut, "the rebuilt mesh (OBJ)")->required();

    std::string scenePath;
    CLI::App* sceneCommands = app.add_subcommand("scene", "inspect scene files");
    CLI::App* sceneInfo = sceneCommands->require_subcommand(1)->add_subcommand(
        "info", "print what a scene file holds, without loading plug-ins");
    sceneInfo->add_option("FILE", scenePath, "the scene file (.tvscene)")->required();

    try {
        app.parse(argc, argv);
        if (*mapping && map.unwrapped.empty() && map.uvw.empty() && !map.fromUV)
            throw CLI::RequiredError("one of --unwrapped, --from-uv or --uvw");
    } catch (const CLI::ParseError& e) {
        // CLI11 answers --help with exit code 0 and usage errors with a non-zero one.
        const int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }

    if (*plugins) return RunPluginsCommand(pluginDir);
    if (*run) {
        const std::string why = InputFileProblem(scriptPath);
        if (!why.empty()) {
            std::cerr << "host run: " << scriptPath << ": " << why << "\n";
            return 2;
        }
        return RunScript(scriptPath, std::cout);
    }
    if (*rollout) return RunRolloutCommand(rolloutKind, rolloutControls, rolloutPng);
    if (*mapping) {
        map.width = size[0];
        map.length = size[1];
        map.height = size[2];
        if (!framePos.empty()) map.framePos = Point3(framePos[0], framePos[1], framePos[2]);
        return RunMapCommand(map);
    }
    if (*viewing) return RunViewCommand(view);
    if (*info) return RunUVWInfoCommand(uvwPath);
    if (*sceneInfo) return RunSceneInfoCommand(scenePath);
    if (*mesh) return RunUVWMeshCommand(uvwPath, meshSize[0], meshSize[1], meshSize[2], meshOut);
    return 2;
}
