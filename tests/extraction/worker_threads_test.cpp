#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/face_chunks.h"
#include "core/threads_setting.h"
#include "extraction_support.h"
#include "tests/support/settings_folder.h"
#include "tests/support/thread_setting.h"
#include "thread_pool_probe.h"

namespace {

class WorkerThreads : public FrameScene {};

struct SettingCase {
    const char* name;
    const char* threads;  // the Threads value in Tavrin.ini; null: no such key
    bool file;            // whether there is a Tavrin.ini at all
    int expected;         // 0: the machine's count
};
void PrintTo(const SettingCase& c, std::ostream* os) {
    *os << c.name;
}

class ThreadsSettings : public WorkerThreads, public testing::WithParamInterface<SettingCase> {};

// The calling thread alone unless the user opts into worker threads.
TEST_P(ThreadsSettings, GiveTheCallingThreadAloneUnlessTheyAskForMore) {
    SettingsFolder settings("threads");
    if (GetParam().file) settings.Set("HelpURL", "https://example.org/");
    if (GetParam().threads) settings.Set("Threads", GetParam().threads);
    const int machine = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_EQ(WorkerThreadCount(), GetParam().expected ? GetParam().expected : machine);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ThreadsSettings,
    testing::Values(SettingCase{"NoFile", nullptr, false, 1},
                    SettingCase{"NoKey", nullptr, true, 1}, SettingCase{"Empty", "", true, 1},
                    SettingCase{"One", "1", true, 1}, SettingCase{"Zero", "0", true, 0},
                    SettingCase{"Three", "3", true, 3}, SettingCase{"SixtyFour", "64", true, 64},
                    SettingCase{"TooMany", "100000", true, 256},
                    SettingCase{"Negative", "-2", true, 1},
                    SettingCase{"NotACount", "many", true, 1},
                    SettingCase{"CountAndMore", "4x", true, 1}),
    [](const testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

// The setting is kept between calls once its file has settled, and read again when the file
// changes: a file written long ago, then rewritten with another count, gives the new count.
TEST_F(WorkerThreads, ASettledSettingIsReadAgainWhenItsFileChanges) {
    ThreadSetting setting(3);
    const std::string ini =
        std::string(GetCOREInterface()->GetDir(APP_PLUGCFG_DIR)) + "\\Tavrin.ini";
    auto makeOld = [&ini] {
        HANDLE file = CreateFileA(ini.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
        t.QuadPart -= 3600ull * 10000000ull;  // an hour ago
        const FILETIME old{t.LowPart, t.HighPart};
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &old));
        CloseHandle(file);
    };
    makeOld();
    EXPECT_EQ(WorkerThreadCount(), 3);
    EXPECT_EQ(WorkerThreadCount(), 3) << "kept";
    setting.Set(5);
    EXPECT_EQ(WorkerThreadCount(), 5);
    makeOld();
    EXPECT_EQ(WorkerThreadCount(), 5);
    setting.Set(-1);
    EXPECT_EQ(WorkerThreadCount(), 1) << "the file removed";
}

TEST_F(WorkerThreads, ChunksCoverEveryElementOnceAndAllEndBeforeTheCallReturns) {
    for (int count : {0, 1, kChunkElements, 5 * kChunkElements + 17}) {
        for (int threads : {1, 2, 8}) {
            std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
            std::atomic<int> running{0};
            ForEachChunk(count, threads, [&](int first, int last) {
                ++running;
                for (int i = first; i < last; ++i) ++seen[static_cast<size_t>(i)];
                --running;
            });
            EXPECT_EQ(running.load(), 0);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(seen[static_cast<size_t>(i)].load(), 1) << count << " " << threads;
        }
    }
}

// Chunks handed out at once each get a thread of their own: every chunk waits, up to a
// time-out, until all have started.
TEST_F(WorkerThreads, ChunksOfOneCallRunSideBySideOnAsManyThreadsAsAsked) {
    for (int threads : {4, 8}) {
        SCOPED_TRACE(threads);
        std::atomic<int> arrived{0}, met{0};
        ForEachChunk(threads * kChunkElements, threads, [&](int, int) {
            ++arrived;
            const ULONGLONG until = GetTickCount64() + 5000;
            while (arrived.load() < threads && GetTickCount64() < until) SwitchToThread();
            if (arrived.load() >= threads) ++met;
        });
        EXPECT_EQ(met.load(), threads);
    }
}

// A grid of quads large enough to be split into chunks, over a frame turned and moved.
PolyObject* QuadGrid(int side) {
    std::vector<Point3> verts;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            verts.push_back(Point3(0.37f * x - 3.1f, 0.29f * y + 0.7f, 0.013f * (x ^ y)));
    std::vector<std::vector<int>> quads;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * (side + 1) + x;
            quads.push_back({a, a + 1, a + side + 2, a + side + 1});
        }
    return NewPolyObject(verts, quads);
}

// With no setting the frame fills its lists on the calling thread: it hands no work to the
// thread pool, and no pool thread runs any of it. Asked for more, it does.
TEST_F(WorkerThreads, ByDefaultTheListsAreFilledOnTheCallingThreadAlone) {
    Pick(QuadGrid(200));
    ThreadSetting setting(-1);
    ThreadPoolProbe probe({"tavrin.dlo"});
    ASSERT_EQ(probe.Modules(), 1u);
    UVWLists lists;
    Extract(lists);
    ASSERT_EQ(lists.faces.Count(), 200 * 200) << "a mesh of many chunks";
    EXPECT_EQ(probe.WorkCreated(), 0);
    EXPECT_TRUE(probe.Threads().empty());

    setting.Set(4);
    UVWLists more;
    Extract(more);
    EXPECT_GT(probe.WorkCreated(), 0) << "the probe sees the work of an opted-in count";
}

TEST_F(WorkerThreads, OneThreadGivesTheListsManyGiveBitForBit) {
    SetSize(7.3f, 2.9f, 0.6f);
    Matrix3 tm = RotateZMatrix(0.7f) * TransMatrix(Point3(1.5f, -2.25f, 0.125f));
    frameNode->SetNodeTM(0, tm);
    Pick(QuadGrid(200));
    ThreadSetting setting(1);
    UVWLists one;
    Extract(one);
    ASSERT_EQ(one.faces.Count(), 200 * 200);
    for (int threads : {2, 4, 0}) {
        SCOPED_TRACE(threads);
        setting.Set(threads);
        UVWLists many;
        Extract(many);
        ASSERT_EQ(many.verts.Count(), one.verts.Count());
        EXPECT_EQ(std::memcmp(many.verts.Addr(0), one.verts.Addr(0),
                              sizeof(Point3) * static_cast<size_t>(one.verts.Count())),
                  0);
        ASSERT_EQ(many.faces.Count(), one.faces.Count());
        for (int j = 0; j < one.faces.Count(); ++j) {
            ASSERT_EQ(many.faces[j].degree, one.faces[j].degree) << j;
            ASSERT_EQ(many.faces[j].matID, one.faces[j].matID) << j;
            ASSERT_EQ(IndicesOf(many, j), IndicesOf(one, j)) << j;
        }
    }
}

}  // namespace
