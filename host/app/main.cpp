#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "host/app/plugins_command.h"
#include "host/app/uvw_info_command.h"
#include "host/testkit/plugins.h"

int main(int argc, char** argv) {
    CLI::App app{"The host application: loads the plug-ins and runs scene jobs in batch."};
    app.require_subcommand(1);

    std::string pluginDir = testkit::ExecutableDir() + "\\plugins";
    CLI::App* plugins = app.add_subcommand("plugins", "list the plug-in libraries and their classes");
    plugins->add_option("--dir", pluginDir, "plug-in folder (default: plugins beside host.exe)");

    CLI::App* uvw = app.add_subcommand("uvw", "inspect and rebuild UVW files");
    uvw->require_subcommand(1);
    std::string uvwPath;
    CLI::App* info = uvw->add_subcommand("info", "print what a UVW file holds");
    info->add_option("FILE", uvwPath, "the UVW file")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 answers --help with exit code 0 and usage errors with a non-zero one.
        const int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }

    if (*plugins) return RunPluginsCommand(pluginDir);
    if (*info) return RunUVWInfoCommand(uvwPath);
    return 2;
}
