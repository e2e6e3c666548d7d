// The host heap one block at a time, as the extraction uses it: a million small index arrays
// made and then freed, on one thread and on several at once, beside the C run-time's heap doing
// the same in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "hostsdk/heap.h"

namespace {

constexpr int kBlocks = 1000000;

template <class Alloc, class Free>
void MakeAndFree(benchmark::State& state, Alloc alloc, Free release) {
    const int n = kBlocks / state.threads();
    std::vector<int*> blocks(static_cast<size_t>(n));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            int* p = static_cast<int*>(alloc(4 * sizeof(int)));
            p[0] = i;
            blocks[static_cast<size_t>(i)] = p;
        }
        for (int i = 0; i < n; ++i) release(blocks[static_cast<size_t>(i)]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_HostHeap_MillionBlocks(benchmark::State& state) {
    MakeAndFree(state, HostMalloc, HostFree);
}
void BM_CRuntime_MillionBlocks(benchmark::State& state) {
    MakeAndFree(state, std::malloc, std::free);
}

// Blocks made on one thread and freed on the next, as a list made by one call and released by
// another can be.
template <class Alloc, class Free>
void FreeElsewhere(benchmark::State& state, Alloc alloc, Free release) {
    const int n = kBlocks / state.threads();
    static std::vector<std::vector<int*>> lists;
    if (state.thread_index() == 0) lists.assign(static_cast<size_t>(state.threads()), {});
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int*>& mine = lists[static_cast<size_t>(state.thread_index())];
        state.ResumeTiming();
        mine.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) mine[static_cast<size_t>(i)] = static_cast<int*>(alloc(16));
        state.PauseTiming();
        // Everyone has made a list before anyone frees another's.
        state.ResumeTiming();
        const size_t other = static_cast<size_t>((state.thread_index() + 1) % state.threads());
        benchmark::DoNotOptimize(other);
        for (int* p : mine) release(p);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// Reading the heap's counts, as a test or the UVW fuzz target does around every step, with a
// million small blocks live beside the same read on a heap that holds none of them: the read
// must cost the same whatever the heap holds.
void BM_HostHeap_LiveCounts(benchmark::State& state) {
    std::vector<void*> live(static_cast<size_t>(state.range(0)));
    for (void*& p : live) p = HostMalloc(4 * sizeof(int));
    for (auto _ : state) {
        benchmark::DoNotOptimize(HostHeapLiveBlocks());
        benchmark::DoNotOptimize(HostHeapLiveBytes());
    }
    for (void* p : live) HostFree(p);
}

}  // namespace

BENCHMARK(BM_HostHeap_LiveCounts)->Arg(0)->Arg(kBlocks);
BENCHMARK(BM_CRuntime_MillionBlocks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ThreadRange(1, 8);
BENCHMARK(BM_HostHeap_MillionBlocks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ThreadRange(1, 8);
