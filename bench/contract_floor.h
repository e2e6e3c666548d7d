#pragma once

// The least an evaluation of the modifier on a polygon mesh of quads can cost while doing the
// work the host's contract asks of it, written with none of the project's code: plain arrays of
// records the size of the SDK's, a small-block allocator of its own that hands out blocks in
// address order from pages it bumps through, and a thread pool of its own that lives as long as
// the process. An evaluation is:
//   1. the copy of the base object's state: its vertices and faces, face by face;
//   2. the extraction: a UVW list of the picked mesh's positions through one transform, and a
//      record list with one index array allocated per record;
//   3. the check of every record's degree against its polygon, as a pass of its own;
//   4. the channel: map faces constructed, and map vertices, before anything is written;
//   5. the write: vertices copied, each record's corners copied and its index array freed;
//   6. the release of both lists, then of the previous evaluation's state.
// Each pass splits its arrays into one contiguous share per thread, the same for every pass, so
// the thread that frees an index array is the one that allocated it.

#include <windows.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace contract_floor {

// The SDK's records, field for field: a vertex, a polygon keeping up to four corners and their
// edge state in itself, a map face likewise, a map channel, a UVW and a UVW face record.
struct Vert {
    float p[3];
    uint32_t flags;
};

struct Face {
    int deg;
    int* vtx;
    uint16_t material;
    uint32_t smGroup;
    uint32_t flags;
    int inlineVtx[4];
    uint8_t inlineEdges[4];
};

struct MapFace {
    int deg;
    int* tv;
    int inlineTV[4];
};

struct UVW {
    float x, y, z;
};

struct Channel {
    uint32_t flags;
    int numv;
    int numf;
    UVW* v;
    MapFace* f;
};

struct Record {
    int degree;
    int matID;
    int* indices;
};

constexpr uint32_t kDead = 0x2;
constexpr uint8_t kEdgeVisible = 0x1;
constexpr int kMaxThreads = 256;

struct Mesh {
    int numv = 0;
    int numf = 0;
    Vert* v = nullptr;
    Face* f = nullptr;
    int numm = 0;
    Channel* maps = nullptr;
};

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "contract floor: %s\n", what);
    std::abort();
}

// Share k of t of count elements.
inline std::pair<int, int> Share(int count, int k, int t) {
    return {static_cast<int>(int64_t(count) * k / t),
            static_cast<int>(int64_t(count) * (k + 1) / t)};
}

// Helper threads started once; a job runs share 0 on the calling thread and share k on helper k.
// An idle helper spins a little, then sleeps on its own mailbox until the next job for it.
class Pool {
public:
    explicit Pool(int helpers) : helpers(std::min(helpers, kMaxThreads - 1)) {
        for (int i = 0; i < this->helpers; ++i) threads.emplace_back([this, i] { Serve(i); });
    }
    ~Pool() {
        stop.store(true);
        for (int i = 0; i < helpers; ++i) Post(i);
        for (std::thread& t : threads) t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    int MaxThreads() const { return helpers + 1; }

    // work(k, t) for every share k of t threads; returns once all have ended.
    template <class Work>
    void Run(int t, Work& work) {
        t = std::max(1, std::min(t, MaxThreads()));
        if (t == 1) {
            work(0, 1);
            return;
        }
        job = &Call<Work>;
        jobWork = &work;
        jobThreads = t;
        done.store(0, std::memory_order_relaxed);
        for (int i = 0; i < t - 1; ++i) Post(i);
        work(0, t);
        while (done.load(std::memory_order_acquire) != t - 1) _mm_pause();
    }

private:
    struct alignas(64) Mailbox {
        std::atomic<uint32_t> posted{0};
        std::atomic<int> sleeping{0};
    };

    template <class Work>
    static void Call(void* work, int k, int t) {
        (*static_cast<Work*>(work))(k, t);
    }

    void Post(int i) {
        mail[i].posted.fetch_add(1);
        if (mail[i].sleeping.load()) WakeByAddressSingle(&mail[i].posted);
    }

    void Serve(int i) {
        Mailbox& box = mail[i];
        uint32_t seen = 0;
        for (;;) {
            uint32_t now = box.posted.load(std::memory_order_acquire);
            for (int spin = 0; now == seen && spin < kSpins; ++spin) {
                _mm_pause();
                now = box.posted.load(std::memory_order_acquire);
            }
            if (now == seen) {
                box.sleeping.store(1);
                // Returns at once when a post came in since the load above.
                WaitOnAddress(&box.posted, &seen, sizeof seen, INFINITE);
                box.sleeping.store(0);
                continue;
            }
            seen = now;
            if (stop.load()) return;
            job(jobWork, i + 1, jobThreads);
            done.fetch_add(1, std::memory_order_release);
        }
    }

    // A fraction of a millisecond: the next job of an evaluation comes well within it.
    static constexpr int kSpins = 20000;

    const int helpers;
    std::vector<std::thread> threads;
    Mailbox mail[kMaxThreads];
    void (*job)(void*, int, int) = nullptr;
    void* jobWork = nullptr;
    int jobThreads = 1;
    alignas(64) std::atomic<int> done{0};
    std::atomic<bool> stop{false};
};

// 16-byte blocks from 64 KiB pages of one reservation. Each thread bumps through a page of its
// own; a page whose blocks are all freed goes back to the pool of pages, and a thread takes the
// lowest free page next, so the blocks of a pass come in address order. A block is freed by the
// thread (the pool's share index) that allocated it.
class SmallBlocks {
public:
    static constexpr size_t kBlock = 16;
    static constexpr size_t kPage = size_t(64) << 10;
    static constexpr int kPerPage = static_cast<int>(kPage / kBlock);
    static constexpr int kPages = 8192;  // 512 MiB

