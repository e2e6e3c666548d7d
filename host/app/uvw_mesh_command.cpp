#include "host/app/uvw_mesh_command.h"

#include <cstdio>

#include "host/app/batch_session.h"
#include "host/app/obj_export.h"
#include "resources/tavrin_resource.h"

int RunUVWMeshCommand(const std::string& uvwPath, float width, float length, float height,
                      const std::string& out) {
    BatchSession session;
    if (!session.Ready()) return 1;
    if (!DoesFileExist(uvwPath.c_str(), false)) {
        std::fprintf(stderr, "%s: no such file\n", uvwPath.c_str());
        return 1;
    }
    INode* frameNode = session.CreateFrame(width, length, height, Point3(0, 0, 0));
    TavrinObject* frame = FrameOf(frameNode);
    session.Responder().Expect(testkit::ModalAnswer::TypePath(FullPath(uvwPath)));
    {
        FrameEditing editing(frameNode);
        editing.Press(IDC_LOAD);
    }
    if (!frame->uvwMeshNode) {
        std::fprintf(stderr, "%s: the frame did not load it\n", uvwPath.c_str());
        return 1;
    }
    const ObjExportResult written = ExportObj(frame->uvwMeshNode, 0, out);
    if (!written.ok) {
        std::fprintf(stderr, "%s\n", written.error.c_str());
        return 1;
    }
    return 0;
}
