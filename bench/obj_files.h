#pragma once

#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>
#include <windows.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The OBJ files of the benchmarks, in the temp folder: a grid of quads as a modelling program
// writes it, and the number parse their baselines make of such a file.

inline std::string TempPath(const std::string& name) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + name;
}

// cols x rows quads over (cols + 1) x (rows + 1) vertices, each with a texture coordinate of its
// own, six decimals. False when the file cannot be written.
inline bool WriteQuadObj(const std::string& path, int cols, int rows) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::vector<char> text(size_t(8) << 20);
    size_t used = 0;
    auto flush = [&](size_t room) {
        if (text.size() - used >= room) return;
        std::fwrite(text.data(), 1, used, out);
        used = 0;
    };
    auto put = [&](const char* s) {
        const size_t n = std::strlen(s);
        std::memcpy(text.data() + used, s, n);
        used += n;
    };
    auto real = [&](double v) {
        used = size_t(std::to_chars(text.data() + used, text.data() + text.size(), v,
                                    std::chars_format::fixed, 6)
                          .ptr -
                      text.data());
    };
    auto whole = [&](int k) {
        used = size_t(std::to_chars(text.data() + used, text.data() + text.size(), k).ptr -
                      text.data());
    };
    const int row = cols + 1;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= cols; ++x) {
            flush(128);
            put("v ");
            real(x * 3.7 / cols - 1.3);
            put(" ");
            real(y * 2.1 / rows + 0.4);
            put(" ");
            real(((x * 7 + y * 3) % 101) * 0.0025 - 0.125);
            put("\n");
        }
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= cols; ++x) {
            flush(128);
            put("vt ");
            real(double(x) / cols);
            put(" ");
            real(double(y) / rows);
            put("\n");
        }
    flush(128);
    put("usemtl grid\ns 1\n");
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            flush(128);
            const int a = y * row + x + 1, c[4] = {a, a + 1, a + row + 1, a + row};
            put("f");
            for (int k : c) {
                put(" ");
                whole(k);
                put("/");
                whole(k);
            }
            put("\n");
        }
    std::fwrite(text.data(), 1, used, out);
    return std::fclose(out) == 0;
}

// The floats of v and vt lines and the integers of f lines, summed.
inline double ParseNumbers(const char* p, const char* end) {
    double sum = 0;
    while (p < end) {
        const char* line = p;
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = feed ? feed : end;
        p = feed ? feed + 1 : end;
        if (line[0] == 'v') {
            for (const char* q = line + (line[1] == 't' ? 2 : 1); q < stop;) {
                while (q < stop && *q == ' ') ++q;
                if (q >= stop) break;
                float value;
                q = fast_float::from_chars(q, stop, value).ptr;
                sum += value;
            }
        } else if (line[0] == 'f') {
            for (const char* q = line + 1; q < stop;) {
                while (q < stop && (*q == ' ' || *q == '/')) ++q;
                if (q >= stop) break;
                int value = 0;
                q = std::from_chars(q, stop, value).ptr;
                sum += value;
            }
        }
    }
    return sum;
}

// Reads an open file through the buffer block by block, a line cut by a block's end kept for the
// next, and parses the numbers of each block's whole lines, which go to lines(begin, end) too.
// Gives the sum of the numbers; a failed read is the benchmark's error.
template <class Lines>
double ParseFileInBlocks(benchmark::State& state, HANDLE file, std::vector<char>& buffer,
                         Lines&& lines) {
    double sum = 0;
    size_t kept = 0;
    for (DWORD got = 1; got > 0;) {
        if (!ReadFile(file, buffer.data() + kept, DWORD(buffer.size() - kept), &got, nullptr))
            state.SkipWithError("read");
        const char* end = buffer.data() + kept + got;
        const char* whole = end;
        while (got > 0 && whole > buffer.data() && whole[-1] != '\n') --whole;
        sum += ParseNumbers(buffer.data(), whole);
        lines(buffer.data(), whole);
        kept = size_t(end - whole);
        std::memmove(buffer.data(), whole, kept);
    }
    return sum;
}
