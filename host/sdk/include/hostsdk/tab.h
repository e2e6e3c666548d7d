#pragma once

#include <cstring>
#include <type_traits>

#include "hostsdk/heap.h"
#include "hostsdk/win_types.h"

extern "C" {
// Sets a Tab's count, growing its storage on the host heap when the count exceeds the
// capacity (to exactly the count, plus `extra` elements). Returns the new count, or -1 when
// the storage cannot be had (the Tab is then unchanged).
HOSTSDK_API int TBSetCount(void** storage, int* count, int* capacity, int newCount, int extra,
                           size_t elementSize);
// Releases a Tab's storage and sets the pointer to null.
HOSTSDK_API void zfree(void** storage);
}

// Counted array of plain records on the host heap. Elements are copied bitwise: no
// constructor or destructor runs per element, so a record that owns memory is released by
// the Tab's owner before the Tab.
template <class T>
class Tab : public MaxHeapOperators {
    static_assert(std::is_trivially_copyable<T>::value, "Tab holds plain records only");

public:
    Tab() = default;
    Tab(const Tab& other) { *this = other; }
    Tab& operator=(const Tab& other) {
        if (this != &other) {
            SetCount(other.count, TRUE);
            if (count > 0) std::memcpy(th, other.th, sizeof(T) * count);
        }
        return *this;
    }
    ~Tab() { zfree(reinterpret_cast<void**>(&th)); }

    int Count() const { return count; }
    int Capacity() const { return capacity; }
    void ZeroCount() { count = 0; }
    // The count becomes n; the storage grows when needed and, with resize, is trimmed to n.
    int SetCount(int n, BOOL resize = TRUE) {
        if (n < 0) return -1;
        if (n <= capacity) {
            count = n;
            if (resize && n < capacity) Resize(n);
            return n;
        }
        return TBSetCount(reinterpret_cast<void**>(&th), &count, &capacity, n, 0, sizeof(T));
    }
    // Capacity becomes n (at least the count).
    bool Resize(int n) {
        if (n < count) n = count;
        if (n == 0) {
            zfree(reinterpret_cast<void**>(&th));
            capacity = 0;
            return true;
        }
        void* p = HostRealloc(th, sizeof(T) * static_cast<size_t>(n));
        if (!p) return false;
        th = static_cast<T*>(p);
        capacity = n;
        return true;
    }
    void Shrink() { Resize(count); }
    // Releases the storage: count and capacity become 0.
    void Init() {
        zfree(reinterpret_cast<void**>(&th));
        count = capacity = 0;
    }
    int Append(int num, const T* elements, int extra = 0) {
        const int at = count;
        if (TBSetCount(reinterpret_cast<void**>(&th), &count, &capacity, count + num, extra,
                       sizeof(T)) < 0)
            return -1;
        if (num > 0) std::memcpy(th + at, elements, sizeof(T) * num);
        return at;
    }
    int Delete(int start, int num) {
        if (start < 0 || num <= 0 || start >= count) return count;
        if (start + num > count) num = count - start;
        std::memmove(th + start, th + start + num, sizeof(T) * (count - start - num));
        count -= num;
        return count;
    }

    T& operator[](int i) { return th[i]; }
    const T& operator[](int i) const { return th[i]; }
    T* Addr(int i) { return th + i; }
    const T* Addr(int i) const { return th + i; }

private:
    T* th = nullptr;
    int count = 0;
    int capacity = 0;
};
