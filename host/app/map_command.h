#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/app/path_checks.h"
#include "hostsdk/point3.h"

class BatchSession;
class INode;

// What the mapping job is given: the model, where its unwrapped copy comes from (an OBJ file, a
// UVW file, or the model's own texture coordinates), the frame and the channel written.
struct MapJobOptions {
    std::string model;
    std::string unwrapped;
    std::string uvw;
    bool fromUV = false;
    float width = 1, length = 1, height = 1;
    Point3 framePos = Point3(0, 0, 0);
    int channel = 1;
    bool vertexColor = false;
};

// The mapping job that `host map` and `host view` share: a model mapped from an unwrapped copy
// picked in a frame, through the modifier, in the scene of a batch session. What it does and
// why it fails goes to standard error as "host COMMAND: ..."; each command writes what it makes
// of the mapped scene.
class MapJob {
public:
    MapJob(const char* command, const MapJobOptions& options);
    ~MapJob();
    MapJob(const MapJob&) = delete;
    MapJob& operator=(const MapJob&) = delete;

    // Runs the job and then `write`, which writes the command's outputs (they are checked with
    // the inputs first). Returns the exit status: 2 when an option cannot be used (a path that
    // names no usable file, an output that is also an input, a number out of the plug-ins'
    // range), before anything is read; 1 when an input cannot be read or has no faces, the
    // channel was not written, or `write` failed; 0 when `write` succeeded.
    int Run(const std::vector<NamedPath>& outputs, const std::function<bool()>& write);

    // Says why the job failed; false.
    bool Fail(const std::string& why) const;
    // Word of a stage of the job, given for large models only.
    void Stage(const std::string& what) const;

    BatchSession& Session() { return *session; }
    INode* ModelNode() const { return modelNode; }
    INode* FrameNode() const { return frameNode; }
    // The channel the modifier wrote: 0 for the vertex colour.
    int Channel() const { return options.vertexColor ? 0 : options.channel; }

private:
    std::string UsageProblem(const std::vector<NamedPath>& outputs) const;
    std::string NumberProblem() const;
    bool PickUnwrappedCopy();
    bool AddModifier();
    bool Map();

    std::string command;
    MapJobOptions options;
    std::unique_ptr<BatchSession> session;
    INode* modelNode = nullptr;
    INode* frameNode = nullptr;
    bool progress = false;
};

struct MapOptions : MapJobOptions {
    std::string out;
    std::string saveUVW;
};

// `host map`: maps a model from an unwrapped copy picked in a frame, through the modifier, and
// writes the mapped model as OBJ, and with saveUVW the mapping as a UVW file saved through the
// frame; the last line names the files written. Returns the exit status as MapJob::Run does;
// when it is 1 no new file is left, or the message says which one is.
int RunMapCommand(const MapOptions& options);

namespace CLI {
class App;
class Option;
}  // namespace CLI
// Adds `host map` and its options to the command line; what the user gives lands in options.
CLI::App* AddMapCommand(CLI::App& app, MapOptions& options);

// The options of the mapping job that other commands take too, added to their command line.
struct CopyOptions {
    CLI::Option* unwrapped;
    CLI::Option* fromUV;
};
// --model, and --unwrapped or --from-uv for the unwrapped copy.
CopyOptions AddModelOptions(CLI::App& command, MapJobOptions& options);
// --size, the frame's width, length and height.
void AddSizeOption(CLI::App& command, MapJobOptions& options);
// --frame-pos, where the frame sits.
void AddFramePosOption(CLI::App& command, MapJobOptions& options);
