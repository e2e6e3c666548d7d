/*
 * Checks two promises of RunOnPool: runs handed out together execute at the same time on different
 * threads, and the runs cover the range without gap or overlap. The work is a callable that takes
 * the first index and the one past the last.
 */
#include "common/pool_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Every run waits, up to a time-out, until all of them have started: they meet only when each
// has a thread of its own at once.
struct Meeting {
    explicit Meeting(size_t runs) : expected(runs) {}
    const size_t expected;
    std::atomic<size_t> arrived{0};
    std::atomic<size_t> met{0};
    std::mutex lock;
    std::set<DWORD> threads;

    void operator()(size_t, size_t) {
        {
            // Guards only the set, and is released before the wait; held any longer, it would keep
            // the other runs from arriving.
            std::lock_guard<std::mutex> hold(lock);
            threads.insert(GetCurrentThreadId());
        }
        ++arrived;
        const ULONGLONG until = GetTickCount64() + 5000;
        while (arrived.load() < expected && GetTickCount64() < until) SwitchToThread();
        if (arrived.load() >= expected) ++met;
    }
};

TEST(PoolRuns, RunsHandedOutAtOnceGetAThreadEach) {
    for (size_t helpers : {3, 7}) {
        SCOPED_TRACE(helpers);
        // With 3 helpers, four runs of one element must meet on four threads: the helpers and one
        // more.
        Meeting meeting(helpers + 1);
        RunOnPool(helpers + 1, 1, helpers, meeting);
        EXPECT_EQ(meeting.met.load(), helpers + 1);
        EXPECT_EQ(meeting.threads.size(), helpers + 1);
    }
}

TEST(PoolRuns, EveryElementIsWorkedOnceWhateverTheRunsAndHelpers) {
    struct Case {
        size_t count, run, helpers;
    };
    // The cases include an empty range, no helpers, and counts that the run does not divide: 1000
    // in runs of 7 is 142 full runs and a last one of 6.
    for (const Case c : {Case{0, 4, 3}, Case{1, 4, 3}, Case{1000, 7, 0}, Case{1000, 7, 5},
                         Case{100000, 4096, 7}}) {
        SCOPED_TRACE(testing::Message() << c.count << " in runs of " << c.run);
        std::vector<std::atomic<int>> seen(c.count);
        auto work = [&](size_t first, size_t last) {
            for (size_t i = first; i < last; ++i) ++seen[i];
        };
        RunOnPool(c.count, c.run, c.helpers, work);
        size_t once = 0;
        for (auto& s : seen) once += s.load() == 1;
        EXPECT_EQ(once, c.count);
    }
}

}  // namespace
