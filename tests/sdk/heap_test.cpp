#include <gtest/gtest.h>

#include <cstring>

#include "hostsdk/tab.h"

namespace {

TEST(HostHeap, CountsLiveBlocksAndBytesOfEverySize) {
    const size_t blocks = HostHeapLiveBlocks(), bytes = HostHeapLiveBytes();
    const size_t sizes[] = {0, 1, 16, 17, 512, 513, 1 << 20};
    void* p[7];
    for (int i = 0; i < 7; ++i) p[i] = HostMalloc(sizes[i]);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks + 7);
    EXPECT_EQ(HostHeapLiveBytes(), bytes + 0 + 1 + 16 + 17 + 512 + 513 + (1 << 20));
    for (void* q : p) HostFree(q);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(HostHeapLiveBytes(), bytes);
}

TEST(HostHeap, BlocksAreAlignedForAnyRecord) {
    for (size_t size : {1u, 12u, 48u, 600u}) {
        void* p = HostMalloc(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
        HostFree(p);
    }
}

TEST(HostHeap, ReallocKeepsTheContentAcrossSizeClassesAndToLargeBlocks) {
    char* p = static_cast<char*>(HostMalloc(10));
    std::memcpy(p, "0123456789", 10);
    for (size_t size : {12u, 100u, 5000u, 40u, 10u}) {
        p = static_cast<char*>(HostRealloc(p, size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0) << size;
    }
    HostFree(p);
}

TEST(HostHeap, FreedSmallBlocksAreReused) {
    void* a = HostMalloc(24);
    HostFree(a);
    void* b = HostMalloc(20);
    EXPECT_EQ(a, b);
    HostFree(b);
}

// A freed block waits for the next request of its own size class, whatever else is freed
// beside it, and never serves a request of another class.
TEST(HostHeap, FreedSmallBlocksGoBackToTheirOwnSizeClass) {
    const size_t sizes[] = {8, 40, 200, 500, 40, 8};
    void* first[6];
    for (int i = 0; i < 6; ++i) first[i] = HostMalloc(sizes[i]);
    for (void* p : first) HostFree(p);
    void* again[6];
    for (int i = 5; i >= 0; --i) again[i] = HostMalloc(sizes[i]);
    for (int i = 0; i < 6; ++i) {
        bool reused = false;
        for (int k = 0; k < 6; ++k)
            if (again[i] == first[k]) {
                reused = true;
                EXPECT_EQ((sizes[i] + 15) / 16, (sizes[k] + 15) / 16) << "a block of another class";
            }
        EXPECT_TRUE(reused) << sizes[i];
    }
    for (void* p : again) HostFree(p);
}

// A mesh evaluated again asks for the same big arrays: a freed one serves the next request it
// holds without wasting more than half of it.
TEST(HostHeap, FreedLargeBlocksServeRequestsTheyFit) {
    void* a = HostMalloc(1 << 20);
    HostFree(a);
    void* b = HostMalloc((1 << 20) - 100);
    EXPECT_EQ(a, b);
    void* c = HostMalloc(1 << 20);
    EXPECT_NE(c, b) << "b is live";
    HostFree(c);
    void* small = HostMalloc(1000);
    EXPECT_NE(small, c) << "too big a block for 1000 bytes";
    HostFree(small);
    HostFree(b);
}

TEST(HostHeap, LargeBlocksGrowAndShrinkKeepingTheirContent) {
    const size_t blocks = HostHeapLiveBlocks(), bytes = HostHeapLiveBytes();
    int* p = static_cast<int*>(HostMalloc(1000 * sizeof(int)));
    for (int i = 0; i < 1000; ++i) p[i] = i;
    for (size_t n : {1001u, 1500u, 3000u, 600u, 150u, 20u}) {
        p = static_cast<int*>(HostRealloc(p, n * sizeof(int)));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(HostHeapLiveBytes(), bytes + n * sizeof(int)) << n;
        for (int i = 0; i < 20; ++i) ASSERT_EQ(p[i], i) << n;
    }
    HostFree(p);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(HostHeapLiveBytes(), bytes);
}

TEST(HostHeap, CallocZeroesAndRefusesOverflowingCounts) {
    int* p = static_cast<int*>(HostCalloc(100, sizeof(int)));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
    HostFree(p);
    EXPECT_EQ(HostCalloc(SIZE_MAX / 2, 4), nullptr);
}

TEST(TabTest, SetCountGrowsAndReleasingFreesTheStorage) {
    const size_t blocks = HostHeapLiveBlocks();
    {
        Tab<int> t;
        EXPECT_EQ(t.Count(), 0);
        EXPECT_EQ(t.SetCount(1000), 1000);
        for (int i = 0; i < 1000; ++i) t[i] = i;
        EXPECT_EQ(HostHeapLiveBlocks(), blocks + 1);
        t.SetCount(10);
        EXPECT_EQ(t.Count(), 10);
        EXPECT_EQ(t[9], 9);
        t.Init();
        EXPECT_EQ(t.Count(), 0);
        EXPECT_EQ(HostHeapLiveBlocks(), blocks);
        t.SetCount(3);
    }
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
}

TEST(TabTest, AppendDeleteAndCopyAreBitwise) {
    struct Rec {
        int a;
        float b;
    };
    Tab<Rec> t;
    const Rec recs[3] = {{1, 1.5f}, {2, 2.5f}, {3, 3.5f}};
    EXPECT_EQ(t.Append(3, recs), 0);
    EXPECT_EQ(t.Append(1, &recs[0], 10), 3);
    EXPECT_GE(t.Capacity(), 14);
    t.Delete(1, 2);
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t[0].a, 1);
    EXPECT_EQ(t[1].a, 1);

    Tab<Rec> copy = t;
    copy[0].a = 42;
    EXPECT_EQ(t[0].a, 1);
    EXPECT_NE(copy.Addr(0), t.Addr(0));
}

TEST(TabTest, RefusesANegativeCount) {
    Tab<int> t;
    t.SetCount(4);
    EXPECT_EQ(t.SetCount(-1), -1);
    EXPECT_EQ(t.Count(), 4);
}

}  // namespace

