/*
 * Pins the byte layout that ChunkWriter produces and ChunkReader accepts, and the faults both
 * report. A chunk is a 16-bit id and a 32-bit length, low byte first, then either data or further
 * chunks; the top bit of the length marks the latter. Walk turns a file into a short text through
 * the reader, so one string shows structure, data and fault together. Header and Join build files
 * by hand, broken ones included.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scenefile/chunk_reader.h"
#include "scenefile/chunk_writer.h"
#include "scenefile/scene_chunks.h"
#include "tests/support/case_name.h"

namespace scenefile {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ChunkWriter, WritesIdThenLengthWithTheContainerBitThenContent) {
    ChunkWriter w;
    w.Begin(0x1234);
    w.Begin(0x0102);
    w.WriteU32(0xA1B2C3D4);
    w.End();
    w.End();
    ASSERT_TRUE(w.Ok()) << w.Error();
    // The outer length is 10: the inner chunk's header of 6 bytes plus its 4 of data, without the
    // outer header itself. Its last byte is 0x80 because the chunk holds a chunk; the inner length
    // is a plain 4.
    const Bytes expected = {0x34, 0x12, 10, 0, 0,    0x80, 0x02, 0x01,
                            4,    0,    0,  0, 0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(w.Bytes(), expected);
}

struct MisuseCase {
    const char* name;
    std::function<void(ChunkWriter&)> misuse;
    const char* says;
};
const MisuseCase kMisuses[] = {
    {"data after a chunk",
     [](ChunkWriter& w) {
         w.Begin(1);
         w.Begin(2);
         w.End();
         w.WriteU32(7);
     },
     "would hold both chunks and data"},
    {"a chunk after data",
     [](ChunkWriter& w) {
         w.Begin(1);
         w.WriteU32(7);
         w.Begin(2);
     },
     "would hold both data and chunks"},
    {"data outside", [](ChunkWriter& w) { w.WriteU32(7); }, "outside any chunk"},
    {"an end too many", [](ChunkWriter& w) { w.End(); }, "never begun"},
};

class ChunkWriterMisuse : public testing::TestWithParam<MisuseCase> {};

TEST_P(ChunkWriterMisuse, IsRefused) {
    const MisuseCase& c = GetParam();
    ChunkWriter w;
    c.misuse(w);
    EXPECT_FALSE(w.Ok());
    EXPECT_NE(w.Error().find(c.says), std::string::npos) << w.Error();
}

// Data beside chunks and outside them.
INSTANTIATE_TEST_SUITE_P(Misuses, ChunkWriterMisuse, testing::ValuesIn(kMisuses), ByCaseName());

// Reads every chunk of a file, depth first, with their data; the fault when there is one.
std::string Walk(const Bytes& file) {
    ChunkReader r(file.data(), file.size());
    std::string seen;
    for (;;) {
        const ChunkReader::Next next = r.Open();
        if (next == ChunkReader::Next::Fault) return seen + "fault: " + FormatReadError(r.Error());
        if (next == ChunkReader::Next::End) {
            // End at depth 0 is the end of the file; deeper, it is the end of a container, which
            // Close leaves so that the next Open goes on in its parent.
            if (r.Depth() == 0) return seen;
            r.Close();
            seen += ")";
            continue;
        }
        seen += std::to_string(r.Id()) + (r.IsContainer() ? "(" : ":");
        if (!r.IsContainer()) {
            // A 6-byte leaf gives one number, then ReadU32 fails with 2 bytes left and ends the
            // loop just as running out of data does; Failed tells the two apart.
            uint32_t v;
            while (r.Left() > 0 && r.ReadU32(v, "a number")) seen += std::to_string(v) + " ";
            if (r.Failed()) return seen + "fault: " + FormatReadError(r.Error());
            r.Close();
        }
    }
}

// The word is the length with the container bit already in it. It is not checked against what
// follows, so a false length can be written.
Bytes Header(uint16_t id, uint32_t word) {
    return {static_cast<uint8_t>(id),         static_cast<uint8_t>(id >> 8),
            static_cast<uint8_t>(word),       static_cast<uint8_t>(word >> 8),
            static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(ChunkReader, ReadsNestedChunksAndTheirData) {
    ChunkWriter w;
    w.Begin(5);
    w.Begin(6);
    w.WriteU32(11);
    w.WriteU32(12);
    w.End();
    // Begun and ended with nothing inside, a chunk reads back as a leaf without data, hence "7:"
    // in the text below.
    w.Begin(7);
    w.End();
    w.End();
    w.Begin(8);
    w.WriteU32(13);
    w.End();
    EXPECT_EQ(Walk(w.Bytes()), "5(6:11 12 7:)8:13 ");
}

// Forty containers, one inside the next.
Bytes Deep() {
    // Built from the inside out: each round puts a header before what is there, with lengths 0, 6,
    // 12 and so on up to 234, so the depth alone is at fault.
    Bytes deep;
    for (int i = 0; i < 40; ++i)
        deep = Join({Header(0x0011, static_cast<uint32_t>(deep.size()) | kContainerBit), deep});
    return deep;
}

struct ReadFaultCase {
    const char* name;
    Bytes file;
    const char* says;
};
// Offsets count from the start of the file. In the second row the parent's 10 bytes less the
// child's header of 6 leave 4 for a child that claims 8; in the fourth, the fault is at 10, after
// the header and one number.
const ReadFaultCase kReadFaults[] = {
    {"a length past the end of the file", Join({Header(kObjectTable, 100 | kContainerBit)}),
     "chunk 0x0010 (object table) at offset 0: the chunk is 100 bytes long but only 0 remain "
     "in "
     "the file"},
    {"a length past the end of the parent",
     Join({Header(kObject, 10 | kContainerBit), Header(kObjectRefs, 8), {1, 0, 0, 0}}),
     "chunk 0x0013 (object references) at offset 6: the chunk is 8 bytes long but only 4 "
     "remain "
     "in chunk 0x0011 (object)"},
    {"a header cut short", Join({Header(kSceneEnd, 0), {1, 2, 3}}),
     "offset 6: a chunk header needs 6 bytes but only 3 remain in the file"},
    {"data read past the end of a leaf", Join({Header(0x7777, 6), {1, 0, 0, 0, 2, 0}}),
     "chunk 0x7777 at offset 10: the chunk ends inside a number: it needs 4 bytes but 2 "
     "remain"},
    {"nesting too deep", Deep(), "chunks nest deeper than 32 levels"},
};

class ChunkReaderFault : public testing::TestWithParam<ReadFaultCase> {};

TEST_P(ChunkReaderFault, IsRefusedWithTheChunkAndTheOffset) {
    const std::string walked = Walk(GetParam().file);
    // Walk puts what it read before the fault first, as in "30583:1 fault: " for chunk 0x7777, so
    // the message is searched for and not compared whole.
    EXPECT_NE(walked.find("fault: "), std::string::npos) << walked;
    EXPECT_NE(walked.find(GetParam().says), std::string::npos) << walked;
}

INSTANTIATE_TEST_SUITE_P(Faults, ChunkReaderFault, testing::ValuesIn(kReadFaults), ByCaseName());

TEST(ChunkReader, AfterAFaultEveryCallFails) {
    const Bytes file = Join({Header(1, 4), {9, 0, 0, 0}});
    ChunkReader r(file.data(), file.size());
    ASSERT_EQ(r.Open(), ChunkReader::Next::Chunk);
    uint32_t v;
    EXPECT_FALSE(r.Read(&v, 8, "eight bytes"));
    EXPECT_FALSE(r.ReadU32(v, "a number")) << "even though four bytes remain";
    r.Close();
    EXPECT_EQ(r.Open(), ChunkReader::Next::Fault);
    EXPECT_NE(r.Error().message.find("eight bytes"), std::string::npos) << "the first fault stays";
}

TEST(ChunkReader, OpensNothingInsideDataAndReadsNoDataBetweenChunks) {
    const Bytes leaf = Join({Header(1, 4), {9, 0, 0, 0}});
    ChunkReader r(leaf.data(), leaf.size());
    ASSERT_EQ(r.Open(), ChunkReader::Next::Chunk);
    EXPECT_EQ(r.Open(), ChunkReader::Next::Fault);
    EXPECT_NE(r.Error().message.find("holds data, not chunks"), std::string::npos);

    const Bytes container = Join({Header(1, 6 | kContainerBit), Header(2, 0)});
    // A second reader is needed, since the first one's fault stays with it.
    ChunkReader c(container.data(), container.size());
    ASSERT_EQ(c.Open(), ChunkReader::Next::Chunk);
    uint32_t v;
    EXPECT_FALSE(c.ReadU32(v, "a number"));
    EXPECT_NE(c.Error().message.find("holds chunks, not data"), std::string::npos);
}

}  // namespace
}  // namespace scenefile
