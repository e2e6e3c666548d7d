/*
 * Runs the two UVW commands on files made for the purpose and checks what they print, write and
 * return. The info command's report is captured from standard output, and error text is gathered
 * by RunCapturingErrors into the fixture's `errors`. The mesh command's OBJ file is imported
 * again, so its result is checked as a mesh and not as text.
 */
#include <gtest/gtest.h>

#include "app_support.h"
#include "host/app/uvw_info_command.h"
#include "host/app/uvw_mesh_command.h"
#include "tests/commands/uvw_file_maker.h"

namespace {

class UVWCommands : public SceneTest {
protected:
    ScratchFolder folder{"uvwcmd"};
    std::string errors;
};

TEST_F(UVWCommands, InfoTellsCountsDegreesMaterialsAndBounds) {
    const std::string path = folder.File("info.uvw");
    // The second face's id is 65536 + 9 and is reported as 9, so only the low 16 bits count and
    // the range is 3 to 9. Two triangles and one quad give the degrees "3:2 4:1".
    WriteUVWFileAt(path,
                   {Point3(0, 0.5f, 0), Point3(1, 0.25f, 2), Point3(0.5f, 1, -1), Point3(0, 0, 0)},
                   {{{0, 1, 2}, 3}, {{0, 1, 2, 3}, 65536 + 9}, {{3, 2, 1}, 5}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunUVWInfoCommand(path), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("marker -1 version 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("vertices 4 faces 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("degrees 3:2 4:1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("material ids 3 to 9\n"), std::string::npos) << out;
    EXPECT_NE(out.find("u 0 to 1, v 0 to 1, w -1 to 2\n"), std::string::npos) << out;
}

TEST_F(UVWCommands, ARefusedFileIsNamedWithItsReason) {
    const std::string path = folder.File("short.uvw");
    // Six bytes hold the whole marker, -1, but only two bytes of the version after it, so reading
    // ends inside the header. The length is given because the last byte is a NUL.
    WriteText(path, std::string("\xFF\xFF\xFF\xFF\x04\x00", 6));
    EXPECT_EQ(RunCapturingErrors([&] { return RunUVWInfoCommand(path); }, errors), 1);
    EXPECT_NE(errors.find(path + ": file ends inside"), std::string::npos) << errors;

    const std::string out = folder.File("never.obj");
    EXPECT_EQ(RunCapturingErrors([&] { return RunUVWMeshCommand(path, 1, 1, 1, out); }, errors), 1);
    EXPECT_NE(errors.find("Load UVW: The UVW file"), std::string::npos) << errors;
    EXPECT_FALSE(DoesFileExist(out.c_str()));
}

TEST_F(UVWCommands, MeshRebuildsTheFileInAFrameOfTheGivenSize) {
    const std::string path = folder.File("mesh.uvw");
    WriteUVWFileAt(path,
                   {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 1), Point3(0.25f, 0.75f, 2)},
                   {{{0, 1, 2}, 0}, {{2, 3, 0}, 2}});
    const std::string out = folder.File("mesh.obj");
    ASSERT_EQ(RunCapturingErrors([&] { return RunUVWMeshCommand(path, 10, 20, 5, out); }, errors),
              0)
        << errors;
    ObjImportResult r = ImportObj(out);
    ASSERT_NE(r.node, nullptr) << r.error;
    Mesh& m = static_cast<TriObject*>(r.node->GetObjectRef())->GetMesh();
    ASSERT_EQ(m.getNumVerts(), 4);
    // U and V are centred on the origin and W is not: (1, 0, 0) in a 10 by 20 by 5 frame gives (1
    // - 0.5) * 10 = 5, (0 - 0.5) * 20 = -10 and 0 * 5 = 0.
    EXPECT_EQ(m.verts[1], Point3(5, -10, 0));
    EXPECT_EQ(m.verts[3], Point3(-2.5f, 5, 10));
    ASSERT_EQ(m.getNumFaces(), 2);
    EXPECT_EQ(m.faces[1].v[1], 3u);
    EXPECT_EQ(m.faces[0].getMatID(), 0);
    // The file's id for this face is 2, but the imported mesh numbers it 1, after the 0 of the
    // first face.
    EXPECT_EQ(m.faces[1].getMatID(), 1) << "a second material group";
}

}  // namespace