    SmallBlocks() {
        base =
            static_cast<char*>(VirtualAlloc(nullptr, kPage * kPages, MEM_RESERVE, PAGE_NOACCESS));
        if (!base) Fail("cannot reserve the small-block pages");
        for (uint64_t& word : freePages) word = ~uint64_t(0);
    }
    ~SmallBlocks() { VirtualFree(base, 0, MEM_RELEASE); }
    SmallBlocks(const SmallBlocks&) = delete;
    SmallBlocks& operator=(const SmallBlocks&) = delete;

    void* Alloc(int k) {
        Cache& c = caches[k];
        if (c.next == c.end) NewPage(c, k);
        void* p = c.next;
        c.next += kBlock;
        return p;
    }

    void Free(void* p, int k) {
        const int page = static_cast<int>((static_cast<char*>(p) - base) / kPage);
        PageInfo& info = pages[page];
        if (info.owner != k) Fail("a block freed by another thread than its own");
        const int freed = ++info.freed;
        Cache& c = caches[k];
        if (page == c.page) {
            if (freed != static_cast<int>((c.next - Start(page)) / kBlock)) return;
            c.page = -1;
            c.next = c.end = nullptr;
        } else if (freed != kPerPage) {
            return;
        }
        info.freed = 0;
        ReleasePage(page);
    }

private:
    struct alignas(64) Cache {
        int page = -1;
        char* next = nullptr;
        char* end = nullptr;
    };
    // A line each: pages next to each other often belong to different threads.
    struct alignas(64) PageInfo {
        int owner = -1;
        int freed = 0;
    };

    char* Start(int page) const { return base + kPage * page; }

    void NewPage(Cache& c, int k) {
        Lock();
        int page = -1;
        for (int w = 0; w < kPages / 64 && page < 0; ++w)
            if (freePages[w]) {
                unsigned long bit;
                _BitScanForward64(&bit, freePages[w]);
                page = w * 64 + static_cast<int>(bit);
                freePages[w] &= ~(uint64_t(1) << bit);
            }
        if (page < 0) Fail("out of small-block pages");
        if (page >= committed) {
            if (!VirtualAlloc(Start(committed), kPage * (page + 1 - committed), MEM_COMMIT,
                              PAGE_READWRITE))
                Fail("cannot commit a small-block page");
            committed = page + 1;
        }
        Unlock();
        pages[page].owner = k;
        pages[page].freed = 0;
        c.page = page;
        c.next = Start(page);
        c.end = c.next + kPage;
    }

    void ReleasePage(int page) {
        Lock();
        freePages[page / 64] |= uint64_t(1) << (page % 64);
        Unlock();
    }

    void Lock() {
        while (lock.exchange(true, std::memory_order_acquire)) _mm_pause();
    }
    void Unlock() { lock.store(false, std::memory_order_release); }

