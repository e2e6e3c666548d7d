/*
 * Runs whole mapping jobs in the test process and judges them by exit status, captured messages
 * and the files they leave. A job starts from Options, gets a source of mapping and other changes,
 * and goes through Run, which fills output and errors; after a success the corners of the written
 * OBJ file are often read back and compared with a reference. Status 0 is a finished job, 1 one
 * that failed on its inputs or outputs, and 2 one refused for its options before writing.
 */
#include "host/app/map_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

#include "app_support.h"
#include "host/app/path_checks.h"
#include "tests/support/case_name.h"

namespace {

const std::string kExamples = EXAMPLES_DIR;

class MapCommand : public SceneTest {
protected:
    // Names a model and an output but no source of mapping: a test must add exactly one of
    // unwrapped, fromUV or uvw, or the job is refused with status 2.
    MapOptions Options() {
        MapOptions o;
        o.model = kExamples + "/cylinder.obj";
        o.out = folder.File("mapped.obj");
        return o;
    }
    int Run(const MapOptions& o) {
        // Both strings are assigned anew, so after several runs they hold the text of the last one
        // only.
        return RunCapturing([&] { return RunMapCommand(o); }, output, errors);
    }
    ScratchFolder folder{"map"};
    std::string output, errors;
};

void ExpectSameCorners(const std::vector<Point3>& got, const std::vector<Point3>& want,
                       float tolerance) {
    // A fatal check leaves only this helper, not the calling test. Unequal sizes stop it here
    // because the loop indexes both lists by the size of the first.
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
        // A frame moved off the origin, with unequal sides, must not show in the result: the
        // corners have to match the model's own for both widths.
        o.framePos = Point3(4, -2, 1);
        ASSERT_EQ(Run(o), 0) << errors;
        ExpectSameCorners(CornerUVWs(o.out), CornerUVWs(o.model), 1e-5f);
        ResetScene();
    }
}

TEST_F(MapCommand, AnUnwrappedCopyInTheUnitSquareMapsToItsOwnLayout) {
    MapOptions o = Options();
    o.unwrapped = kExamples + "/cylinder_unwrapped.obj";
    // Puts the frame at the middle of the square from 0 to 1 in which the layout lies; its size
    // stays at the default.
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
    // CornerUVWs reads map channel 1 of the re-imported file, so coordinates made in the vertex
    // colour channel must still reach the OBJ file as texture coordinates.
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
    // The saving job was given none of these sizes, yet the result must equal save.out, so what
    // the UVW file holds has to win over them.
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

// Five vertices and no vt lines: a quad and a triangle that share the edge between vertices 2 and
// 3, with 7 corners in all.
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

// The first copy has fewer faces, which is reported without the modifier's message. The second has
// two faces and 3 + 4 = 7 corners, the same totals as the model's 4 + 3, so only a comparison face
// by face finds the difference.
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
            // OBJ indices start at 1 and a row holds n + 1 = 321 vertices, so the vertex one row
            // up from a is a + 321. For x = 0 and y = 0 the face is 1 2 323 322.
            const int a = y * (n + 1) + x + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                   std::to_string(a + n + 2) + " " + std::to_string(a + n + 1) + "\n";
        }
    MapOptions o = Options();
    o.model = folder.File("grid.obj");
    WriteText(o.model, obj);
    // The grid serves as its own unwrapped copy, so face and corner counts agree.
    o.unwrapped = o.model;
    o.width = o.length = static_cast<float>(n);
    ASSERT_EQ(Run(o), 0) << errors;
    EXPECT_NE(errors.find("has 102400 faces"), std::string::npos) << errors;
    EXPECT_NE(errors.find("host map: mapping"), std::string::npos) << errors;
    EXPECT_NE(errors.find("writing " + o.out), std::string::npos) << errors;
}

