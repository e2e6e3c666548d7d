/*
 * Writes a case's vertices and faces with WriteUVWFile and compares the resulting bytes with a
 * file put together by hand. Each ListsCase feeds both sides: Fill turns it into UVWLists for the
 * writer, while Expected builds the same content through ByteBuilder, so the two share no writing
 * code in this test. The stream is rewound between writing and reading. A separate test hands the
 * writer a read-only stream and expects false.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/uvw_lists.h"
#include "tests/uvwfile/uvw_file_fixture.h"

// A frame's lists written as a UVW file with no tables between: the bytes of the file that
// numbers every face and zeroes every spare field.

namespace uvwtest {
namespace {

struct ListFace {
    std::vector<int> corners;
    int matID;
};

struct ListsCase {
    const char* name;
    std::vector<Point3> uvws;
    std::vector<ListFace> faces;
};

void PrintTo(const ListsCase& c, std::ostream* os) {
    *os << c.name;
}

// A face with no corners asks for zero indices and still becomes a record, so it keeps its place
// in the numbering.
void Fill(UVWLists& lists, const ListsCase& c) {
    for (const Point3& p : c.uvws) lists.verts.Append(1, &p);
    for (const ListFace& f : c.faces) {
        const int n = static_cast<int>(f.corners.size());
        const UVWFace record{n, f.matID, AllocUVWIndices(n)};
        for (int k = 0; k < n; ++k) record.indices[k] = f.corners[k];
        lists.faces.Append(1, &record);
    }
}

// The order is fixed: header, vertex count, vertices, face count, faces. A face's number is its
// position in the list, so the four faces of the mixed case are numbered 0 to 3.
Bytes Expected(const ListsCase& c) {
    ByteBuilder b;
    b.Header().Int(static_cast<int32_t>(c.uvws.size()));
    for (const Point3& p : c.uvws) b.Vertex(p.x, p.y, p.z);
    b.Int(static_cast<int32_t>(c.faces.size()));
    for (size_t j = 0; j < c.faces.size(); ++j)
        b.Face(c.faces[j].corners, static_cast<int32_t>(j), c.faces[j].matID);
    return b.bytes();
}

class UVWListsWrite : public testing::TestWithParam<ListsCase> {};

TEST_P(UVWListsWrite, GiveTheFileOfTheirNumberedFacesWithSpareFieldsZero) {
    const ListsCase& c = GetParam();
    UVWLists lists;
    Fill(lists, c);
    Stream stream = TemporaryStream();
    ASSERT_TRUE(stream);
    EXPECT_TRUE(WriteUVWFile(stream.get(), lists.verts, lists.faces));
    // Writing leaves the position at the end, where RestOf would find nothing to read.
    std::rewind(stream.get());
    EXPECT_EQ(RestOf(stream.get()), Expected(c));
}

// The material IDs 65535 and 65536 lie on either side of the 16-bit limit: cut to 16 bits, 65536
// would come back as 0.
INSTANTIATE_TEST_SUITE_P(
    Lists, UVWListsWrite,
    testing::Values(
        ListsCase{"Empty", {}, {}},
        ListsCase{"VerticesWithoutFaces", {Point3(0.5f, 0.25f, -1.0f), Point3(1, 1, 1)}, {}},
        ListsCase{"OneTriangle",
                  {Point3(0, 0, 0), Point3(1, 0.5f, 0), Point3(0.25f, 1, 2)},
                  {{{0, 1, 2}, 7}}},
        ListsCase{
            "MixedDegreesAndAFaceWithoutCorners",
            {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(2, 2, 0)},
            {{{0, 1, 2}, 0}, {{0, 1, 2, 3}, 65535}, {{}, 3}, {{4, 3, 2, 1, 0}, 65536}}},
        // Its spare zeros alone fill the writer's buffer more than once.
        ListsCase{"AFaceLargerThanTheWritersBuffer",
                  {Point3(0, 0, 0)},
                  {{std::vector<int>(70000, 0), 2}, {{0, 0, 0}, 1}}}),
    [](const testing::TestParamInfo<ListsCase>& info) { return std::string(info.param.name); });

TEST(UVWListsWriteRefused, ReportsAStreamThatTakesNothing) {
    UVWLists lists;
    Fill(lists,
         ListsCase{"", {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)}, {{{0, 1, 2}, 4}}});
    Stream stream = ReadOnlyStream();
    ASSERT_TRUE(stream);
    EXPECT_FALSE(WriteUVWFile(stream.get(), lists.verts, lists.faces));
}

}  // namespace
}  // namespace uvwtest
