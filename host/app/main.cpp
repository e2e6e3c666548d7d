#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "host/app/map_command.h"
#include "host/app/plugins_command.h"
#include "host/app/rollout_command.h"
#include "host/app/script_runner.h"
#include "host/app/uvw_info_command.h"
#include "host/app/uvw_mesh_command.h"
#include "host/testkit/plugins.h"

int main(int argc, char** argv) {
    CLI::App app{"The host application: loads the plug-ins and runs scene jobs in batch."};
    app.require_subcommand(1);
    // Under wine users pass their own system's paths, which start with a slash.
    app.allow_windows_style_options(false);

    std::string pluginDir = testkit::ExecutableDir() + "\\plugins";
    CLI::App* plugins =
        app.add_subcommand("plugins", "list the plug-in libraries and their classes");
    plugins->add_option("--dir", pluginDir, "plug-in folder (default: plugins beside host.exe)");

    MapOptions map;
    std::vector<float> size, framePos;
    CLI::App* mapping = app.add_subcommand("map", "map a model from its unwrapped copy in a frame");
    mapping->add_option("--model", map.model, "the model to map (OBJ)")
        ->required()
        ->check(CLI::ExistingFile);
    CLI::Option* unwrapped =
        mapping->add_option("--unwrapped", map.unwrapped, "its unwrapped copy (OBJ)");
    CLI::Option* fromUV = mapping->add_flag("--from-uv", map.fromUV,
                                            "build the copy from the model's texture coordinates");
    CLI::Option* uvw = mapping->add_option("--uvw", map.uvw, "load the copy from a UVW file");
    unwrapped->excludes(fromUV)->excludes(uvw);
    fromUV->excludes(uvw);
    mapping->add_option("--size", size, "the frame's width, length and height")
        ->required()
        ->expected(3);
    CLI::Option* channel =
        mapping->add_option("--channel", map.channel, "the map channel (default 1)")
            ->check(CLI::Range(1, 99));
    mapping->add_flag("--vertex-color", map.vertexColor, "write the vertex colour channel")
        ->excludes(channel);
    mapping->add_option("--frame-pos", framePos, "where the frame sits (default the origin)")
        ->expected(3);
    mapping->add_option("--out", map.out, "the mapped model (OBJ)")->required();
    mapping->add_option("--save-uvw", map.saveUVW, "also save the mapping through the frame");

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
        ->expected(3);
    mesh->add_option("--out", meshOut, "the rebuilt mesh (OBJ)")->required();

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
    if (*run) return RunScript(scriptPath, std::cout);
    if (*rollout) return RunRolloutCommand(rolloutKind, rolloutControls, rolloutPng);
    if (*mapping) {
        map.width = size[0];
        map.length = size[1];
        map.height = size[2];
        if (!framePos.empty()) map.framePos = Point3(framePos[0], framePos[1], framePos[2]);
        return RunMapCommand(map);
    }
    if (*info) return RunUVWInfoCommand(uvwPath);
    if (*mesh) return RunUVWMeshCommand(uvwPath, meshSize[0], meshSize[1], meshSize[2], meshOut);
    return 2;
}