// What a case does to the options of a job that would otherwise succeed.
struct Usage {
    const char* name;
    // Called once both inputs are in the scratch folder, which is passed so that a case can build
    // paths in it.
    std::function<void(MapOptions&, const ScratchFolder&)> change;
    const char* message;  // a part of what the job says
};

class MapUsage : public MapCommand, public testing::WithParamInterface<Usage> {};

// The inputs are copies in the scratch folder, because some cases aim an output at one of them and
// a job that went ahead would overwrite it.
TEST_P(MapUsage, IsRefusedBeforeAnythingIsReadOrWritten) {
    MapOptions o = Options();
    o.model = folder.File("model.obj");
    WriteText(o.model, ReadBytes(kExamples + "/cylinder.obj"));
    o.unwrapped = folder.File("unwrapped.obj");
    WriteText(o.unwrapped, ReadBytes(kExamples + "/cylinder_unwrapped.obj"));
    const std::string model = ReadBytes(o.model), unwrapped = ReadBytes(o.unwrapped);
    GetParam().change(o, folder);
    const std::vector<std::string> before = folder.Files();

    EXPECT_EQ(Run(o), 2) << errors;
    EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
    EXPECT_EQ(folder.Files(), before) << "nothing is written";
    EXPECT_TRUE(ReadBytes(folder.File("model.obj")) == model) << "the model is kept";
    EXPECT_TRUE(ReadBytes(folder.File("unwrapped.obj")) == unwrapped) << "the copy is kept";
}

// Gives a .uvw path in the folder whose full form is exactly `length` characters. With a start of
// 60 characters, backslash included, and a length of 256, the name is 192 letters and the
// extension 4. The length must be at least start.size() + 4, or the unsigned subtraction wraps.
std::string OfFullLength(const ScratchFolder& folder, size_t length) {
    const std::string start = FullPath(folder.path) + "\\";
    return start + std::string(length - start.size() - 4, 'n') + ".uvw";
}

