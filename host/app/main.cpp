#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "host/app/plugins_command.h"
#include "host/testkit/plugins.h"

int main(int argc, char** argv) {
    CLI::App app{"The host application: loads the plug-ins and runs scene jobs in batch."};
    app.require_subcommand(1);

    std::string pluginDir = testkit::ExecutableDir() + "\\plugins";
    CLI::App* plugins = app.add_subcommand("plugins", "list the plug-in libraries and their classes");
    plugins->add_option("--dir", pluginDir, "plug-in folder (default: plugins beside host.exe)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 answers --help with exit code 0 and usage errors with a non-zero one.
        const int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }

    if (*plugins) return RunPluginsCommand(pluginDir);
    return 2;
}
