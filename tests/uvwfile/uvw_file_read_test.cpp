/*
 * Checks what ReadUVWFile accepts: tables are filled, written to bytes by WrittenBytes, read back
 * into fresh tables and compared field for field, floats by their bits. Some inputs are built by
 * hand with ByteBuilder instead, for empty tables, other headers and bytes after the file. The
 * same content is then fed through a pipe, where the reader cannot seek to learn the size or step
 * back after reading too far. Tests that watch the host heap take its level before any table
 * exists and compare once the tables are gone or left empty.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include "tests/uvwfile/uvw_file_fixture.h"

namespace uvwtest {
namespace {

// Tables whose every field differs from its neighbours', spares included.
void FillVaried(FileTables& tables) {
    // The sign of -0.0f survives comparison by bits, where == would take it for 0.0f.
    tables.AddVertex(0.0f, 1.0f, -0.0f, 3.5f, 7);
    tables.AddVertex(0.125f, 0.875f, 1e-30f, -1.0f, -9);
    tables.AddVertex(1e30f, -2.5f, 0.333333f, 0.0f, 0);
    tables.AddVertex(0.5f, 0.5f, 4.0f, 2.0f, 65536);
    tables.AddVertex(-7.0f, 0.0625f, 100.0f, 0.5f, 1);
    // Corners stay below the five vertices, as the reader demands, but may repeat. Material 65536
    // would come back as 0 if it passed through 16 bits.
    tables.AddFace({0, 1, 2}, 0, 0);
    tables.AddFace({1, 2, 3, 4}, 1, 65535, 5, {9, 8, 7, 6});
    tables.AddFace({4, 3, 2, 1, 0}, 2, 65536, -3, {-1, -2, -3, -4, -5});
    tables.AddFace({}, 3, 12);
    tables.AddFace({2, 2, 2}, 4, -1, 0, {0, 1, 0});
}

TEST(UVWFileRead, GivesBackWhatWasWrittenFieldForField) {
    // Taken outside the inner block, because the tables give back their memory at its closing
    // brace.
    const HeapLevel before;
    {
        FileTables written;
        FillVaried(written);
        const Bytes file = WrittenBytes(written);

        FileTables read;
        UVWReadError error;
        ASSERT_TRUE(ReadBytes(file, read, &error)) << error.message;
        EXPECT_EQ(error.fault, UVWReadFault::None);
        ExpectSameTables(read, written);
        // Writing the read tables again also covers bytes that no table field holds: the marker,
        // the version and both counts.
        EXPECT_EQ(WrittenBytes(read), file);
    }
    ExpectHeapAt(before);
}

TEST(UVWFileRead, EmptyFileGivesEmptyTables) {
    FileTables read;
    ASSERT_TRUE(ReadBytes(ByteBuilder().Header().Int(0).Int(0).bytes(), read));
    ExpectEmpty(read);
}

TEST(UVWFileRead, FaceOfDegreeZeroHasTwoEmptyArrays) {
    FileTables read;
    ASSERT_TRUE(ReadBytes(ByteBuilder().Header().Int(0).Int(1).Face({}, 0, 3).bytes(), read));
    ASSERT_EQ(read.faces.Count(), 1);
    EXPECT_EQ(read.faces[0].degree, 0);
    EXPECT_EQ(read.faces[0].tvIndices, nullptr);
    EXPECT_EQ(read.faces[0].spareIndices, nullptr);
    EXPECT_EQ(read.faces[0].matID, 3);
}

struct HeaderCase {
    int32_t marker;
    int32_t version;
};

class UVWFileHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(UVWFileHeader, MarkerAndVersionAreNotChecked) {
    FileTables written;
    FillVaried(written);
    Bytes file = WrittenBytes(written);
    const Bytes header = ByteBuilder().Header(GetParam().marker, GetParam().version).bytes();
    // Overwrites just the first eight bytes, so the tables behind them stay valid.
    std::copy(header.begin(), header.end(), file.begin());

    FileTables read;
    UVWReadError error;
    ASSERT_TRUE(ReadBytes(file, read, &error)) << error.message;
    ExpectSameTables(read, written);
}

INSTANTIATE_TEST_SUITE_P(Values, UVWFileHeader,
                         testing::Values(HeaderCase{-1, 4}, HeaderCase{0, 0}, HeaderCase{-1, 3},
                                         HeaderCase{0x12345678, 4}, HeaderCase{-1, -1}));

TEST(UVWFileRead, IgnoresTrailingBytesAndLeavesThemUnread) {
    FileTables written;
    FillVaried(written);
    const Bytes file = WrittenBytes(written);
    const Bytes trailing = {0xDE, 0xAD, 0xBE, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    Stream stream = StreamOf(ByteBuilder().Raw(file).Raw(trailing).bytes());
    ASSERT_TRUE(stream);

    FileTables read;
    ASSERT_TRUE(ReadUVWFile(stream.get(), read.verts, read.faces));
    ExpectSameTables(read, written);
    // RestOf goes on from the stream's position, so a reader that takes bytes in chunks must still
    // leave the position right after the last face.
    EXPECT_EQ(RestOf(stream.get()), trailing);
}

// Many records of every small degree and one face far larger than any buffer: fields straddle
// every kind of chunk boundary on the way out and back.
TEST(UVWFileRead, LargeFileRoundTrips) {
    const HeapLevel before;
    {
        FileTables written;
        const int vertexCount = 70000;
        // With 70000 vertices, some corner indices no longer fit in 16 bits.
        for (int i = 0; i < vertexCount; ++i)
            written.AddVertex(i * 0.5f, -i * 0.25f, 1.0f / (i + 1));
        for (int f = 0; f < 60000; ++f) {
            // Degrees run from 0 to 6, so faces without corners are mixed in.
            std::vector<int> corners(f % 7);
            for (size_t c = 0; c < corners.size(); ++c)
                corners[c] = (f * 31 + static_cast<int>(c) * 17) % vertexCount;
            written.AddFace(corners, f, f % 70000, f % 3);
        }
        // This one record takes 16 + 8 * 100000 = 800016 bytes.
        std::vector<int> huge(100000);
        for (size_t c = 0; c < huge.size(); ++c) huge[c] = static_cast<int>(c) % vertexCount;
        written.AddFace(huge, 60000, 9, 0, huge);
        const Bytes file = WrittenBytes(written);

        FileTables read;
        UVWReadError error;
        ASSERT_TRUE(ReadBytes(file, read, &error)) << error.message;
        ExpectSameTables(read, written);
    }
    ExpectHeapAt(before);
}

// A stream that cannot seek, here the read end of a pipe, is read as far as its file reaches.
Stream PipeOf(const Bytes& bytes) {
    int ends[2];
    // All bytes are written before anyone reads, so they must fit in the pipe's 65536 bytes or
    // _write would wait forever. Binary mode keeps bytes such as 0x0A unchanged.
    if (_pipe(ends, 1 << 16, _O_BINARY) != 0) {
        ADD_FAILURE() << "no pipe";
        return Stream(nullptr, &std::fclose);
    }
    EXPECT_EQ(_write(ends[1], bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    // Without this close the read end would never see the end of the file, and a read past the
    // content would block.
    _close(ends[1]);
    return Stream(_fdopen(ends[0], "rb"), &std::fclose);
}

TEST(UVWFileRead, ReadsFromAStreamThatCannotSeek) {
    FileTables written;
    FillVaried(written);
    Stream pipe = PipeOf(WrittenBytes(written));
    ASSERT_TRUE(pipe);

    FileTables read;
    UVWReadError error;
    ASSERT_TRUE(ReadUVWFile(pipe.get(), read.verts, read.faces, &error)) << error.message;
    ExpectSameTables(read, written);
}

// An endless stream (a device of zeros) must end where its file does: what follows the file
// stays unread, as it does in a file on disk.
TEST(UVWFileRead, ReadsNoFurtherThanTheFileFromAStreamThatCannotSeek) {
    FileTables written;
    FillVaried(written);
    const Bytes trailing(1000, 0);
    Stream pipe = PipeOf(ByteBuilder().Raw(WrittenBytes(written)).Raw(trailing).bytes());
    ASSERT_TRUE(pipe);

    FileTables read;
    UVWReadError error;
    ASSERT_TRUE(ReadUVWFile(pipe.get(), read.verts, read.faces, &error)) << error.message;
    ExpectSameTables(read, written);
    EXPECT_EQ(RestOf(pipe.get()), trailing);
}

TEST(UVWFileRead, RefusesAnImpossibleCountFromAStreamThatCannotSeek) {
    const HeapLevel before;
    // A million vertices need 20000000 bytes, but 24 follow the count: one vertex record and the
    // face count.
    Stream pipe = PipeOf(ByteBuilder().Header().Int(1000000).Vertex(0, 0, 0).Int(0).bytes());
    ASSERT_TRUE(pipe);

    FileTables read;
    UVWReadError error;
    EXPECT_FALSE(ReadUVWFile(pipe.get(), read.verts, read.faces, &error));
    EXPECT_EQ(error.fault, UVWReadFault::CountBeyondFile) << error.message;
    ExpectEmpty(read);
    ExpectHeapAt(before);
}

}  // namespace
}  // namespace uvwtest
