#pragma once

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/app/obj_reader.h"
#include "host/app/output_file.h"
#include "host/app/progress.h"
#include "hostsdk/point3.h"

// Items (for an OBJ file its vertex, texture vertex and face lines) are formatted in runs of
// this many, each run on whichever thread is free, and written in file order. A run of face
// lines of a million-vertex mesh is about half a megabyte: small enough that the runs held at
// once cost little next to the mesh, large enough that a run's hand-over costs nothing.
constexpr size_t kRunItems = size_t(1) << 13;
// Runs held at once per formatting thread: enough that no thread waits for the writer.
constexpr size_t kRunsPerThread = 2;

// The text of one run: floats as the shortest text that reads back as the same float, indices
// counted from 1. Its room is kept from one run to the next and never filled in advance, so
// what it holds is what the largest run it formatted wrote.
class RunText {
public:
    void Clear() { size = 0; }
    const char* Data() const { return text.get(); }
    size_t Size() const { return size; }
    size_t Capacity() const { return capacity; }

    // Makes room for n more characters.
    void Room(size_t n) {
        if (capacity - size >= n) return;
        const size_t grown = std::max(capacity * 2, size + n);
        std::unique_ptr<char[]> bigger(new char[grown]);
        if (size) std::memcpy(bigger.get(), text.get(), size);
        text = std::move(bigger);
        capacity = grown;
    }
    void Text(const char* s, size_t n) {
        std::memcpy(text.get() + size, s, n);
        size += n;
    }
    void Char(char c) { text[size++] = c; }
    void Float(float value) { Advance(std::to_chars(At(), At() + 16, value).ptr); }
    void Index(int index) { Advance(std::to_chars(At(), At() + 12, index + 1).ptr); }
    void Number(int value) { Advance(std::to_chars(At(), At() + 12, value).ptr); }
    void Point(const char* key, size_t keySize, const Point3& p) {
        Text(key, keySize);
        Float(p.x);
        Char(' ');
        Float(p.y);
        Char(' ');
        Float(p.z);
        Char('\n');
    }

private:
    char* At() { return text.get() + size; }
    void Advance(char* to) { size = size_t(to - text.get()); }

    std::unique_ptr<char[]> text;
    size_t size = 0;
    size_t capacity = 0;
};

// Formats a file's items run by run on several threads and writes the runs in order as they
// are done, so that the formatting of a large object takes a fraction of one thread's time
// while the file grows as it would from one thread. At most kRunsPerThread runs per thread are
// held at once: a thread that is that far ahead of the file waits for it.
class RunWriter {
public:
    // threads: formatting threads, 0 for as many as suit the machine.
    RunWriter(OutputFile& file, Progress* progress, size_t items, unsigned threads = 0)
        : file(file),
          progress(progress),
          items(items),
          runs((items + kRunItems - 1) / kRunItems),
          threads(unsigned(std::min<size_t>(ObjThreads(int(threads)), runs))) {}

    // format(first, last, text) appends the text of items [first, last) to text.
    template <class Items>
    bool Write(const Items& format, std::string& error) {
        if (threads <= 1) return WriteInline(format, error);
        slotCount = size_t(threads) * kRunsPerThread;
        slots = std::make_unique<Slot[]>(slotCount);
        std::vector<std::thread> formatters;
        for (unsigned i = 0; i < threads; ++i) {
            try {
                formatters.emplace_back([this, &format] { FormatRuns(format); });
            } catch (const std::system_error&) {
                break;  // the threads there are do the work
            }
        }
        if (formatters.empty()) return WriteInline(format, error);
        WriteInOrder(error);
        for (std::thread& formatter : formatters) formatter.join();
        if (outOfMemory) error = file.Path() + ": cannot be written: the host is out of memory";
        return error.empty();
    }

    // The room for text the writer held, all runs together, once Write is done.
    size_t TextHeld() const {
        size_t held = inlineText.Capacity();
        for (size_t i = 0; i < slotCount; ++i) held += slots[i].text.Capacity();
        return held;
    }

private:
    // Each thread is woken only for what it waits on: under wine every wake is a call to the
    // server, and a run's hand-over is otherwise cheap.
    struct Slot {
        RunText text;
        size_t run = SIZE_MAX;          // the run whose text it holds, once formatted
        std::condition_variable freed;  // for the formatter of its next run
    };

    size_t First(size_t run) const { return run * kRunItems; }
    size_t Last(size_t run) const { return std::min(items, (run + 1) * kRunItems); }

    template <class Items>
    bool WriteInline(const Items& format, std::string& error) {
        for (size_t run = 0; run < runs; ++run) {
            inlineText.Clear();
            format(First(run), Last(run), inlineText);
            if (!file.Write(inlineText.Data(), inlineText.Size(), error)) return false;
            if (progress) progress->Update(Last(run));
        }
        return true;
    }

    // A formatting thread: takes the next run, waits for its slot to be written out, fills it.
    template <class Items>
    void FormatRuns(const Items& format) {
        try {
            for (;;) {
                std::unique_lock<std::mutex> hold(lock);
                const size_t run = next++;
                if (run >= runs) return;
                Slot& slot = slots[run % slotCount];
                slot.freed.wait(hold, [&] { return stopped || run < written + slotCount; });
                if (stopped) return;
                hold.unlock();
                slot.text.Clear();
                format(First(run), Last(run), slot.text);
                hold.lock();
                slot.run = run;
                if (run == written) formatted.notify_one();
            }
        } catch (const std::bad_alloc&) {
            std::lock_guard<std::mutex> hold(lock);
            outOfMemory = true;
            Stop();
        }
    }

    // With the lock held.
    void Stop() {
        stopped = true;
        formatted.notify_one();
        for (size_t i = 0; i < slotCount; ++i) slots[i].freed.notify_all();
    }

    // The calling thread: writes each run as soon as it and every run before it are formatted.
    void WriteInOrder(std::string& error) {
        for (size_t run = 0; run < runs; ++run) {
            Slot& slot = slots[run % slotCount];
            {
                std::unique_lock<std::mutex> hold(lock);
                formatted.wait(hold, [&] { return stopped || slot.run == run; });
                if (stopped) return;
            }
            if (!file.Write(slot.text.Data(), slot.text.Size(), error)) {
                std::lock_guard<std::mutex> hold(lock);
                Stop();
                return;
            }
            if (progress) progress->Update(Last(run));
            std::lock_guard<std::mutex> hold(lock);
            ++written;
            slot.freed.notify_all();
        }
    }

    OutputFile& file;
    Progress* progress;
    const size_t items;
    const size_t runs;
    const unsigned threads;
    RunText inlineText;
    std::unique_ptr<Slot[]> slots;
    size_t slotCount = 0;
    std::mutex lock;
    std::condition_variable formatted;  // for the writer, when the run it waits for is
    size_t next = 0;
    size_t written = 0;
    bool stopped = false;
    bool outOfMemory = false;
};
