/*
 * Runs a mapping job whose final callback draws the scene in one view and saves it as a PNG. The
 * same options object carries the job's settings and the picture's.
 */
#include "host/app/view_command.h"

#include <CLI/CLI.hpp>

#include "host/app/batch_session.h"
#include "host/app/view_picture.h"
#include "hostsdk/inode.h"
#include "hostsdk/scene_view.h"

namespace {

constexpr int kPictureWidth = 800, kPictureHeight = 600;
constexpr DWORD kCopyWireColour = 0x0060C0FF;

bool Draw(MapJob& job, const ViewOptions& o) {
    // The colour has to be set before DrawScene to show in the picture; without a copy this step
    // is skipped.
    if (INode* copy = PickedCopy(job.FrameNode())) copy->SetWireColor(kCopyWireColour);
    job.Stage("drawing");
    Viewports views(kPictureWidth, kPictureHeight);
    Viewport* view = views.Find(o.view.c_str());
    if (!view) return job.Fail("no view \"" + o.view + "\"");
    // Framing comes first because the drawing uses the view as it then stands; both work at time
    // 0.
    ZoomExtents(*view, 0);
    DrawScene(*view, 0, job.Channel());
    std::string error;
    if (!SaveViewPicture(view->Window(), o.png, error)) return job.Fail(error);
    return true;
}

}  // namespace

int RunViewCommand(const ViewOptions& options) {
    MapJob job("view", options);
    return job.Run({{"--png", options.png}}, [&] { return Draw(job, options); });
}

CLI::App* AddViewCommand(CLI::App& app, ViewOptions& o) {
    CLI::App* view = app.add_subcommand(
        "view", "map a model as `map` does and save a picture of the scene in one view");
    AddModelOptions(*view, o);
    AddSizeOption(*view, o);
    AddFramePosOption(*view, o);
    view->add_option("--png", o.png, "the picture (PNG)")->required();
    view->add_option("--view", o.view, "the view drawn (default persp)")
        ->check(CLI::IsMember({"top", "front", "left", "persp"}));
    // Either option will do, so neither can be marked required alone. The callback holds o by
    // reference, so o must outlive parsing.
    view->parse_complete_callback([&o] {
        if (o.unwrapped.empty() && !o.fromUV)
            throw CLI::RequiredError("one of --unwrapped or --from-uv");
    });
    return view;
}
