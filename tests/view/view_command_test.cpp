#include "host/app/view_command.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"
#include "view_support.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

const std::string kExamples = EXAMPLES_DIR;

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class ViewCommand : public SceneTest {
protected:
    int Run(const ViewOptions& o) {
        testing::internal::CaptureStderr();
        const int status = RunViewCommand(o);
        errors = testing::internal::GetCapturedStderr();
        return status;
    }
    ViewOptions Cylinder() {
        ViewOptions o;
        o.model = kExamples + "/cylinder.obj";
        o.unwrapped = kExamples + "/cylinder_unwrapped.obj";
        o.framePos = Point3(0.5f, 0.5f, 0);
        o.png = scratch.File("view.png");
        return o;
    }

    ScratchFolder scratch{"view-command"};
    std::string errors;
};

// How many pixels of the picture are in a dark checker square (low green, some red or blue)
// and how many in a light one (grey, as bright as lighting leaves it, and no bluer than green:
// the background and the grid are).
void CountChecker(const unsigned char* rgb, int n, int& dark, int& light) {
    dark = light = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        if (g < 70 && (r > 90 || b > 90)) ++dark;
        if (std::abs(r - g) <= 3 && g >= 100 && b <= g) ++light;
    }
}

struct DrawnViewCase {
    const char* name;
};

const DrawnViewCase kDrawnViews[] = {{"persp"}, {"top"}, {"front"}, {"left"}};

class ViewCommandIn : public ViewCommand, public testing::WithParamInterface<DrawnViewCase> {};

TEST_P(ViewCommandIn, DrawsTheMappedModelWithItsFrame) {
    ViewOptions o = Cylinder();
    o.view = GetParam().name;
    ASSERT_EQ(Run(o), 0) << errors;
    int w = 0, h = 0, channels = 0;
    unsigned char* rgb = stbi_load(o.png.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    int dark, light;
    CountChecker(rgb, w * h, dark, light);
    // The checker covers a good part of the picture, both kinds of square.
    EXPECT_GT(dark, w * h / 30);
    EXPECT_GT(light, w * h / 30);
    stbi_image_free(rgb);
}

INSTANTIATE_TEST_SUITE_P(Views, ViewCommandIn, testing::ValuesIn(kDrawnViews), ByCaseName());

TEST_F(ViewCommand, TheModelsOwnCoordinatesAreNotWhatIsDrawn) {
    // With a copy of other faces the modifier writes nothing, and the file's own texture
    // coordinates must not pass for a mapping.
    ViewOptions o = Cylinder();
    const std::string copy = scratch.File("square.obj");
    std::ofstream(copy) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n";
    o.unwrapped = copy;
    EXPECT_EQ(Run(o), 1);
    EXPECT_NE(errors.find("host view: channel 1 of " + o.model + " not written from " + copy +
                          ": the model has 2496 faces but the unwrapped copy has 1"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(DoesFileExist(o.png.c_str()));
}

TEST_F(ViewCommand, FromTheModelsTextureCoordinates) {
    ViewOptions o = Cylinder();
    o.unwrapped.clear();
    o.fromUV = true;
    o.width = 2;
    o.length = 2;
    o.framePos = Point3(0, 0, -1);
    o.view = "top";
    ASSERT_EQ(Run(o), 0) << errors;
    EXPECT_TRUE(DoesFileExist(o.png.c_str()));
}

// What a case does to the options of a view that would otherwise be drawn, and what the job
// says and returns: a model it cannot read, or options it cannot use, refused as `host map`
// refuses them.
struct Refusal {
    const char* name;
    std::function<void(ViewOptions&, const ScratchFolder&)> change;
    const char* message;
    int status;
};

class ViewRefusal : public ViewCommand, public testing::WithParamInterface<Refusal> {};

TEST_P(ViewRefusal, IsNamedAndNoPictureWritten) {
    ViewOptions o = Cylinder();
    GetParam().change(o, scratch);
    EXPECT_EQ(Run(o), GetParam().status) << errors;
    EXPECT_EQ(errors.rfind("host view: ", 0), 0u) << errors;
    EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
    EXPECT_FALSE(DoesFileExist(o.png.c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Options, ViewRefusal,
    testing::Values(
        Refusal{"missing_model",
                [](ViewOptions& o, const ScratchFolder& f) { o.model = f.File("missing.obj"); },
                "--model ", 2},
        Refusal{"broken_model",
                [](ViewOptions& o, const ScratchFolder& f) {
                    o.model = f.File("broken.obj");
                    std::ofstream(o.model) << "v 0 0 0\nf 1 2 9\n";
                },
                "--model ", 1},
        Refusal{"model_without_faces",
                [](ViewOptions& o, const ScratchFolder& f) {
                    o.model = f.File("points.obj");
                    std::ofstream(o.model) << "v 0 0 0\nv 1 0 0\n";
                },
                "has no faces, so there is nothing to map", 1},
        Refusal{"missing_copy",
                [](ViewOptions& o, const ScratchFolder& f) { o.unwrapped = f.File("none.obj"); },
                "--unwrapped ", 2},
        Refusal{"no_copy", [](ViewOptions& o, const ScratchFolder&) { o.unwrapped.clear(); },
                "give one of --unwrapped, --from-uv or --uvw", 2},
        Refusal{"size_above_range", [](ViewOptions& o, const ScratchFolder&) { o.width = 65536; },
                "--size: 65536 is not a size the frame takes (0 to 65535)", 2},
        Refusal{"size_nan", [](ViewOptions& o, const ScratchFolder&) { o.height = std::nanf(""); },
                "--size: nan is not a number", 2},
        Refusal{"frame_pos_infinite",
                [](ViewOptions& o, const ScratchFolder&) { o.framePos.x = INFINITY; },
                "--frame-pos: inf is not a number", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewCommand, AnOldPictureIsReplacedWhole) {
    ViewOptions o = Cylinder();
    std::ofstream(o.png) << "old";
    ASSERT_EQ(Run(o), 0) << errors;
    const std::string png = ReadAll(o.png);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // No temporary file is left beside it.
    EXPECT_EQ(scratch.Files(), std::vector<std::string>{"view.png"});
}

}  // namespace
