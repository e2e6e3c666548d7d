/*
 * Checks the paths, starts a batch session, checks the frame size, then loads the UVW file through
 * a new frame and exports the node that comes back. Unusable arguments give status 2; a session
 * that is not ready or a failed rebuild gives 1.
 */
#include "host/app/uvw_mesh_command.h"

#include <cstdio>

#include "host/app/batch_session.h"
#include "host/app/mesh_faces.h"
#include "host/app/model_file.h"
#include "host/app/number_checks.h"
#include "host/app/path_checks.h"

namespace {

// The result is false in every case, so a caller can report and give up in one return statement.
bool Fail(const std::string& why) {
    std::fprintf(stderr, "host uvw mesh: %s\n", why.c_str());
    return false;
}

// Gives the first problem found, or an empty string when both paths pass; the input is checked
// before the output.
std::string UsageProblem(const std::string& uvwPath, const std::string& out) {
    std::string why = DialogPathProblem(uvwPath);
    if (why.empty()) why = InputFileProblem(uvwPath);
    if (!why.empty()) return uvwPath + ": " + why;
    why = OutputFileProblem(out);
    if (!why.empty()) return "--out " + out + ": " + why;
    return SameFileProblem({{"", uvwPath}}, {{"--out", out}});
}

bool RebuildMesh(BatchSession& session, const std::string& uvwPath, float width, float length,
                 float height, const std::string& out) {
    INode* frameNode = session.CreateFrame(width, length, height, Point3(0, 0, 0));
    if (!frameNode) return false;
    std::string why;
    INode* mesh = session.LoadThroughTheFrame(frameNode, uvwPath, why);
    if (!mesh) return Fail(uvwPath + ": " + why);
    // Faces are counted on the object evaluated at time 0, before the export, so a mesh without
    // faces leaves no output file.
    if (FaceCount(mesh->EvalWorldState(0, TRUE).obj) <= 0)
        return Fail(uvwPath + ": has no faces, so there is no mesh to rebuild");

    const ObjExportResult written = ExportModel(mesh, 0, out);
    if (!written.ok) return Fail("--out " + written.error);
    std::printf("host uvw mesh: wrote %s\n", out.c_str());
    return true;
}

}  // namespace

int RunUVWMeshCommand(const std::string& uvwPath, float width, float length, float height,
                      const std::string& out) {
    std::string usage = UsageProblem(uvwPath, out);
    if (!usage.empty()) {
        Fail(usage);
        return 2;
    }
    // The sizes the frame takes are the frame's to say, once it is loaded.
    BatchSession session;
    if (!session.Ready()) return 1;
    usage = FrameSizeProblem("--size", width, length, height);
    if (!usage.empty()) {
        Fail(usage);
        return 2;
    }
    return RebuildMesh(session, uvwPath, width, length, height, out) ? 0 : 1;
}
