/*
 * Keeps its own heap copy of a C string, with a null pointer standing for the empty string, which
 * data() hands out as "". Assignment and appending both build the new buffer before they free the
 * old one.
 */
#pragma once

#include <cstring>

#include "hostsdk/heap.h"

// Narrow string on the host heap, so that one module may release what another made.
class CStr : public MaxHeapOperators {
public:
    CStr() = default;
    CStr(const char* s) { Assign(s); }
    CStr(const CStr& other) { Assign(other.text); }
    CStr& operator=(const CStr& other) {
        if (this != &other) Assign(other.text);
        return *this;
    }
    CStr& operator=(const char* s) {
        Assign(s);
        return *this;
    }
    ~CStr() { HostFree(text); }

    const char* data() const { return text ? text : ""; }
    operator const char*() const { return data(); }
    int Length() const { return text ? static_cast<int>(std::strlen(text)) : 0; }
    bool isNull() const { return Length() == 0; }
    bool operator==(const char* s) const { return std::strcmp(data(), s ? s : "") == 0; }
    bool operator!=(const char* s) const { return !(*this == s); }
    CStr& operator+=(const char* s) {
        const size_t a = Length(), b = s ? std::strlen(s) : 0;
        char* joined = static_cast<char*>(HostMalloc(a + b + 1));
        // On a failed allocation the old text stays as it was.
        if (!joined) return *this;
        std::memcpy(joined, data(), a);
        // The extra byte is the terminator: "ab" += "cd" allocates 5 bytes and copies 2, then 3.
        std::memcpy(joined + a, s ? s : "", b + 1);
        HostFree(text);
        text = joined;
        return *this;
    }

private:
    void Assign(const char* s) {
        char* copy = nullptr;
        if (s && *s) {
            const size_t n = std::strlen(s) + 1;
            copy = static_cast<char*>(HostMalloc(n));
            if (copy) std::memcpy(copy, s, n);
        }
        // Freed only after the copy, so s may point into the current text. Null, empty input or a
        // failed allocation leaves the string empty.
        HostFree(text);
        text = copy;
    }

    char* text = nullptr;
};
