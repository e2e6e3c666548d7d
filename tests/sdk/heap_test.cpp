#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "host/sdk/src/stream_zero.h"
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

// A block resized keeps one count and its bytes follow the size last asked, whether it stays
// in its class, moves to another, or goes to or from the large blocks.
class HostHeapResize : public testing::TestWithParam<std::vector<size_t>> {};

TEST_P(HostHeapResize, CountsFollowTheSizeLastAsked) {
    const size_t blocks = HostHeapLiveBlocks(), bytes = HostHeapLiveBytes();
    const std::vector<size_t>& sizes = GetParam();
    void* p = HostMalloc(sizes[0]);
    for (size_t size : sizes) {
        p = HostRealloc(p, size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(HostHeapLiveBlocks(), blocks + 1) << size;
        EXPECT_EQ(HostHeapLiveBytes(), bytes + size) << size;
    }
    HostFree(p);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(HostHeapLiveBytes(), bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HostHeapResize,
                         testing::Values(std::vector<size_t>{20, 30, 17, 32},
                                         std::vector<size_t>{1, 100, 500, 3, 0},
                                         std::vector<size_t>{40, 4000, 3000, 40},
                                         std::vector<size_t>{600, 512, 513}));

// Blocks still live when the thread that made them ended stay counted, also once another
// thread has taken back the ended thread's cache, until they are freed elsewhere.
TEST(HostHeap, CountsKeepWhatEndedThreadsMadeAndFreed) {
    const size_t blocks = HostHeapLiveBlocks(), bytes = HostHeapLiveBytes();
    constexpr int kThreads = 4, kPerThread = 3000;
    std::vector<std::vector<void*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kPerThread; ++i) made[t].push_back(HostMalloc(1 + i % 300));
        });
    for (std::thread& thread : threads) thread.join();
    const size_t madeBytes = kThreads * size_t(kPerThread / 300) * (300 * 301 / 2);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks + kThreads * kPerThread);
    EXPECT_EQ(HostHeapLiveBytes(), bytes + madeBytes);

    // Enough blocks of every class here that the heap takes back the ended threads' caches.
    std::vector<void*> here;
    for (int i = 0; i < 4 * 1024 * 32; ++i) here.push_back(HostMalloc(16 * (1 + i % 32)));
    for (void* p : here) HostFree(p);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks + kThreads * kPerThread);
    EXPECT_EQ(HostHeapLiveBytes(), bytes + madeBytes);

    // Freed half here and half on a thread that then ends.
    std::thread([&made] {
        for (int t = 0; t < kThreads; t += 2)
            for (void* p : made[t]) HostFree(p);
    }).join();
    for (int t = 1; t < kThreads; t += 2)
        for (void* p : made[t]) HostFree(p);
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

// Freed blocks serve later requests of their own size class, whatever else is freed beside
// them, and never a request of another class: once the rest of the page a thread is working
// through is used up, the freed blocks come back.
TEST(HostHeap, FreedSmallBlocksGoBackToTheirOwnSizeClass) {
    const size_t sizes[] = {8, 40, 200, 500, 40, 8};
    constexpr size_t kPage = size_t(64) << 10;
    std::vector<void*> first[6], again[6];
    for (int i = 0; i < 6; ++i) {
        // Three pages' worth of blocks of the class.
        const size_t count = 3 * kPage / ((sizes[i] + 15) / 16 * 16);
        for (size_t n = 0; n < count; ++n) first[i].push_back(HostMalloc(sizes[i]));
    }
    for (const std::vector<void*>& blocks : first)
        for (void* p : blocks) HostFree(p);
    for (int i = 5; i >= 0; --i)
        for (size_t n = 0; n < first[i].size(); ++n) again[i].push_back(HostMalloc(sizes[i]));

    std::vector<std::pair<void*, size_t>> freed;
    for (int i = 0; i < 6; ++i)
        for (void* p : first[i]) freed.push_back({p, (sizes[i] + 15) / 16});
    std::sort(freed.begin(), freed.end());
    for (int i = 0; i < 6; ++i) {
        size_t reused = 0;
        for (void* p : again[i]) {
            auto at = std::lower_bound(freed.begin(), freed.end(), std::make_pair(p, size_t(0)));
            if (at == freed.end() || at->first != p) continue;
            ++reused;
            EXPECT_EQ(at->second, (sizes[i] + 15) / 16) << "a block of another class";
        }
        // At most the rest of one page is new.
        EXPECT_GE(reused, again[i].size() / 2) << sizes[i];
    }
    for (const std::vector<void*>& blocks : again)
        for (void* p : blocks) HostFree(p);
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

// A large block comes zeroed whether it is fresh from the system or a freed one handed back.
TEST(HostHeap, CallocZeroesALargeBlockFreshOrHandedBack) {
    const size_t bytes = size_t(3) << 20;
    unsigned char* fresh = static_cast<unsigned char*>(HostCalloc(bytes, 1));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(std::count(fresh, fresh + bytes, 0), std::ptrdiff_t(bytes));
    std::memset(fresh, 0xA5, bytes);
    HostFree(fresh);
    for (const size_t less : {64, 37}) {
        unsigned char* again = static_cast<unsigned char*>(HostCalloc(bytes - less, 1));
        ASSERT_EQ(again, fresh) << "the freed block serves the request";
        EXPECT_EQ(std::count(again, again + bytes - less, 0), std::ptrdiff_t(bytes - less));
        std::memset(again, 0xA5, bytes - less);
        HostFree(again);
    }
}

// Zeroing past the caches writes exactly the bytes asked, from any start and of any length.
TEST(HostHeap, StreamZeroWritesTheBytesAskedAndNoOthers) {
    std::vector<unsigned char> bytes(4096 + 64);
    for (size_t start = 0; start < 16; ++start)
        for (const size_t length : {0, 1, 15, 63, 64, 79, 80, 127, 1000, 4096}) {
            SCOPED_TRACE(testing::Message() << length << " bytes from " << start);
            std::fill(bytes.begin(), bytes.end(), 0xA5);
            StreamZero(bytes.data() + start, length);
            EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + start, 0xA5),
                      std::ptrdiff_t(start));
            EXPECT_EQ(std::count(bytes.begin() + start, bytes.begin() + start + length, 0),
                      std::ptrdiff_t(length));
            EXPECT_EQ(std::count(bytes.begin() + start + length, bytes.end(), 0xA5),
                      std::ptrdiff_t(bytes.size() - start - length));
        }
}

