/*
 * Declares the command line of the batch commands, parses it once and hands the values to the one
 * command chosen. The option variables are locals of main that CLI11 fills during parsing, so they
 * are declared before the options bound to them and live until the command has run. A line that
 * cannot be parsed ends with status 2; otherwise the status is mostly what the command's own
 * function returns.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "host/app/map_command.h"
#include "host/app/number_checks.h"
#include "host/app/path_checks.h"
#include "host/app/plugins_command.h"
#include "host/app/rollout_command.h"
#include "host/app/scene_info_command.h"
#include "host/app/script_runner.h"
#include "host/app/uvw_info_command.h"
#include "host/app/uvw_mesh_command.h"
#include "host/app/view_command.h"
#include "host/automation/crash_report.h"
#include "host/automation/plugins.h"

int main(int argc, char** argv) {
    // A crash, in the host or in a plug-in it loaded, ends the job at once with a line that says
    // so, rather than waiting for a debugger that no batch job has.
    automation::ReportCrashes("host");
    CLI::App app{"The host application: loads the plug-ins and runs scene jobs in batch."};
    app.require_subcommand(1);
    // Under wine users pass their own system's paths, which start with a slash.
    app.allow_windows_style_options(false);

    // Set before --dir is bound to it, so the default stays when the option is not given.
    std::string pluginDir = automation::PluginDir();
    CLI::App* plugins =
        app.add_subcommand("plugins", "list the plug-in libraries and their classes");
    plugins->add_option("--dir", pluginDir, "plug-in folder (default: plugins beside host.exe)");

    MapOptions map;
    CLI::App* mapping = AddMapCommand(app, map);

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
    // Both uvw subcommands fill uvwPath, which works because exactly one of them can be given.
    std::string uvwPath, meshOut;
    std::vector<float> meshSize;
    CLI::App* info = uvwCommands->add_subcommand("info", "print what a UVW file holds");
    info->add_option("FILE", uvwPath, "the UVW file")->required();
    CLI::App* mesh = uvwCommands->add_subcommand("mesh", "rebuild a UVW file's mesh in a frame");
    mesh->add_option("FILE", uvwPath, "the UVW file")->required();
    mesh->add_option("--size", meshSize, "the frame's width, length and height")
        ->required()
        ->expected(3)
        ->check(FloatNumber());
    mesh->add_option("--out", meshOut, "the rebuilt mesh (.obj, .gltf or .glb, by its extension)")
        ->required();

    std::string scenePath;
    CLI::App* sceneCommands = app.add_subcommand("scene", "inspect scene files");
    // require_subcommand returns the scene command itself, so "info" is added under it.
    CLI::App* sceneInfo = sceneCommands->require_subcommand(1)->add_subcommand(
        "info", "print what a scene file holds, without loading plug-ins");
    sceneInfo->add_option("FILE", scenePath, "the scene file (.tvscene)")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 answers --help with exit code 0 and usage errors with a non-zero one.
        const int status = app.exit(e);
        // CLI11's various error codes are folded into 2. The RequiredError thrown by the map
        // command's own callback arrives here as well.
        return status == 0 ? 0 : 2;
    }

    // A subcommand converts to true when it was given. For nested commands the inner one is
    // tested, such as info rather than uvw.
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
    if (*mapping) return RunMapCommand(map);
    if (*viewing) return RunViewCommand(view);
    if (*info) return RunUVWInfoCommand(uvwPath);
    if (*sceneInfo) return RunSceneInfoCommand(scenePath);
    // --size is required and takes three values, so the indexes 0 to 2 exist here.
    if (*mesh) return RunUVWMeshCommand(uvwPath, meshSize[0], meshSize[1], meshSize[2], meshOut);
    // A subcommand added above without a branch of its own would end here.
    return 2;
}
