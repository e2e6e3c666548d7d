/*
 * Grows and frees the raw storage behind a Tab.
 */
#include "hostsdk/tab.h"

#include <climits>
#include <cstdint>

extern "C" {

int TBSetCount(void** storage, int* count, int* capacity, int newCount, int extra,
               size_t elementSize) {
    if (newCount < 0 || extra < 0) return -1;
    // A smaller count keeps the storage and capacity. On failure the pointer, count and capacity
    // stay as they were.
    if (newCount > *capacity) {
        const int64_t wanted = int64_t(newCount) + extra;
        // The spare room is given up if it would take the capacity past INT_MAX.
        const int grown = wanted > INT_MAX ? newCount : static_cast<int>(wanted);
        if (elementSize != 0 && static_cast<size_t>(grown) > SIZE_MAX / elementSize) return -1;
        void* p = HostRealloc(*storage, elementSize * static_cast<size_t>(grown));
        if (!p) return -1;
        *storage = p;
        *capacity = grown;
    }
    *count = newCount;
    return newCount;
}

void zfree(void** storage) {
    HostFree(*storage);
    *storage = nullptr;
}

}  // extern "C"
