/*
 * Checks how ReadUVWFile turns input down: with the right fault, the offset where the faulty item
 * starts, an exact message, empty tables and a host heap back at its former level. A table of
 * handmade files covers short files, impossible counts and corners out of range, and runs once
 * with an error record and once without. Two further tests start from a valid file: one cuts it at
 * each length, the other makes each heap request of the read fail in turn. HeapLevel is taken
 * before the tables that are read into, so whatever a failed read keeps shows up as a difference.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/support/failing_heap.h"
#include "tests/uvwfile/uvw_file_fixture.h"

namespace uvwtest {
namespace {

// The offset is where the item at fault begins, not where the bytes run out: a version cut after
// one byte is reported at 4. A bad degree or a cut face is reported at the start of its face
// record, a bad corner at the corner itself.
struct RefusalCase {
    std::string name;
    Bytes file;
    UVWReadFault fault;
    long long offset;
    std::string message;
};

// Without this GoogleTest would print a failing parameter as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

// Header and three vertices: the vertex count is at 8, the face count at 72, face 0 at 76.
ByteBuilder ThreeVertices() {
    ByteBuilder b;
    b.Header().Int(3).Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0);
    return b;
}

// The counts that no file of a few hundred bytes can hold are refused as such, not as a
// failed allocation: the check comes before any allocation for the count.
std::vector<RefusalCase> RefusalCases() {
    // Offsets follow from a face record of 16 + 8 * degree bytes. A triangle at 76 ends at 116, so
    // face 1 starts there and its corner 1 lies at 116 + 4 + 4 = 124. The face count is checked
    // against 16 bytes a face, the least a record can take; a count of 2 with 40 bytes left
    // passes, and the fault appears only at face 1. After a degree come 12 + 8 * degree bytes, so
    // degree 4 needs 44. The largest counts need more bytes than 32 bits can express, so the exact
    // numbers in their messages also test the width of the arithmetic.
    return {
        {"MarkerCutShort",
         {0xFF, 0xFF},
         UVWReadFault::ShortFile,
         0,
         "file ends inside the marker at offset 0"},
        {"VersionCutShort",
         {0xFF, 0xFF, 0xFF, 0xFF, 0x04},
         UVWReadFault::ShortFile,
         4,
         "file ends inside the version at offset 4"},
        {"NoVertexCount", ByteBuilder().Header().bytes(), UVWReadFault::ShortFile, 8,
         "file ends inside the vertex count at offset 8"},
        {"NoFaceCount", ThreeVertices().bytes(), UVWReadFault::ShortFile, 72,
         "file ends inside the face count at offset 72"},
        {"FileEndsBeforeAFace", ThreeVertices().Int(2).Face({0, 1, 2}, 0, 0).bytes(),
         UVWReadFault::ShortFile, 116, "file ends inside face 1 at offset 116"},
        {"FileEndsInsideADegree",
         ThreeVertices().Int(2).Face({0, 1, 2}, 0, 0).Raw({0x03, 0x00}).bytes(),
         UVWReadFault::ShortFile, 116, "file ends inside face 1 at offset 116"},
        {"NegativeVertexCount", ByteBuilder().Header().Int(-1).Int(0).bytes(),
         UVWReadFault::NegativeCount, 8, "vertex count -1 is negative"},
        {"NegativeFaceCount", ByteBuilder().Header().Int(0).Int(-5).bytes(),
         UVWReadFault::NegativeCount, 12, "face count -5 is negative"},
        {"NegativeDegree",
         ThreeVertices().Int(2).Face({0, 1, 2}, 0, 0).Int(-1).Int(0).Int(0).Int(0).bytes(),
         UVWReadFault::NegativeCount, 116, "face 1: degree -1 is negative"},
        {"MillionVerticesInAFewHundredBytes",
         [] {
             // Ten records of 20 bytes and the face count make the 204 bytes that the message says
             // remain.
             ByteBuilder b;
             b.Header().Int(1000000);
             for (int i = 0; i < 10; ++i) b.Vertex(0, 0, 0);
             return b.Int(0).bytes();
         }(),
         UVWReadFault::CountBeyondFile, 8,
         "vertex count 1000000 needs 20000000 bytes of vertex records but only 204 remain"},
        {"LargestVertexCount", ByteBuilder().Header().Int(INT_MAX).Vertex(0, 0, 0).Int(0).bytes(),
         UVWReadFault::CountBeyondFile, 8,
         "vertex count 2147483647 needs 42949672940 bytes of vertex records but only 24 remain"},
        {"FaceCountBeyondFile", ByteBuilder().Header().Int(0).Int(3).Face({}, 0, 0).bytes(),
         UVWReadFault::CountBeyondFile, 12,
         "face count 3 needs at least 48 bytes of face records but only 16 remain"},
        {"LargestFaceCount", ByteBuilder().Header().Int(0).Int(INT_MAX).Face({}, 0, 0).bytes(),
         UVWReadFault::CountBeyondFile, 12,
         "face count 2147483647 needs at least 34359738352 bytes of face records but only 16 "
         "remain"},
        {"DegreeBeyondFile",
         ThreeVertices()
             .Int(1)
             .Int(4)
             .Int(0)
             .Int(1)
             .Int(2)
             .Int(0)
             .Int(0)
             .Int(0)
             .Int(0)
             .Int(0)
             .Int(0)
             .Int(0)
             .bytes(),
         UVWReadFault::CountBeyondFile, 76,
         "face 0: degree 4 needs 44 more bytes but only 40 remain"},
        {"LargestDegree", ThreeVertices().Int(1).Int(INT_MAX).Int(0).Int(0).Int(0).bytes(),
         UVWReadFault::CountBeyondFile, 76,
         "face 0: degree 2147483647 needs 17179869188 more bytes but only 12 remain"},
        {"CornerEqualToVertexCount",
         ThreeVertices().Int(2).Face({0, 1, 2}, 0, 0).Face({0, 3, 1}, 1, 0).bytes(),
         UVWReadFault::CornerOutOfRange, 124,
         "face 1: corner 1 index 3 is not below the vertex count 3"},
        {"NegativeCorner", ThreeVertices().Int(1).Face({0, -1, 2}, 0, 0).bytes(),
         UVWReadFault::CornerOutOfRange, 84, "face 0: corner 1 index -1 is negative"},
        // Triangles and quads are checked by code of their own: a fault at any corner of them
        // is found, the last one too.
        {"TriangleLastCornerFarBeyond", ThreeVertices().Int(1).Face({0, 1, INT_MAX}, 0, 0).bytes(),
         UVWReadFault::CornerOutOfRange, 88,
         "face 0: corner 2 index 2147483647 is not below the vertex count 3"},
        {"QuadFirstCornerNegative", ThreeVertices().Int(1).Face({-1, 1, 2, 0}, 0, 0).bytes(),
         UVWReadFault::CornerOutOfRange, 80, "face 0: corner 0 index -1 is negative"},
        {"QuadLastCornerEqualToVertexCount",
         ThreeVertices().Int(2).Face({0, 1, 2, 0}, 0, 0).Face({0, 1, 2, 3}, 1, 0).bytes(),
         UVWReadFault::CornerOutOfRange, 140,
         "face 1: corner 3 index 3 is not below the vertex count 3"},
        {"QuadLastCornerNegative", ThreeVertices().Int(1).Face({2, 1, 0, INT_MIN}, 0, 0).bytes(),
         UVWReadFault::CornerOutOfRange, 92, "face 0: corner 3 index -2147483648 is negative"},
        // Faces of one degree share their arrays' storage; a fault among them leaves none of
        // it behind, whether its blocks were taken by earlier faces, given back by a face of
        // another degree, or never reached.
        {"CornerFaultBeforeFacesOfTheSameDegree",
         ThreeVertices()
             .Int(3)
             .Face({0, 1, 2}, 0, 0)
             .Face({0, 9, 2}, 1, 0)
             .Face({0, 1, 2}, 2, 0)
             .bytes(),
         UVWReadFault::CornerOutOfRange, 124,
         "face 1: corner 1 index 9 is not below the vertex count 3"},
        {"CornerFaultAfterAFaceOfAnotherDegree",
         ThreeVertices()
             .Int(5)
             .Face({0, 1, 2}, 0, 0)
             .Face({2, 1}, 1, 0)
             .Face({0, 1, 2}, 2, 0)
             .Face({0, 1, 7}, 3, 0)
             .Face({0, 1, 2}, 4, 0)
             .Raw({0, 0, 0, 0, 0, 0, 0, 0})
             .bytes(),
         UVWReadFault::CornerOutOfRange, 200,
         "face 3: corner 2 index 7 is not below the vertex count 3"},
        {"CornerWithoutVertices", ByteBuilder().Header().Int(0).Int(1).Face({0}, 0, 0).bytes(),
         UVWReadFault::CornerOutOfRange, 20,
         "face 0: corner 0 index 0 is not below the vertex count 0"},
    };
}

// The TEST_P bodies run once for each case; the plain TESTs that share the suite name take no
// parameter and run once.
class UVWFileRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(UVWFileRefusal, NamesTheFaultAndLeavesNothing) {
    const RefusalCase& c = GetParam();
    const HeapLevel before;
    FileTables read;
    UVWReadError error;
    EXPECT_FALSE(ReadBytes(c.file, read, &error));
    EXPECT_EQ(error.fault, c.fault);
    EXPECT_EQ(error.offset, c.offset);
    EXPECT_EQ(error.message, c.message);
    ExpectEmpty(read);
    ExpectHeapAt(before);
}

// ReadBytes passes a null error pointer here, so the reader must refuse and clean up without
// anywhere to report to.
TEST_P(UVWFileRefusal, RefusesAlikeWithoutAnErrorRecord) {
    const HeapLevel before;
    FileTables read;
    EXPECT_FALSE(ReadBytes(GetParam().file, read));
    ExpectEmpty(read);
    ExpectHeapAt(before);
}

INSTANTIATE_TEST_SUITE_P(Cases, UVWFileRefusal, testing::ValuesIn(RefusalCases()),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             // The case name becomes part of the test name, so it must be unique
                             // and free of spaces and punctuation.
                             return info.param.name;
                         });

// Every proper prefix of a valid file ends inside something the reader needs.
TEST(UVWFileRefusal, EveryTruncationFailsCleanly) {
    FileTables written;
    for (int i = 0; i < 6; ++i) written.AddVertex(0.1f * i, 0.2f, 0.3f, 1.0f, i);
    written.AddFace({0, 1, 2}, 0, 4);
    written.AddFace({}, 1, 5);
    written.AddFace({5, 4, 3, 2, 1}, 2, 6, 1, {1, 2, 3, 4, 5});
    written.AddFace({0, 2, 4, 5}, 3, 7);
    const Bytes file = WrittenBytes(written);
    // Taken after the source tables are filled, because they stay alive through the loop and their
    // blocks count in the level.
    const HeapLevel before;

    for (size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        FileTables read;
        UVWReadError error;
        EXPECT_FALSE(ReadBytes(Bytes(file.begin(), file.begin() + length), read, &error));
        // Which fault appears depends on the cut. At length 10 the vertex count itself is
        // incomplete, a ShortFile; at length 100 the count 6 is readable but needs 120 bytes where
        // 88 remain, a CountBeyondFile.
        EXPECT_TRUE(error.fault == UVWReadFault::ShortFile ||
                    error.fault == UVWReadFault::CountBeyondFile)
            << error.message;
        // Equality is allowed: a file of 8 bytes ends exactly where the vertex count should begin.
        EXPECT_LE(error.offset, static_cast<long long>(length));
        ExpectEmpty(read);
        ExpectHeapAt(before);
    }
    FileTables whole;
    // Shows that the uncut file is valid, so the refusals above come from the cuts alone.
    EXPECT_TRUE(ReadBytes(file, whole));
}

// A heap that runs out at any request of a read refuses the read there: the message names the
// table or the face whose memory could not be had, and nothing taken before it is kept. Faces
// without corners take no memory of their own.
TEST(UVWFileRefusal, HeapRunningOutAtAnyRequestNamesWhatItWasFor) {
    // The degrees 3, 0, 4 and 5 all differ, so the expected list can count on two requests of its
    // own for each face with corners.
    FileTables written;
    for (int i = 0; i < 5; ++i) written.AddVertex(0.1f * i, 0.2f, 0.3f);
    written.AddFace({0, 1, 2}, 0, 1);
    written.AddFace({}, 1, 2);
    written.AddFace({4, 3, 2, 1}, 2, 3, 0, {1, 2, 3, 4});
    written.AddFace({0, 2, 4, 1, 3}, 3, 4);
    const Bytes file = WrittenBytes(written);

    // Every request in the order the reader makes them, and where the read stands then.
    struct Request {
        long long offset;
        std::string message;
    };
    // The tables are requested once their counts are known: at 8 for the vertices, and at 12 + 5 *
    // 20 = 112 for the faces.
    std::vector<Request> requests = {{8, "no memory for 5 vertex records"},
                                     {112, "no memory for 4 face records"}};
    long long at = 116;
    for (int f = 0; f < written.faces.Count(); ++f) {
        const int n = written.faces[f].degree;
        const std::string message =
            "face " + std::to_string(f) + ": no memory for " + std::to_string(n) + " corners";
        // One request is for the corners and one for the spare indices, both reported at the start
        // of the face. The faces start at 116, 156, 172 and 220, which gives eight requests in all
        // with the two tables.
        for (int array = 0; n > 0 && array < 2; ++array) requests.push_back({at, message});
        at += 16 + 8 * n;
    }
    // The loop below uses the index in the list as the number of requests that succeed, so the
    // list must match the reader's requests in number before it can be trusted.
    ASSERT_EQ(HeapRequestsOf([&] {
                  FileTables read;
                  EXPECT_TRUE(ReadBytes(file, read));
              }),
              static_cast<long>(requests.size()));

    for (size_t k = 0; k < requests.size(); ++k) {
        SCOPED_TRACE("request " + std::to_string(k));
        // Opened before the shortage begins, so that the read alone runs under it; ReadBytes would
        // open the stream inside.
        const Stream stream = StreamOf(file);
        ASSERT_TRUE(stream);
        const HeapLevel before;
        FileTables read;
        UVWReadError error;
        {
            // The first k requests succeed and the next fails. With k = 5 that is the second array
            // of face 2, so the tables, face 0's arrays and face 2's first array must all be given
            // back. The block ends the shortage before the checks.
            const HeapRunsOutAfter out(static_cast<long>(k));
            EXPECT_FALSE(ReadUVWFile(stream.get(), read.verts, read.faces, &error));
        }
        EXPECT_EQ(error.fault, UVWReadFault::OutOfMemory);
        EXPECT_EQ(error.offset, requests[k].offset);
        EXPECT_EQ(error.message, requests[k].message);
        ExpectEmpty(read);
        ExpectHeapAt(before);
    }
}

}  // namespace
}  // namespace uvwtest