// Each case changes a job that already has an unwrapped copy, which is why setting fromUV makes
// two sources. Names are judged as Windows takes them: MODEL.obj is model.obj in another case, so
// comparing the strings alone would miss it, and con is still a device name once .uvw is added.
INSTANTIATE_TEST_SUITE_P(
    Options, MapUsage,
    testing::Values(
        Usage{"missing_model",
              [](MapOptions& o, const ScratchFolder& f) { o.model = f.File("none.obj"); },
              "none.obj: no such file"},
        Usage{"model_folder", [](MapOptions& o, const ScratchFolder& f) { o.model = f.path; },
              "is a folder, not a file"},
        Usage{"no_copy", [](MapOptions& o, const ScratchFolder&) { o.unwrapped.clear(); },
              "give one of --unwrapped, --from-uv or --uvw"},
        Usage{"two_copies", [](MapOptions& o, const ScratchFolder&) { o.fromUV = true; },
              "give one of --unwrapped, --from-uv or --uvw"},
        Usage{"missing_uvw",
              [](MapOptions& o, const ScratchFolder& f) {
                  // Leaves uvw as the only source, so that the refusal is about the file and not
                  // about two sources.
                  o.unwrapped.clear();
                  o.uvw = f.File("none.uvw");
              },
              "none.uvw: no such file"},
        Usage{"uvw_wildcard",
              [](MapOptions& o, const ScratchFolder& f) {
                  o.unwrapped.clear();
                  o.uvw = f.File("*.uvw");
              },
              "holds a wildcard"},
        Usage{"save_uvw_of_256",
              [](MapOptions& o, const ScratchFolder& f) { o.saveUVW = OfFullLength(f, 256); },
              "too long"},
        Usage{"save_uvw_of_258_without_extension",
              [](MapOptions& o, const ScratchFolder& f) {
                  o.saveUVW = OfFullLength(f, 258);
                  // Drops the .uvw and leaves 254 characters. The length has to be judged with the
                  // extension the job adds, which makes it 258 again.
                  o.saveUVW.resize(o.saveUVW.size() - 4);
              },
              "too long"},
        Usage{"save_uvw_of_250_in_a_long_folder",
              [](MapOptions& o, const ScratchFolder& f) {
                  o.saveUVW = OfFullLength(f, 250);
                  // Puts a backslash at index 244, so the name becomes n.uvw inside a folder path
                  // of 244 characters. The whole stays 250 long, and the complaint is about the
                  // folder.
                  o.saveUVW.replace(o.saveUVW.size() - 6, 1, "\\");
              },
              "is in a folder too long for the Save dialog"},
        Usage{"save_uvw_device", [](MapOptions& o, const ScratchFolder&) { o.saveUVW = "con"; },
              "--save-uvw con.uvw: is a Windows device name"},
        Usage{"save_uvw_folder",
              [](MapOptions& o, const ScratchFolder& f) { o.saveUVW = f.path + "\\"; },
              "names a folder, not a file"},
        Usage{"out_is_model",
              [](MapOptions& o, const ScratchFolder& f) { o.out = f.File("MODEL.obj"); },
              "is the same file as --model"},
        Usage{"out_is_unwrapped",
              [](MapOptions& o, const ScratchFolder& f) { o.out = f.path + "/unwrapped.obj"; },
              "is the same file as --unwrapped"},
        Usage{"save_uvw_is_model", [](MapOptions& o, const ScratchFolder&) { o.saveUVW = o.model; },
              "is the same file as --model"},
        Usage{"save_uvw_is_out",
              [](MapOptions& o, const ScratchFolder& f) {
                  o.out = f.File("both.uvw");
                  // Becomes both.uvw once the extension is added, which is the file that out
                  // names.
                  o.saveUVW = f.File("both");
              },
              "is the same file as --out"},
        Usage{"size_nan", [](MapOptions& o, const ScratchFolder&) { o.width = std::nanf(""); },
              "--size: nan is not a number"},
        Usage{"size_infinite", [](MapOptions& o, const ScratchFolder&) { o.height = INFINITY; },
              "--size: inf is not a number"},
        Usage{"size_negative", [](MapOptions& o, const ScratchFolder&) { o.length = -1; },
              "--size: -1 is not a size the frame takes (0 to 65535)"},
        Usage{"size_above_range", [](MapOptions& o, const ScratchFolder&) { o.width = 65536; },
              "--size: 65536 is not a size the frame takes"},
        Usage{"frame_pos_nan",
              [](MapOptions& o, const ScratchFolder&) { o.framePos.y = std::nanf(""); },
              "--frame-pos: nan is not a number"},
        Usage{"channel_zero", [](MapOptions& o, const ScratchFolder&) { o.channel = 0; },
              "--channel: 0 is not a map channel"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapCommand, SizesAtTheEdgesOfTheRangeAreTaken) {
    MapOptions o = Options();
    o.fromUV = true;
    // Both ends belong to the range: 0 and 65535 are taken, where -1 and 65536 are refused in the
    // cases above.
    o.width = 0;
    o.length = 65535;
    ASSERT_EQ(Run(o), 0) << errors;
}

// Gives the same bytes in each run: 1, 74, 147 and so on. As 73 is odd, the 512 bytes hold each of
// the 256 values twice, zero and line ends among them.
std::string RandomBytes() {
    std::string random;
    for (int i = 0; i < 512; ++i) random += static_cast<char>((i * 73 + 1) % 256);
    return random;
}

struct FacelessFile {
    const char* name;
    std::string (*bytes)();
};

// The points.obj entry has vertices, points and a line but no face. The uvw.obj entry is built
// with its length of 16, since a string made from the literal alone would end at the first zero
// byte; its first four bytes are those a saved UVW file begins with.
const FacelessFile kFacelessFiles[] = {
    {"empty.obj", [] { return std::string(); }},
    {"points.obj", [] { return std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\np 1 2 3\nl 1 2\n"); }},
    {"random.obj", RandomBytes},
    {"uvw.obj", [] { return std::string("\xFF\xFF\xFF\xFF\x04\0\0\0\0\0\0\0\0\0\0\0", 16); }},
};

// A faceless file, given as the model (true) or as the unwrapped copy (false).
class MapCommandFaceless : public MapCommand,
                           public testing::WithParamInterface<std::tuple<FacelessFile, bool>> {};

// Files that give no faces to map, or to map from.
TEST_P(MapCommandFaceless, InputsWithoutFacesAreRefusedByName) {
    const FacelessFile& f = std::get<0>(GetParam());
    const bool asModel = std::get<1>(GetParam());
    MapOptions o = Options();
    const std::string path = folder.File(f.name);
    WriteText(path, f.bytes());
    (asModel ? o.model : o.unwrapped) = path;
    // A faceless model is paired with a good copy, and a faceless copy with the good model from
    // Options, so just one input is at fault.
    if (asModel) o.unwrapped = kExamples + "/cylinder_unwrapped.obj";
    EXPECT_EQ(Run(o), 1) << f.name << ": " << errors;
    EXPECT_NE(errors.find(std::string(asModel ? "--model " : "--unwrapped ") + path),
              std::string::npos)
        << errors;
    EXPECT_FALSE(DoesFileExist(o.out.c_str())) << f.name;
}

INSTANTIATE_TEST_SUITE_P(Files, MapCommandFaceless,
                         testing::Combine(testing::ValuesIn(kFacelessFiles), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<FacelessFile, bool>>& info) {
                             return CaseName(std::string(std::get<0>(info.param).name) +
                                             (std::get<1>(info.param) ? " as the model"
                                                                      : " as the unwrapped copy"));
                         });

// The model's own texture coordinates are not taken for the modifier's channel.
TEST_F(MapCommand, AModelThatHasTextureCoordinatesIsNotTakenForMapped) {
    MapOptions o = Options();
    o.unwrapped = folder.File("one.obj");
    // One triangle stands against the model's 2496 faces. The example model already has
    // coordinates in channel 1, so finding that channel filled does not prove that the modifier
    // mapped it.
    WriteText(o.unwrapped, "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    EXPECT_EQ(Run(o), 1);
    EXPECT_NE(errors.find("channel 1 of " + o.model + " not written from " + o.unwrapped +
                          ": the model has 2496 faces but the unwrapped copy has 1"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(DoesFileExist(o.out.c_str()));
}

TEST_F(MapCommand, EachJobEndsByNamingTheFilesItWrote) {
    MapOptions o = Options();
    o.fromUV = true;
    o.saveUVW = folder.File("mapping");
    ASSERT_EQ(Run(o), 0) << errors;
    EXPECT_NE(output.find("host map: wrote " + o.out + " and " + o.saveUVW + ".uvw\n"),
              std::string::npos)
        << output;
    EXPECT_TRUE(DoesFileExist((o.saveUVW + ".uvw").c_str()));

    // Replacing both says no more than that.
    ASSERT_EQ(Run(o), 0) << errors;
    EXPECT_EQ(errors, "");
    EXPECT_NE(output.find(" and " + o.saveUVW + ".uvw\n"), std::string::npos) << output;

    // One name for both: the OBJ file as given, the UVW file with the dialog's extension.
    o.out = folder.File("twin");
    // The two names do not collide here: out is used as given, twin, while the saved file becomes
    // twin.uvw.
    o.saveUVW = folder.File("twin");
    ASSERT_EQ(Run(o), 0) << errors;
    EXPECT_NE(output.find("wrote " + o.out + " and " + o.out + ".uvw"), std::string::npos)
        << output;
    EXPECT_NE(ReadBytes(o.out).find("vt "), std::string::npos);
    EXPECT_EQ(ReadBytes(o.out + ".uvw").compare(0, 4, "\xFF\xFF\xFF\xFF"), 0);
}

// An OBJ file that cannot be put in place after the frame has saved the UVW file leaves no new
// file: the old ones stay.
TEST_F(MapCommand, AFailedOutputLeavesNoNewOutput) {
    MapOptions o = Options();
    o.fromUV = true;
    WriteText(o.out, "the old file\n");
    o.saveUVW = folder.File("kept.uvw");
    WriteText(o.saveUVW, "the old mapping");
    const std::vector<std::string> before = folder.Files();
    {
        // The block ends the hold before the files are read: while the handle is open without
        // sharing, ReadBytes could not open the file and would return an empty string.
        HeldOpen held(o.out);
        ASSERT_TRUE(held.Held());
        EXPECT_EQ(Run(o), 1);
    }
    EXPECT_NE(errors.find("--out " + o.out + ": cannot be replaced"), std::string::npos) << errors;
    EXPECT_NE(errors.find(o.saveUVW + " not saved either"), std::string::npos) << errors;
    EXPECT_EQ(output.find("wrote"), std::string::npos) << output;
    EXPECT_EQ(ReadBytes(o.out), "the old file\n");
    // The OBJ file is put in place before the UVW file, so a failure there must leave the old
    // mapping untouched.
    EXPECT_EQ(ReadBytes(o.saveUVW), "the old mapping");
    EXPECT_EQ(folder.Files(), before) << "no temporary file is left";
}

// When the last move fails, the job says exactly which file it wrote.
TEST_F(MapCommand, AnOutputThatCannotBePutInPlaceIsToldApartFromTheOneWritten) {
    MapOptions o = Options();
    o.fromUV = true;
    o.saveUVW = folder.File("held.uvw");
    WriteText(o.saveUVW, "the old mapping");
    {
        HeldOpen held(o.saveUVW);
        ASSERT_TRUE(held.Held());
        // The job fails with 1 although the OBJ file is already in place: that move came first and
        // is not undone.
        EXPECT_EQ(Run(o), 1);
    }
    EXPECT_NE(output.find("host map: wrote " + o.out + "\n"), std::string::npos) << output;
    EXPECT_NE(errors.find("--save-uvw " + o.saveUVW + ": cannot be put in place"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find(".tmp"), std::string::npos) << "temporary names stay unsaid: " << errors;
    EXPECT_EQ(ReadBytes(o.saveUVW), "the old mapping");
    EXPECT_NE(ReadBytes(o.out).find("vt "), std::string::npos);
    EXPECT_EQ(folder.Files().size(), 2u) << "no temporary file is left";
}

struct PathNameCase {
    const char* name;
    const char* file;
};

const PathNameCase kPathNames[] = {
    {"spaces", "a model with spaces"},
    {"letters outside ascii", "mod\xC3\xA8le \xC5\xBC\xC3\xB3\xC5\x82w"},
};

class MapCommandPathName : public MapCommand, public testing::WithParamInterface<PathNameCase> {};

// Paths with spaces and with letters outside ASCII, as the user's system gives them.
TEST_P(MapCommandPathName, Works) {
    // Narrow-string Windows calls read paths in the active code page, so under another one the
    // UTF-8 bytes of these names would stand for other letters.
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "the tests carry host.exe's manifest";
    const char* name = GetParam().file;
    MapOptions o = Options();
    o.model = folder.File((std::string(name) + ".obj").c_str());
    WriteText(o.model, ReadBytes(kExamples + "/cylinder.obj"));
    o.fromUV = true;
    o.out = folder.File((std::string(name) + " out.obj").c_str());
    o.saveUVW = folder.File(name);
    ASSERT_EQ(Run(o), 0) << name << ": " << errors;
    ExpectSameCorners(CornerUVWs(o.out), CornerUVWs(o.model), 1e-5f);
    EXPECT_TRUE(DoesFileExist((o.saveUVW + ".uvw").c_str())) << name;
}

INSTANTIATE_TEST_SUITE_P(Names, MapCommandPathName, testing::ValuesIn(kPathNames), ByCaseName());

}  // namespace