// Freeing what the heap did not hand out, or freeing a block twice, would corrupt the heap for
// every module: the process stops at once with a message naming what was wrong.
TEST(HostHeapDeathTest, ABlockFreedTwiceStopsTheProcess) {
    for (size_t size : {size_t(24), size_t(5000)}) {
        EXPECT_DEATH(
            {
                void* p = HostMalloc(size);
                HostFree(p);
                HostFree(p);
            },
            "freed twice")
            << size;
    }
}

TEST(HostHeapDeathTest, APointerTheHeapDidNotHandOutStopsTheProcess) {
    EXPECT_DEATH(
        {
            char* p = static_cast<char*>(HostMalloc(64));
            HostFree(p + 16);
        },
        "not a block of the host heap");
    EXPECT_DEATH(
        {
            char* p = static_cast<char*>(HostMalloc(5000));
            HostFree(p + 16);
        },
        "not a block of the host heap");
    EXPECT_DEATH(
        {
            static char notFromTheHeap[64] = {};
            HostRealloc(notFromTheHeap + 32, 8);
        },
        "not a block of the host heap");
    EXPECT_DEATH(
        {
            void* p = HostMalloc(40);
            HostFree(p);
            HostRealloc(p, 80);
        },
        "freed block resized");
}

// A pointer into a small block's page that is not where a live block begins: inside a block,
// off the 16-byte grain, or into the page's first 4 KiB, which hold no block.
struct PointerIntoAPage {
    const char* what;
    uintptr_t (*from)(uintptr_t block);
};

void PrintTo(const PointerIntoAPage& c, std::ostream* os) {
    *os << c.what;
}

class HostHeapForeignPointerDeathTest : public ::testing::TestWithParam<PointerIntoAPage> {};

TEST_P(HostHeapForeignPointerDeathTest, StopsTheProcess) {
    const PointerIntoAPage c = GetParam();
    EXPECT_DEATH(
        {
            const uintptr_t block = reinterpret_cast<uintptr_t>(HostMalloc(48));
            HostFree(reinterpret_cast<void*>(c.from(block)));
        },
        "not a block of the host heap")
        << c.what;
}

constexpr uintptr_t kHeapPage = uintptr_t(64) << 10;

INSTANTIATE_TEST_SUITE_P(
    Pointers, HostHeapForeignPointerDeathTest,
    ::testing::Values(PointerIntoAPage{"one byte in", [](uintptr_t b) { return b + 1; }},
                      PointerIntoAPage{"half a granule in", [](uintptr_t b) { return b + 8; }},
                      PointerIntoAPage{"the next granule", [](uintptr_t b) { return b + 16; }},
                      PointerIntoAPage{"the page's header",
                                       [](uintptr_t b) { return b & ~(kHeapPage - 1); }},
                      PointerIntoAPage{"the page's state bytes",
                                       [](uintptr_t b) { return (b & ~(kHeapPage - 1)) + 256; }}));