    char* base = nullptr;
    int committed = 0;
    std::atomic<bool> lock{false};
    uint64_t freePages[kPages / 64];
    PageInfo pages[kPages];
    Cache caches[kMaxThreads];
};

// Whole arrays, made and freed on the calling thread: a freed array is kept and handed back for
// the next request of its size, as any allocator does for a program that asks for the same
// arrays again and again.
class LargeBlocks {
public:
    LargeBlocks() = default;
    ~LargeBlocks() {
        for (const Kept& k : kept) VirtualFree(k.p, 0, MEM_RELEASE);
    }
    LargeBlocks(const LargeBlocks&) = delete;
    LargeBlocks& operator=(const LargeBlocks&) = delete;

    void* Alloc(size_t size) {
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i].size == size) {
                void* p = kept[i].p;
                kept[i] = kept.back();
                kept.pop_back();
                return p;
            }
        void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (!p) Fail("cannot allocate an array");
        return p;
    }

    void Free(void* p, size_t size) {
        if (!p) return;
        if (kept.size() == kKeep) {
            VirtualFree(kept.front().p, 0, MEM_RELEASE);
            kept.erase(kept.begin());
        }
        kept.push_back({p, size});
    }

private:
    struct Kept {
        void* p;
        size_t size;
    };
    static constexpr size_t kKeep = 16;
    std::vector<Kept> kept;
};

// The picked mesh and the base object, both a grid of cols x rows quads on the unit square
// around the origin, and the evaluated state the last evaluation left.
class Evaluation {
public:
    Evaluation(int cols, int rows, const float transform[12])
        : pool(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) - 1) {
        std::memcpy(tm, transform, sizeof tm);
        MakeGrid(picked, cols, rows);
        MakeGrid(base, cols, rows);
    }
    ~Evaluation() {
        Release(states[current]);
        FreeMesh(picked);
        FreeMesh(base);
    }
    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;

    int Threads(int requested) const {
        return requested <= 0 ? pool.MaxThreads() : std::min(requested, pool.MaxThreads());
    }

    // One evaluation on t threads; the result replaces the last one.
    void Run(int t) {
        t = Threads(t);
        Mesh& s = states[current ^ 1];
        const int nv = picked.numv, nf = picked.numf;

        // 1. The state copy.
        s.numv = base.numv;
        s.numf = base.numf;
        s.v = static_cast<Vert*>(large.Alloc(sizeof(Vert) * s.numv));
        s.f = static_cast<Face*>(large.Alloc(sizeof(Face) * s.numf));
        auto copy = [&](int k, int n) {
            auto [v0, v1] = Share(s.numv, k, n);
            std::memcpy(s.v + v0, base.v + v0, sizeof(Vert) * (v1 - v0));
            auto [f0, f1] = Share(s.numf, k, n);
            for (int j = f0; j < f1; ++j) {
                const Face& from = base.f[j];
                Face& to = s.f[j];
                if (from.deg > 4) Fail("a polygon of more than four corners");
                to.deg = from.deg;
                to.vtx = to.inlineVtx;
                to.material = from.material;
                to.smGroup = from.smGroup;
                to.flags = from.flags;
                for (int c = 0; c < 4; ++c) to.inlineVtx[c] = from.vtx[c];
                for (int c = 0; c < 4; ++c) to.inlineEdges[c] = from.inlineEdges[c];
            }
        };
        pool.Run(t, copy);

        // 2. The extraction.
        UVW* uvws = static_cast<UVW*>(large.Alloc(sizeof(UVW) * nv));
        Record* records = static_cast<Record*>(large.Alloc(sizeof(Record) * nf));
        auto extract = [&](int k, int n) {
            auto [v0, v1] = Share(nv, k, n);
            for (int i = v0; i < v1; ++i) {
                const float* p = picked.v[i].p;
                uvws[i].x = p[0] * tm[0] + p[1] * tm[3] + p[2] * tm[6] + tm[9] + 0.5f;
                uvws[i].y = p[0] * tm[1] + p[1] * tm[4] + p[2] * tm[7] + tm[10] + 0.5f;
                uvws[i].z = p[0] * tm[2] + p[1] * tm[5] + p[2] * tm[8] + tm[11];
            }
            auto [f0, f1] = Share(nf, k, n);
            for (int j = f0; j < f1; ++j) {
                const Face& from = picked.f[j];
                Record& r = records[j];
                r.degree = from.deg;
                r.matID = from.material;
                r.indices = static_cast<int*>(small.Alloc(k));
                for (int c = 0; c < 4; ++c) r.indices[c] = from.vtx[c];
            }
        };
        pool.Run(t, extract);

        // 3. The degree check.
        if (nf != s.numf) Fail("face counts differ");
        std::atomic<bool> mismatch{false};
        auto check = [&](int k, int n) {
            auto [f0, f1] = Share(nf, k, n);
            bool differs = false;
            for (int j = f0; j < f1; ++j) differs |= records[j].degree != s.f[j].deg;
            if (differs) mismatch.store(true, std::memory_order_relaxed);
        };
        pool.Run(t, check);
        if (mismatch.load()) Fail("a record's degree differs from its polygon's");

        // 4. The channel, its map faces constructed.
        s.numm = 2;
        s.maps = static_cast<Channel*>(large.Alloc(sizeof(Channel) * 2));
        s.maps[0] = {kDead, 0, 0, nullptr, nullptr};
        Channel& map = s.maps[1];
        map = {0, nv, nf, static_cast<UVW*>(large.Alloc(sizeof(UVW) * nv)),
               static_cast<MapFace*>(large.Alloc(sizeof(MapFace) * nf))};
        auto construct = [&](int k, int n) {
            auto [f0, f1] = Share(nf, k, n);
            for (int j = f0; j < f1; ++j) {
                MapFace& mf = map.f[j];
                mf.deg = 0;
                mf.tv = mf.inlineTV;
                for (int c = 0; c < 4; ++c) mf.inlineTV[c] = 0;
            }
        };
        pool.Run(t, construct);

        // 5. The write, freeing each index array.
        auto write = [&](int k, int n) {
            auto [v0, v1] = Share(nv, k, n);
            std::memcpy(map.v + v0, uvws + v0, sizeof(UVW) * (v1 - v0));
            auto [f0, f1] = Share(nf, k, n);
            for (int j = f0; j < f1; ++j) {
                const Record& r = records[j];
                MapFace& mf = map.f[j];
                if (r.degree > 4) Fail("a record of more than four corners");
                mf.deg = r.degree;
                for (int c = 0; c < r.degree; ++c) mf.tv[c] = r.indices[c];
                small.Free(r.indices, k);
            }
        };
        pool.Run(t, write);

        // 6. The release of the lists and of the previous state.
        large.Free(uvws, sizeof(UVW) * nv);
        large.Free(records, sizeof(Record) * nf);
        Release(states[current]);
        current ^= 1;
    }

    // The state of the last evaluation.
    const Mesh& Result() const { return states[current]; }

