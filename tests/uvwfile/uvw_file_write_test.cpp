/*
 * Checks the bytes WriteUVWFile produces from tables in memory. The smallest files are compared
 * with bytes spelled out by hand, which pins the layout and byte order independently of
 * ByteBuilder; larger ones are compared with what ByteBuilder composes from the same values. The
 * last test gives the writer a stream that refuses bytes and expects failure to be reported.
 */
#include <gtest/gtest.h>

#include "tests/uvwfile/uvw_file_fixture.h"

namespace uvwtest {
namespace {

TEST(UVWFileWrite, EmptyTablesGiveSixteenBytes) {
    FileTables tables;
    // The marker -1, the version 4 and two zero counts, four bytes each.
    const Bytes expected = {0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(WrittenBytes(tables), expected);
}

TEST(UVWFileWrite, ThreeVerticesAndATriangleGiveTheirExactBytes) {
    FileTables tables;
    tables.AddVertex(0.0f, 0.0f, 0.0f);
    tables.AddVertex(1.0f, 0.5f, 0.0f);
    tables.AddVertex(0.25f, 1.0f, 2.0f);
    tables.AddFace({0, 1, 2}, 0, 7);

    // clang-format off
    const Bytes expected = {
        0xFF, 0xFF, 0xFF, 0xFF,  0x04, 0x00, 0x00, 0x00,  0x03, 0x00, 0x00, 0x00,
        // vertex records: u, v, w, spareFloat, spareInt
        0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x80, 0x3F,  0x00, 0x00, 0x00, 0x3F,  0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x80, 0x3E,  0x00, 0x00, 0x80, 0x3F,  0x00, 0x00, 0x00, 0x40,
        0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00,
        // face record: degree, corners, faceIndex, matID, spareInt, spare indices
        0x03, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0x02, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00,  0x07, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
    };
    // clang-format on
    ASSERT_EQ(expected.size(), 116u);
    // The size is 12 + 3 * 20 + 4 + 40 = 116. Floats stand low byte first, so 1.0f, 0x3F800000,
    // appears as 00 00 80 3F.
    EXPECT_EQ(WrittenBytes(tables), expected);
}

// The record size is given as a plain number, so the length is checked without relying on
// ByteBuilder.
struct FaceRecordCase {
    std::vector<int> corners;
    size_t recordSize;
};

class UVWFileFaceRecord : public testing::TestWithParam<FaceRecordCase> {};

// Every field is written as the record holds it, spares included.
TEST_P(UVWFileFaceRecord, TakesSixteenPlusEightBytesPerCorner) {
    const FaceRecordCase& c = GetParam();
    FileTables tables;
    // The expected bytes below must compute these floats by the same expressions, since a
    // difference in the last bit would fail the comparison.
    for (int i = 0; i < 5; ++i) tables.AddVertex(0.1f * i, 0.2f * i, 0.3f * i, 9.5f, -4);
    std::vector<int> spares(c.corners.size(), 0);
    // Spares counting up from 100 differ from each other and from the corners, so swapped or
    // shifted arrays show.
    for (size_t i = 0; i < spares.size(); ++i) spares[i] = 100 + static_cast<int>(i);
    tables.AddFace(c.corners, 3, 65537, 11, spares);

    ByteBuilder expected;
    expected.Header().Int(5);
    for (int i = 0; i < 5; ++i) expected.Vertex(0.1f * i, 0.2f * i, 0.3f * i, 9.5f, -4);
    expected.Int(1).Face(c.corners, 3, 65537, 11, spares);

    const Bytes written = WrittenBytes(tables);
    // The first 16 bytes are marker, version and both counts; a triangle gives 16 + 100 + 40 =
    // 156.
    EXPECT_EQ(written.size(), 16 + 20 * 5 + c.recordSize);
    EXPECT_EQ(written, expected.bytes());
}

INSTANTIATE_TEST_SUITE_P(Degrees, UVWFileFaceRecord,
                         testing::Values(FaceRecordCase{{}, 16}, FaceRecordCase{{0, 1, 2}, 40},
                                         FaceRecordCase{{0, 1, 2, 3}, 48},
                                         FaceRecordCase{{4, 3, 2, 1, 0}, 56}));

TEST(UVWFileWrite, FaceRecordsFollowInTableOrder) {
    FileTables tables;
    for (int i = 0; i < 4; ++i) tables.AddVertex(0.0f, 0.0f, 0.0f);
    // A quad between two triangles exposes a writer that groups faces by degree.
    tables.AddFace({0, 1, 2}, 0, 1);
    tables.AddFace({0, 1, 2, 3}, 1, 2);
    tables.AddFace({3, 2, 1}, 2, 3);

    ByteBuilder expected;
    expected.Header().Int(4);
    for (int i = 0; i < 4; ++i) expected.Vertex(0.0f, 0.0f, 0.0f);
    expected.Int(3).Face({0, 1, 2}, 0, 1).Face({0, 1, 2, 3}, 1, 2).Face({3, 2, 1}, 2, 3);
    EXPECT_EQ(WrittenBytes(tables), expected.bytes());
}

TEST(UVWFileWrite, ReportsAStreamThatTakesNothing) {
    FileTables tables;
    tables.AddVertex(0.5f, 0.5f, 0.0f);
    // WrittenBytes cannot serve here because it expects the write to succeed.
    Stream stream = ReadOnlyStream();
    ASSERT_TRUE(stream);
    EXPECT_FALSE(WriteUVWFile(stream.get(), tables.verts, tables.faces));
}

}  // namespace
}  // namespace uvwtest