// Threads allocate side by side and free what others made; every block is counted once, and
// what a thread still held when it ended is used again.
TEST(HostHeap, ThreadsAllocateAndFreeEachOthersBlocks) {
    const size_t blocks = HostHeapLiveBlocks(), bytes = HostHeapLiveBytes();
    constexpr int kThreads = 8, kPerThread = 20000;
    std::vector<std::vector<int*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const int n = 1 + (i + t) % 40;
                int* p = static_cast<int*>(HostMalloc(sizeof(int) * n));
                for (int k = 0; k < n; ++k) p[k] = t * kPerThread + i;
                made[t].push_back(p);
                // Some go at once, on the thread that made them.
                if (i % 3 == 0) {
                    HostFree(made[t].back());
                    made[t].pop_back();
                }
            }
        });
    for (std::thread& thread : threads) thread.join();
    size_t kept = 0;
    for (const std::vector<int*>& blocksOfOne : made) kept += blocksOfOne.size();
    EXPECT_EQ(HostHeapLiveBlocks(), blocks + kept);

    // Each thread frees the blocks another made, checking they were never handed out twice.
    std::atomic<int> overwritten{0};
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, &overwritten, t] {
            const int from = (t + 1) % kThreads;
            for (size_t i = 0; i < made[from].size(); ++i) {
                int* p = made[from][i];
                if (p[0] / kPerThread != from) ++overwritten;
                HostFree(p);
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(overwritten.load(), 0);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(HostHeapLiveBytes(), bytes);
}

// Far more blocks of one class than a thread keeps at hand travel from the thread that frees
// them to another that allocates: each is handed out once, whatever order they were freed in.
TEST(HostHeap, ManyBlocksFreedOnOneThreadServeAnotherOnce) {
    const size_t blocks = HostHeapLiveBlocks();
    constexpr int kBlocks = 50000;
    std::vector<int*> made(kBlocks);
    for (int i = 0; i < kBlocks; ++i) made[i] = static_cast<int*>(HostMalloc(4 * sizeof(int)));
    // Freed in an order unlike the one they were made in.
    std::thread([&made] {
        for (int i = 0; i < kBlocks; ++i) HostFree(made[(i * 7919) % kBlocks]);
    }).join();
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);

    std::vector<int*> again(kBlocks);
    std::thread([&again] {
        for (int i = 0; i < kBlocks; ++i) {
            again[i] = static_cast<int*>(HostMalloc(4 * sizeof(int)));
            for (int k = 0; k < 4; ++k) again[i][k] = i;
        }
    }).join();
    int reused = 0, overwritten = 0;
    std::vector<int*> sorted = made;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < kBlocks; ++i) {
        overwritten += again[i][0] != i || again[i][3] != i;
        reused += std::binary_search(sorted.begin(), sorted.end(), again[i]);
    }
    EXPECT_EQ(overwritten, 0);
    EXPECT_GT(reused, kBlocks / 2);
    std::sort(again.begin(), again.end());
    EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end())
        << "a block handed out twice";
    EXPECT_EQ(HostHeapLiveBlocks(), blocks + kBlocks);
    for (int* p : again) HostFree(p);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
}

TEST(HostHeap, BlocksAThreadHeldWhenItEndedServeOtherThreads) {
    std::vector<void*> freedThere;
    std::thread([&freedThere] {
        std::vector<void*> held;
        for (int i = 0; i < 100; ++i) held.push_back(HostMalloc(48));
        for (void* p : held) HostFree(p);
        freedThere = held;
    }).join();
    // The ended thread's blocks go back to the heap: taking many blocks of that class here
    // reaches them again.
    std::vector<void*> here;
    int reused = 0;
    for (int i = 0; i < 100000 && reused == 0; ++i) {
        void* p = HostMalloc(48);
        here.push_back(p);
        for (void* q : freedThere) reused += p == q;
    }
    for (void* p : here) HostFree(p);
    EXPECT_GT(reused, 0);
}

// A test can make the heap run out: requests after the given number fail until it is told to
// stop; resizing in place still works, and nothing is counted for a refused request.
TEST(HostHeap, RefusesRequestsAfterTheNumberATestSets) {
    void* kept = HostMalloc(100);
    const size_t blocks = HostHeapLiveBlocks();
    HostHeapFailAfter(2);
    void* a = HostMalloc(16);
    void* b = HostMalloc(100000);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(HostMalloc(16), nullptr);
    EXPECT_EQ(HostCalloc(4, 4), nullptr);
    EXPECT_EQ(HostRealloc(kept, 5000), nullptr) << "a move needs new memory";
    EXPECT_EQ(HostRealloc(kept, 110), kept) << "the same class needs none";
    EXPECT_EQ(HostHeapLiveBlocks(), blocks + 2);
    HostHeapFailAfter(-1);
    void* c = HostMalloc(16);
    EXPECT_NE(c, nullptr);
    for (void* p : {a, b, c, kept}) HostFree(p);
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
