#include "host/app/map_command.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app_support.h"

namespace {

const std::string kExamples = EXAMPLES_DIR;

class MapCommand : public SceneTest {
protected:
    MapOptions Options() {
        MapOptions o;
        o.model = kExamples + "/cylinder.obj";
        o.out = folder.File("mapped.obj");
        return o;
    }
    int Run(const MapOptions& o) {
        return RunCapturingErrors([&] { return RunMapCommand(o); }, errors);
    }
    ScratchFolder folder{"map"};
    std::string errors;
};

void ExpectSameCorners(const std::vector<Point3>& got, const std::vector<Point3>& want,
                       float tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_NEAR(got[i].x, want[i].x, tolerance) << "corner " << i;
        ASSERT_NEAR(got[i].y, want[i].y, tolerance) << "corner " << i;
        ASSERT_NEAR(got[i].z, want[i].z, tolerance) << "corner " << i;
    }
}

TEST_F(MapCommand, FromTheModelsOwnTextureCoordinatesGivesThemBack) {
    for (float w : {1.0f, 3.0f}) {
        MapOptions o = Options();
        o.fromUV = true;
        o.width = w;
        o.length = 2.0f;
        o.height = 0.5f;
        o.framePos = Point3(4, -2, 1);
        ASSERT_EQ(Run(o), 0) << errors;
        ExpectSameCorners(CornerUVWs(o.out), CornerUVWs(o.model), 1e-5f);
        ResetScene();
    }
}

TEST_F(MapCommand, AnUnwrappedCopyInTheUnitSquareMapsToItsOwnLayout) {
    MapOptions o = Options();
    o.unwrapped = kExamples + "/cylinder_unwrapped.obj";
    o.framePos = Point3(0.5f, 0.5f, 0);
    ASSERT_EQ(Run(o), 0) << errors;
    // The example model carries the layout as its texture coordinates too.
    ExpectSameCorners(CornerUVWs(o.out), CornerUVWs(o.model), 1e-6f);
}

TEST_F(MapCommand, TheVertexColourChannelIsWrittenInsteadWhenAsked) {
    MapOptions o = Options();
    o.fromUV = true;
    o.vertexColor = true;
    ASSERT_EQ(Run(o), 0) << errors;
    ExpectSameCorners(CornerUVWs(o.out), CornerUVWs(o.model), 1e-5f);
}

TEST_F(MapCommand, SavingAndLoadingBackThroughTheFrameMapsTheSame) {
    MapOptions save = Options();
    save.unwrapped = kExamples + "/cylinder_unwrapped.obj";
    save.framePos = Point3(0.5f, 0.5f, 0);
    save.saveUVW = folder.File("cylinder.uvw");
    ASSERT_EQ(Run(save), 0) << errors;
    ASSERT_TRUE(DoesFileExist(save.saveUVW.c_str(), false));
    ASSERT_EQ(Run(save), 0) << "saving again replaces the file: " << errors;
    ResetScene();

    MapOptions load = Options();
    load.uvw = save.saveUVW;
    load.width = 7;
    load.length = 3;
    load.height = 2;
    load.out = folder.File("from_uvw.obj");
    ASSERT_EQ(Run(load), 0) << errors;
    ExpectSameCorners(CornerUVWs(load.out), CornerUVWs(save.out), 1e-6f);
}

struct Mismatch {
    const char* name;
    const char* unwrapped;  // over a model of one quad and one triangle
    const char* reason;
    bool polyMessage;
};

const char kModel[] =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\n"
    "f 1 2 3 4\nf 2 5 3\n";

class MapMismatch : public MapCommand, public testing::WithParamInterface<Mismatch> {};

TEST_P(MapMismatch, SaysWhyWritesNothingAndFails) {
    MapOptions o = Options();
    o.model = folder.File("model.obj");
    WriteText(o.model, kModel);
    o.unwrapped = folder.File("unwrapped.obj");
    WriteText(o.unwrapped, GetParam().unwrapped);
    EXPECT_EQ(Run(o), 1);
    EXPECT_NE(errors.find(GetParam().reason), std::string::npos) << errors;
    EXPECT_EQ(errors.find("REMOVE: Poly Objects Mismatch") != std::string::npos,
              GetParam().polyMessage)
        << errors;
    EXPECT_FALSE(DoesFileExist(o.out.c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Copies, MapMismatch,
    testing::Values(Mismatch{"face_count", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n",
                             "the model has 2 faces but the unwrapped copy has 1", false},
                    Mismatch{"corner_count",
                             "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nf 1 2 3\nf 2 5 3 4\n",
                             "face 0 has 4 corners in the model but 3 in the unwrapped copy",
                             true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapCommand, AnUnreadableModelIsNamed) {
    MapOptions o = Options();
    o.model = folder.File("broken.obj");
    WriteText(o.model, "v 0 0 0\nf 1 2 9\n");
    o.fromUV = true;
    EXPECT_EQ(Run(o), 1);
    EXPECT_NE(errors.find("broken.obj"), std::string::npos) << errors;
    EXPECT_FALSE(DoesFileExist(o.out.c_str()));
}

TEST_F(MapCommand, AModelWithoutTextureCoordinatesCannotGiveItsOwnCopy) {
    MapOptions o = Options();
    o.model = folder.File("bare.obj");
    WriteText(o.model, kModel);
    o.fromUV = true;
    EXPECT_EQ(Run(o), 1);
    EXPECT_NE(errors.find("has no texture coordinates"), std::string::npos) << errors;
}

TEST_F(MapCommand, LargeModelsReportEachStage) {
    // A grid of 320 x 320 quads: more than 100,000 faces.
    const int n = 320;
    std::string obj;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                   std::to_string(a + n + 2) + " " + std::to_string(a + n + 1) + "\n";
        }
    MapOptions o = Options();
    o.model = folder.File("grid.obj");
    WriteText(o.model, obj);
    o.unwrapped = o.model;
    o.width = o.length = static_cast<float>(n);
    ASSERT_EQ(Run(o), 0) << errors;
    EXPECT_NE(errors.find("has 102400 faces"), std::string::npos) << errors;
    EXPECT_NE(errors.find("host map: mapping"), std::string::npos) << errors;
    EXPECT_NE(errors.find("host map: writing"), std::string::npos) << errors;
}

}  // namespace
