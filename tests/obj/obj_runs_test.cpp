// Files of many megabytes are read in runs of lines parsed side by side: what one run leaves open
// (the vertices before it, the material and smoothing group in force, a line it cuts) is the
// next one's, and the whole reads as if parsed in one go.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/app/obj_import.h"
#include "host/app/obj_reader.h"
#include "obj_files.h"
#include "tests/support/case_name.h"
#include "tests/support/scene_fixture.h"

namespace {

class ObjRuns : public SceneTest {};

// A file written a line at a time beside what reading it must give.
struct Expected {
    std::string text;
    long lines = 0;
    std::vector<Point3> positions, texcoords;
    std::vector<std::vector<int>> faces, texFaces;
    std::vector<int> materials;
    std::vector<DWORD> smoothing;
    std::map<std::string, int> materialIds;
    int material = -1;  // id in force, once a face has used the name
    std::string materialName;
    DWORD group = 0;

    void Line(const std::string& line) {
        text += line;
        text += '\n';
        ++lines;
    }
    // x in steps of a quarter, which six decimals give exactly.
    void Vertex(float x) {
        positions.push_back(Point3(x, -x, 0.5f));
        texcoords.push_back(Point3(x * 0.5f, 1, 0));
        Line("v " + std::to_string(x) + " " + std::to_string(-x) + " 0.5");
        Line("vt " + std::to_string(x * 0.5f) + " 1");
    }
    void UseMaterial(const std::string& name) {
        Line("usemtl " + name);
        materialName = name;
        material = -1;
    }
    void Smooth(int g) {
        Line("s " + std::to_string(g));
        group = g ? DWORD(1) << ((g - 1) % 32) : 0;
    }
    // A face of the given 0-based corners, written counting back when relative.
    void Face(const std::vector<int>& corners, bool relative) {
        std::string line = "f";
        for (int c : corners) {
            const std::string index = std::to_string(relative ? c - int(positions.size()) : c + 1);
            line += " " + index + "/" + index;
        }
        Line(line);
        faces.push_back(corners);
        texFaces.push_back(corners);
        if (material < 0)
            material = materialIds.emplace(materialName, int(materialIds.size())).first->second;
        materials.push_back(material);
        smoothing.push_back(group);
    }
};

// About 22 MB: quads counting back over the vertices just given, triangles counting from the
// first, material and smoothing changes at odd places, a first face that names a vertex given
// only at the very end, and a polygon on a line of 10 MB, longer than two runs.
const Expected& ManyRuns() {
    static const Expected file = [] {
        Expected e;
        e.Line("# many runs");
        e.Vertex(0);
        e.Vertex(1);
        e.Face({0, 1, 2 * 25000 * 4 + 4}, false);
        for (int round = 0; round < 2; ++round) {
            for (int b = 0; b < 25000; ++b) {
                if (b % 37 == 5) e.UseMaterial("m" + std::to_string(b % 5));
                if (b % 53 == 7) e.Smooth(b % 33);
                const int first = int(e.positions.size());
                for (int i = 0; i < 4; ++i) e.Vertex(float(first + i) * 0.25f);
                e.Face({first, first + 1, first + 2, first + 3}, true);
                e.Face({first + 3, first + 1, b}, false);
            }
            if (round == 0) {
                std::vector<int> polygon;
                for (int i = 0; polygon.size() < 700000; ++i) polygon.push_back(i % 200000);
                e.UseMaterial("long");
                e.Face(polygon, false);
            }
        }
        e.Vertex(5);
        e.Vertex(6);
        e.Vertex(7);
        return e;
    }();
    return file;
}

void ExpectMeshIs(MNMesh& mm, const Expected& e) {
    ASSERT_EQ(size_t(mm.numv), e.positions.size());
    for (int i = 0; i < mm.numv; ++i) ASSERT_EQ(mm.P(i), e.positions[i]) << "vertex " << i;
    ASSERT_EQ(size_t(mm.numf), e.faces.size());
    MNMap* map = mm.M(1);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(size_t(map->numv), e.texcoords.size());
    for (int i = 0; i < map->numv; ++i) ASSERT_EQ(map->V(i), e.texcoords[i]) << "texcoord " << i;
    for (int j = 0; j < mm.numf; ++j) {
        const MNFace& face = *mm.F(j);
        ASSERT_EQ(std::vector<int>(face.vtx, face.vtx + face.deg), e.faces[j]) << "face " << j;
        ASSERT_EQ(std::vector<int>(map->F(j)->tv, map->F(j)->tv + map->F(j)->deg), e.texFaces[j])
            << "face " << j;
        ASSERT_EQ(int(face.material), e.materials[j]) << "face " << j;
        ASSERT_EQ(face.smGroup, e.smoothing[j]) << "face " << j;
    }
}

struct ThreadsCase {
    const char* name;
    int threads;  // 0: the machine's
};

const ThreadsCase kThreads[] = {
    {"one thread", 1}, {"three threads", 3}, {"the machine's threads", 0}};

class ObjRunsOnThreads : public ObjRuns, public testing::WithParamInterface<ThreadsCase> {};

TEST_P(ObjRunsOnThreads, AFileOfManyRunsReadsAsOne) {
    const Expected& e = ManyRuns();
    ASSERT_GT(e.text.size(), size_t(20) << 20);
    const std::string path = WriteObj("many_runs", e.text);
    ObjImportOptions options;
    options.threads = GetParam().threads;
    const ObjImportResult r = ImportObj(path, options);
    ASSERT_NE(r.node, nullptr) << r.error;
    EXPECT_EQ(size_t(r.faces), e.faces.size());
    ExpectMeshIs(static_cast<PolyObject*>(r.node->GetObjectRef())->mm, e);
}

INSTANTIATE_TEST_SUITE_P(Threads, ObjRunsOnThreads, testing::ValuesIn(kThreads), ByCaseName());

TEST_F(ObjRuns, AnErrorIsToldAtItsLineInTheWholeFile) {
    const Expected& e = ManyRuns();
    // The lines below are told by number: the file is the one ManyRuns has always made.
    ASSERT_EQ(e.lines, 502310);
    ASSERT_EQ(e.positions.size(), 200005u);
    ASSERT_EQ(e.faces.size(), 100002u);
    std::string error;
    ObjData data;

    const std::string atTheEnd = WriteObj("error_at_end", e.text + "v 1 2 nan\n");
    EXPECT_FALSE(ReadObjFile(atTheEnd, data, error));
    EXPECT_EQ(error, atTheEnd + ": line 502311: \"nan\" is not finite");

    // Of two errors in different runs, the first is told.
    std::string twice = e.text;
    const size_t middle = twice.find("\nv ", twice.size() / 3) + 1;
    twice.insert(middle, "v 1 2\n");
    twice += "f 1 2\n";
    const std::string path = WriteObj("two_errors", twice);
    for (int threads : {1, 0}) {
        ObjReadOptions options;
        options.threads = threads;
        EXPECT_FALSE(ReadObjFile(path, data, error, options));
        EXPECT_EQ(error, path + ": line 251157: a vertex needs 3 numbers");
    }

    // Counting back past the first vertex is only known once the runs before are counted.
    const std::string back = WriteObj("back_too_far", e.text + "f -1/1 -2/1 -999999999/1\n");
    EXPECT_FALSE(ReadObjFile(back, data, error));
    EXPECT_EQ(error, back + ": line 502311: a face counts back past the first vertex");

    // A run whose first face lacks the texture coordinates that the runs before have.
    std::string padding;
    for (int i = 0; i < 500000; ++i) padding += "# padding\n";
    const std::string mixed = WriteObj("mixed_runs", e.text + padding + "f 1 2 3\n");
    EXPECT_FALSE(ReadObjFile(mixed, data, error));
    EXPECT_EQ(error, mixed +
                         ": line 1002311: some face corners have texture coordinates and "
                         "others do not");

    // A face that names a vertex past the end is told by its number and line.
    const std::string past = WriteObj("past_the_end", e.text + "f 1/1 2/1 200006/1\n");
    EXPECT_FALSE(ReadObjFile(past, data, error));
    EXPECT_EQ(error, past + ": line 502311: face 100003 refers to a vertex that does not exist");
}

}  // namespace
