/*
 * Writes scratch files with a known byte pattern, reads them back through ReadIntoHostBlock and
 * compares the returned block with the bytes kept in the fixture. An empty file, a missing one and
 * a folder must give null instead.
 */
#include "host/app/file_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "hostsdk/heap.h"
#include "tests/support/scratch_folder.h"

namespace {

class FileBlock : public testing::Test {
protected:
    // A file of `size` bytes that differ from run to run, so that a run read to the wrong place
    // shows.
    std::string Make(const char* name, size_t size) {
        bytes.resize(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7919) >> 3);
        const std::string path = folder.File(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is read.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(size));
        return path;
    }
    ScratchFolder folder{"file-block"};
    std::string bytes;
};

TEST_F(FileBlock, RunsSideBySideReadTheFileWhole) {
    struct Case {
        size_t size, run;
        unsigned threads;
    };
    // With runs of 4096, 100000 bytes make 24 full runs and one of 1696, so 64 threads outnumber
    // the runs; 100001 in runs of 100000 leaves a last run of one byte.
    for (const Case c : {Case{1, 4096, 4}, Case{100000, 4096, 1}, Case{100000, 4096, 4},
                         Case{100000, 4096, 64}, Case{100001, 100000, 8}, Case{8192, 4096, 2}}) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes in runs of " << c.run << " on "
                                        << c.threads << " threads");
        const std::string path = Make("whole.bin", c.size);
        size_t size = 0;
        const auto block = ReadIntoHostBlock(path, size, c.threads, c.run);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(size, c.size);
        EXPECT_EQ(std::memcmp(block.get(), bytes.data(), size), 0);
    }
}

TEST_F(FileBlock, WhatCannotBeReadAsABlockIsLeftToTheStream) {
    size_t size = 0;
    EXPECT_EQ(ReadIntoHostBlock(Make("empty.bin", 0), size, 4), nullptr);
    EXPECT_EQ(ReadIntoHostBlock(folder.File("missing.bin"), size, 4), nullptr);
    EXPECT_EQ(ReadIntoHostBlock(folder.path, size, 4), nullptr);
}

}  // namespace
