#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Zeroes a large block past the caches: a plain store first reads the line it writes, which
// moves twice the bytes, and a block of many megabytes would not stay in the cache anyway. What
// is written is seen by other threads once they are synchronised with this one.
inline void StreamZero(void* to, size_t bytes) {
    unsigned char* out = static_cast<unsigned char*>(to);
#if defined(__SSE2__)
    const size_t head = (16 - (reinterpret_cast<uintptr_t>(out) & 15)) & 15;
    if (bytes >= head + 64) {
        std::memset(out, 0, head);
        out += head;
        bytes -= head;
        const __m128i zero = _mm_setzero_si128();
        for (; bytes >= 64; bytes -= 64, out += 64) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(out), zero);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + 16), zero);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + 32), zero);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + 48), zero);
        }
        _mm_sfence();
    }
#endif
    std::memset(out, 0, bytes);
}