private:
    void MakeGrid(Mesh& m, int cols, int rows) {
        const int row = cols + 1;
        m.numv = row * (rows + 1);
        m.numf = cols * rows;
        m.v = static_cast<Vert*>(large.Alloc(sizeof(Vert) * m.numv));
        m.f = static_cast<Face*>(large.Alloc(sizeof(Face) * m.numf));
        for (int i = 0; i < m.numv; ++i)
            m.v[i] = {{float(i % row) / cols - 0.5f, float(i / row) / rows - 0.5f, 0.0f}, 0};
        for (int j = 0; j < m.numf; ++j) {
            Face& f = m.f[j];
            const int v = (j / cols) * row + j % cols;
            f.deg = 4;
            f.vtx = f.inlineVtx;
            f.material = static_cast<uint16_t>(j % cols & 7);
            f.smGroup = 0;
            f.flags = 0;
            f.inlineVtx[0] = v;
            f.inlineVtx[1] = v + 1;
            f.inlineVtx[2] = v + row + 1;
            f.inlineVtx[3] = v + row;
            for (uint8_t& e : f.inlineEdges) e = kEdgeVisible;
        }
    }

    void FreeMesh(Mesh& m) {
        large.Free(m.v, sizeof(Vert) * m.numv);
        large.Free(m.f, sizeof(Face) * m.numf);
        m = Mesh();
    }

    // Every polygon and map face keeps its corners in itself: nothing to visit per face.
    void Release(Mesh& m) {
        for (int mp = 0; mp < m.numm; ++mp) {
            large.Free(m.maps[mp].v, sizeof(UVW) * m.maps[mp].numv);
            large.Free(m.maps[mp].f, sizeof(MapFace) * m.maps[mp].numf);
        }
        large.Free(m.maps, sizeof(Channel) * m.numm);
        FreeMesh(m);
    }

    Pool pool;
    SmallBlocks small;
    LargeBlocks large;
    float tm[12];
    Mesh picked, base;
    Mesh states[2];
    int current = 0;
};

}  // namespace contract_floor
