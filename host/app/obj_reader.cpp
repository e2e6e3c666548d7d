#include "host/app/obj_reader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "common/system_message.h"
#include "host/app/obj_lines.h"
#include "host/app/progress.h"

namespace {

// The file is cut into runs of whole lines of about this size, parsed side by side.
constexpr uint64_t kRunSize = uint64_t(4) << 20;
// Parsing gains little past this many threads (measured on 16 cores), and the rest of the
// machine is left to other work.
constexpr unsigned kMostThreads = 8;
// Files of this size and more are read with word of progress.
constexpr uint64_t kProgressBytes = uint64_t(32) << 20;

std::string SystemReason(DWORD code) {
    if (code == ERROR_FILE_NOT_FOUND) return "there is no such file";
    const char* reason = FileErrorReason(code);
    return reason ? reason : "system error " + std::to_string(code);
}

struct HandleCloser {
    void operator()(void* h) const { CloseHandle(h); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

// Null when the file cannot be opened; GetLastError tells why.
FileHandle OpenForReading(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return FileHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// Text read for one run; kept by a thread from one run to the next.
struct TextBuffer {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    size_t capacity = 0;

    void Reserve(size_t n) {
        if (n <= capacity) return;
        // A long line is read a little at a time: grow by halves, not by each piece.
        n = std::max(n, capacity + capacity / 2);
        std::unique_ptr<char[]> grown(new char[n]);
        if (size) std::memcpy(grown.get(), bytes.get(), size);
        bytes = std::move(grown);
        capacity = n;
    }
};

// Reads the run-th run of whole lines. Run i starts after the first line feed at or after byte
// i * kRunSize - 1 (run 0 at the start of the file) and ends where run i + 1 starts, so that
// each run can be found on its own; a run within a long line is empty.
class RunReader {
public:
    // From the file, or from what was read of a pipe when piped is not null.
    RunReader(HANDLE file, uint64_t size, const std::string* piped)
        : file(file), size(size), piped(piped) {}

    // The run's text into text, from begin; false with the system's error code.
    bool Read(uint64_t run, TextBuffer& text, size_t& begin, DWORD& error) {
        const uint64_t from = run == 0 ? 0 : run * kRunSize - 1;
        const uint64_t to = std::min(size, (run + 1) * kRunSize);
        text.size = 0;
        if (!Append(from, size_t(to - from), text, error)) return false;
        begin = 0;
        if (run > 0) {
            const void* feed = std::memchr(text.bytes.get(), '\n', text.size);
            if (!feed) {
                text.size = 0;
                return true;
            }
            begin = size_t(static_cast<const char*>(feed) - text.bytes.get()) + 1;
        }
        // The run's last line ends at the next line feed.
        for (uint64_t at = to; at < size && text.size > 0 && text.bytes[text.size - 1] != '\n';) {
            const size_t had = text.size;
            if (!Append(at, size_t(std::min<uint64_t>(size - at, kTail)), text, error))
                return false;
            if (text.size == had) break;
            at += text.size - had;
            const void* feed = std::memchr(text.bytes.get() + had, '\n', text.size - had);
            if (feed) text.size = size_t(static_cast<const char*>(feed) - text.bytes.get()) + 1;
        }
        return true;
    }

private:
    static constexpr uint64_t kTail = 64 << 10;

    // Reads count bytes at offset to the end of text; fewer when the file has shrunk.
    bool Append(uint64_t offset, size_t count, TextBuffer& text, DWORD& error) {
        text.Reserve(text.size + count);
        if (piped) {
            std::memcpy(text.bytes.get() + text.size, piped->data() + offset, count);
            text.size += count;
            return true;
        }
        while (count > 0) {
            OVERLAPPED at{};
            at.Offset = DWORD(offset);
            at.OffsetHigh = DWORD(offset >> 32);
            DWORD got = 0;
            const DWORD chunk = DWORD(std::min<size_t>(count, size_t(1) << 30));
            if (!ReadFile(file, text.bytes.get() + text.size, chunk, &got, &at)) {
                error = GetLastError();
                if (error == ERROR_HANDLE_EOF) break;
                return false;
            }
            if (got == 0) break;
            text.size += got;
            offset += got;
            count -= got;
        }
        return true;
    }

    HANDLE file;
    uint64_t size;
    const std::string* piped;
};

// Reads a pipe to its end into text; false with the system's error code.
bool ReadPipe(HANDLE pipe, std::string& text, DWORD& error) {
    char block[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(pipe, block, sizeof block, &got, nullptr)) {
            error = GetLastError();
            return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF;
        }
        if (got == 0) return true;
        text.append(block, got);
    }
}

// The parse of the whole file, run by run on several threads, each with a handle of its own
// (or all from what was read of a pipe).
class FileParse {
public:
    FileParse(const std::string& path, uint64_t size, const std::string* piped, Progress* progress)
        : path(path),
          size(size),
          piped(piped),
          progress(progress),
          runs(size_t((size + kRunSize - 1) / kRunSize)) {
        for (std::unique_ptr<ObjLines>& run : runs) run = std::make_unique<ObjLines>();
    }

    // Takes runs until there are none, or one has failed.
    void Work() {
        try {
            const FileHandle file = piped ? nullptr : OpenForReading(path);
            if (!file && !piped) return Stop(GetLastError());
            RunReader reader(file.get(), size, piped);
            TextBuffer text;
            for (size_t run = next++; run < runs.size() && !stopped; run = next++) {
                size_t begin;
                DWORD code = 0;
                if (!reader.Read(run, text, begin, code)) return Stop(code);
                ObjLines& lines = *runs[run];
                ParseObjLines(text.bytes.get() + begin, text.bytes.get() + text.size, run == 0,
                              lines);
                if (!lines.error.empty() || !lines.text) stopped = true;
                Done(text.size - begin);
            }
        } catch (const std::exception&) {
            // Only the lists' memory can fail here.
            outOfMemory = true;
            stopped = true;
        }
    }

    std::vector<std::unique_ptr<ObjLines>>& Runs() { return runs; }
    DWORD readError = 0;
    std::atomic<bool> outOfMemory{false};

private:
    void Stop(DWORD code) {
        std::lock_guard<std::mutex> hold(lock);
        if (!readError) readError = code ? code : ERROR_READ_FAULT;
        stopped = true;
    }

    void Done(size_t bytes) {
        if (!progress) return;
        std::lock_guard<std::mutex> hold(lock);
        parsed += bytes;
        progress->Update(parsed);
    }

    const std::string& path;
    uint64_t size;
    const std::string* piped;
    Progress* progress;
    std::vector<std::unique_ptr<ObjLines>> runs;
    std::atomic<size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex lock;
    uint64_t parsed = 0;
};

unsigned ThreadsFor(const ObjReadOptions& options, size_t runs) {
    return unsigned(std::max<size_t>(1, std::min<size_t>(ObjThreads(options.threads), runs)));
}

// Settles what each run left to the runs before it, in file order, and checks what only the
// whole file can tell. False with why, the line counted from the file's first.
class RunJoiner {
public:
    bool Join(std::vector<std::unique_ptr<ObjLines>>& runs, ObjData& data) {
        for (std::unique_ptr<ObjLines>& run : runs)
            if (!Settle(*run, data)) return false;
        for (size_t i = 0; i < runs.size(); ++i)
            if (!CheckIndices(*runs[i], firstLines[i], data)) return false;
        for (std::unique_ptr<ObjLines>& run : runs) data.parts.push_back(std::move(run->part));
        data.withTexcoords = texMode == 1;
        return true;
    }

    std::string why;

private:
    bool Malformed(long line, const std::string& what) {
        why = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    bool Settle(ObjLines& run, ObjData& data) {
        if (!run.text) {
            why = "is not a text OBJ file";
            return false;
        }
        ObjPart& part = run.part;
        // What the run could not settle alone, taken in line order with its own error.
        long wrongLine = LONG_MAX;
        const char* wrong = nullptr;
        for (const ObjLines::Relative& r : run.relative) {
            int& index = (r.texcoord ? part.texCorners : part.corners)[r.corner];
            index += int(r.texcoord ? data.texcoords : data.positions);
            if (index < 0 && r.line < wrongLine) {
                wrongLine = r.line;
                wrong = r.texcoord ? "a face counts back past the first texture coordinate"
                                   : "a face counts back past the first vertex";
            }
        }
        if (texMode >= 0 && run.texMode >= 0 && run.texMode != texMode &&
            run.texModeLine < wrongLine) {
            wrongLine = run.texModeLine;
            wrong = "some face corners have texture coordinates and others do not";
        }
        if (!run.error.empty() && run.errorLine < wrongLine)
            return Malformed(lineBase + run.errorLine, run.error);
        if (wrong) return Malformed(lineBase + wrongLine, wrong);
        if (texMode < 0) texMode = run.texMode;

        // Material ids go to names as faces first use them.
        std::vector<int> slotIds(run.materialNames.size() + 1, -1);
        for (int& slot : part.materials) {
            int& id = slotIds[size_t(slot)];
            if (id < 0) {
                const std::string& name = slot == 0 ? material : run.materialNames[slot - 1];
                id = materialIds.emplace(name, int(materialIds.size())).first->second;
            }
            slot = id;
        }
        if (!run.materialNames.empty()) material = run.materialNames.back();
        for (DWORD& mask : part.smoothing) {
            if (mask != kInheritedSmoothing) break;
            mask = smoothing;
        }
        if (run.setsSmoothing) smoothing = run.lastSmoothing;

        part.firstPosition = data.positions;
        part.firstTexcoord = data.texcoords;
        part.firstFace = data.faces;
        data.positions += part.positions.size();
        data.texcoords += part.texcoords.size();
        data.faces += part.degrees.size();
        firstLines.push_back(lineBase);
        lineBase += run.lines;
        return true;
    }

    // A face may name a vertex that comes later in the file, but not one past its end.
    bool CheckIndices(const ObjLines& run, long firstLine, const ObjData& data) {
        const bool vertexPast = run.maxVertex >= 0 && size_t(run.maxVertex) >= data.positions;
        const bool texPast = run.maxTexcoord >= 0 && size_t(run.maxTexcoord) >= data.texcoords;
        if (!vertexPast && !texPast) return true;
        const ObjPart& part = run.part;
        size_t at = 0;
        for (size_t f = 0; f < part.degrees.size(); ++f) {
            for (int c = 0; c < part.degrees[f]; ++c, ++at) {
                const char* what = nullptr;
                if (size_t(part.corners[at]) >= data.positions)
                    what = "a vertex";
                else if (!part.texCorners.empty() && size_t(part.texCorners[at]) >= data.texcoords)
                    what = "a texture coordinate";
                if (what)
                    return Malformed(firstLine + run.faceLines[f],
                                     "face " + std::to_string(part.firstFace + f + 1) +
                                         " refers to " + what + " that does not exist");
            }
        }
        return true;
    }

    std::unordered_map<std::string, int> materialIds;
    std::string material;  // in force; faces before any usemtl form a group of their own
    DWORD smoothing = 0;
    int texMode = -1;
    long lineBase = 0;
    std::vector<long> firstLines;  // of each run, before its first line
};

}  // namespace

unsigned ObjThreads(int requested) {
    if (requested > 0) return unsigned(requested);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : std::min(cores, kMostThreads);
}

bool ReadObjFile(const std::string& path, ObjData& data, std::string& error,
                 const ObjReadOptions& options) {
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail("cannot be read: it is a folder");
    LARGE_INTEGER size{};
    // Runs are read by their place in a file; a pipe has none, and is read to its end first.
    std::string piped;
    bool isPipe = false;
    {
        // Opened here first, so that a file that cannot be read is told as such.
        const FileHandle file = OpenForReading(path);
        if (!file) return fail("cannot be read: " + SystemReason(GetLastError()));
        const DWORD type = GetFileType(file.get());
        if (type == FILE_TYPE_PIPE) {
            DWORD code = 0;
            if (!ReadPipe(file.get(), piped, code))
                return fail("cannot be read: " + SystemReason(code));
            isPipe = true;
            size.QuadPart = LONGLONG(piped.size());
        } else if (type != FILE_TYPE_DISK) {
            return fail("cannot be read: it is a device, not a file");
        } else {
            GetFileSizeEx(file.get(), &size);
        }
    }
    std::unique_ptr<Progress> progress;
    if (options.progress && uint64_t(size.QuadPart) >= kProgressBytes)
        progress = std::make_unique<Progress>("reading " + path, uint64_t(size.QuadPart));

    FileParse parse(path, uint64_t(size.QuadPart), isPipe ? &piped : nullptr, progress.get());
    {
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < ThreadsFor(options, parse.Runs().size()); ++i) {
            try {
                helpers.emplace_back(&FileParse::Work, &parse);
            } catch (const std::system_error&) {
                break;  // the threads there are do the work
            }
        }
        parse.Work();
        for (std::thread& helper : helpers) helper.join();
    }
    if (parse.readError) return fail("cannot be read: " + SystemReason(parse.readError));
    if (parse.outOfMemory) return fail("is too large to be held in memory");

    ObjData out;
    RunJoiner joiner;
    if (!joiner.Join(parse.Runs(), out)) return fail(joiner.why);
    if (progress) progress->Finish();
    data = std::move(out);
    return true;
}