namespace {

TEST(HostHeapEach, BlocksMadeTogetherAreFreedAndResizedOneByOne) {
    const size_t blocks = HostHeapLiveBlocks(), bytes = HostHeapLiveBytes();
    int* first = static_cast<int*>(HostMallocEach(3 * sizeof(int), 100));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks + 100);
    EXPECT_EQ(HostHeapLiveBytes(), bytes + 100 * 3 * sizeof(int));
    int* block[100];
    for (int i = 0; i < 100; ++i) {
        block[i] = first + 3 * i;
        for (int c = 0; c < 3; ++c) block[i][c] = 3 * i + c;
    }
    // One grows out of the group, keeping its content; its neighbours are untouched by it.
    block[7] = static_cast<int*>(HostRealloc(block[7], 40 * sizeof(int)));
    EXPECT_EQ(block[7][2], 23);
    EXPECT_EQ(block[8][0], 24);
    EXPECT_EQ(block[6][2], 20);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks + 100);
    // Freed out of order, the group's storage goes with its last block.
    for (int i = 0; i < 100; i += 2) HostFree(block[i]);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks + 50);
    for (int i = 99; i > 0; i -= 2) HostFree(block[i]);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(HostHeapLiveBytes(), bytes);
}

TEST(HostHeapEach, GroupsLiveSideBySideWithOrdinaryBlocks) {
    const size_t blocks = HostHeapLiveBlocks();
    // Sizes of every shape: odd, a power of two, even but not one.
    const size_t sizes[] = {1, 12, 16, 20, 4096};
    char* groups[5];
    void* ordinary[5];
    for (int g = 0; g < 5; ++g) {
        groups[g] = static_cast<char*>(HostMallocEach(sizes[g], 1000));
        ordinary[g] = HostMalloc(sizes[g]);
        ASSERT_NE(groups[g], nullptr);
    }
    for (int g = 0; g < 5; ++g) {
        HostFree(ordinary[g]);
        for (int i = 999; i >= 0; --i) HostFree(groups[g] + sizes[g] * i);
    }
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
}

TEST(HostHeapEach, ARecordListIsReleasedInOneCall) {
    struct Record {
        int degree;
        int* indices;
    };
    const size_t blocks = HostHeapLiveBlocks(), bytes = HostHeapLiveBytes();
    Record records[64];
    int* group = static_cast<int*>(HostMallocEach(4 * sizeof(int), 64));
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 64; ++i) records[i] = {4, group + 4 * i};
    // Records whose arrays were replaced, or that have none, are released all the same.
    HostFree(records[3].indices);
    records[3].indices = static_cast<int*>(HostMalloc(7 * sizeof(int)));
    HostFree(records[9].indices);
    records[9].indices = nullptr;
    HostFreeEach(&records[0].indices, 64, sizeof(Record));
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(HostHeapLiveBytes(), bytes);
}

TEST(HostHeapEach, NothingIsMadeForNoneOrForACountTooLargeToHold) {
    const size_t blocks = HostHeapLiveBlocks();
    EXPECT_EQ(HostMallocEach(12, 0), nullptr);
    EXPECT_EQ(HostMallocEach(0, 12), nullptr);
    EXPECT_EQ(HostMallocEach(16, SIZE_MAX / 8), nullptr);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
}

}  // namespace
