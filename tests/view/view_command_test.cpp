#include "host/app/view_command.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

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

TEST_F(ViewCommand, DrawsTheMappedModelWithItsFrame) {
    for (const char* view : {"persp", "top", "front", "left"}) {
        ViewOptions o = Cylinder();
        o.view = view;
        ASSERT_EQ(Run(o), 0) << view << ": " << errors;
        int w = 0, h = 0, channels = 0;
        unsigned char* rgb = stbi_load(o.png.c_str(), &w, &h, &channels, 3);
        ASSERT_NE(rgb, nullptr) << view;
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);
        int dark, light;
        CountChecker(rgb, w * h, dark, light);
        // The checker covers a good part of the picture, both kinds of square.
        EXPECT_GT(dark, w * h / 30) << view;
        EXPECT_GT(light, w * h / 30) << view;
        stbi_image_free(rgb);
        ResetScene();
    }
}

TEST_F(ViewCommand, TheModelsOwnCoordinatesAreNotWhatIsDrawn) {
    // With a copy of other faces the modifier writes nothing, and the file's own texture
    // coordinates must not pass for a mapping.
    ViewOptions o = Cylinder();
    const std::string copy = scratch.File("square.obj");
    std::ofstream(copy) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n";
    o.unwrapped = copy;
    EXPECT_EQ(Run(o), 1);
    EXPECT_NE(errors.find("host view: the modifier wrote no texture coordinates: the model has "
                          "2496 faces and the unwrapped copy 1"),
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

TEST_F(ViewCommand, AnUnreadableModelIsNamedAndNothingWritten) {
    ViewOptions o = Cylinder();
    o.model = scratch.File("missing.obj");
    EXPECT_EQ(Run(o), 1);
    EXPECT_NE(errors.find("missing.obj"), std::string::npos) << errors;
    EXPECT_FALSE(DoesFileExist(o.png.c_str()));
}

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
