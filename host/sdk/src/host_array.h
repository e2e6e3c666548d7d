#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "bulk_work.h"
#include "hostsdk/heap.h"

// What the new elements of a resized array hold: values (plain records zeroed), or, for plain
// records that the caller is about to write in full, whatever the storage held.
enum class NewElements { Initialised, Unset };

// Element types that rarely own memory say when none does (NoneOwnsMemory).
template <class T, class = void>
struct SaysWhenNoneOwnsMemory : std::false_type {};
template <class T>
struct SaysWhenNoneOwnsMemory<T, std::void_t<decltype(T::NoneOwnsMemory())>> : std::true_type {};

template <class T>
bool MayOwnMemory() {
    if constexpr (std::is_trivially_destructible<T>::value) return false;
    if constexpr (SaysWhenNoneOwnsMemory<T>::value) return !T::NoneOwnsMemory();
    return true;
}

// The element-wise steps of the calls below, over [from, to), in runs side by side when the
// array is large. Elements that own nothing are not visited to be destroyed.
template <class T>
void DestroyElements(T* data, int from, int to) {
    if (MayOwnMemory<T>())
        if (to > from)
            ForEachRun(size_t(to - from), sizeof(T), [=](size_t first, size_t last) {
                for (size_t i = first; i < last; ++i) data[from + i].~T();
            });
}

template <class T>
void ConstructElements(T* data, int from, int to) {
    if (to > from)
        ForEachRun(size_t(to - from), sizeof(T), [=](size_t first, size_t last) {
            for (size_t i = first; i < last; ++i) new (data + from + i) T();
        });
}

// Copies n elements into raw storage.
template <class T>
void CopyElementsInto(T* to, const T* from, int n) {
    if (n <= 0) return;
    ForEachRun(size_t(n), sizeof(T), [=](size_t first, size_t last) {
        if constexpr (std::is_trivially_copyable<T>::value)
            std::memcpy(to + first, from + first, sizeof(T) * (last - first));
        else
            for (size_t i = first; i < last; ++i) new (to + i) T(from[i]);
    });
}

// Moves n elements into raw storage.
template <class T>
void MoveElementsInto(T* to, T* from, int n) {
    if (n <= 0) return;
    ForEachRun(size_t(n), sizeof(T), [=](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) new (to + i) T(std::move(from[i]));
    });
}

// Arrays of the geometry classes live on the host heap, so that any module may read them and
// the host alone sizes and frees them. With keep, the first elements survive a resize, and a
// shrink keeps the storage, so it never fails. False, changing nothing, when the heap cannot
// hold the new size.
template <class T>
bool ResizeHostArray(T*& data, int& count, int newCount, bool keep,
                     NewElements fill = NewElements::Initialised) {
    if (newCount < 0 || static_cast<size_t>(newCount) > SIZE_MAX / sizeof(T)) return false;
    if (keep && newCount > 0 && newCount <= count) {
        DestroyElements(data, newCount, count);
        count = newCount;
        return true;
    }
    if constexpr (std::is_trivially_copyable<T>::value) {
        if (newCount == 0) {
            HostFree(data);
            data = nullptr;
            count = 0;
            return true;
        }
        // An array that has the count already keeps its storage.
        T* grown = data;
        if (newCount != count) {
            const size_t bytes = sizeof(T) * static_cast<size_t>(newCount);
            grown = static_cast<T*>(keep ? HostRealloc(data, bytes) : HostMalloc(bytes));
            if (!grown) return false;
            if (!keep) HostFree(data);
        }
        const int kept = keep ? (count < newCount ? count : newCount) : 0;
        if (fill == NewElements::Initialised) ConstructElements(grown, kept, newCount);
        data = grown;
        count = newCount;
        return true;
    } else {
        T* grown = nullptr;
        if (newCount > 0) {
            grown = static_cast<T*>(HostMalloc(sizeof(T) * static_cast<size_t>(newCount)));
            if (!grown) return false;
        }
        const int kept = keep ? (count < newCount ? count : newCount) : 0;
        MoveElementsInto(grown, data, kept);
        ConstructElements(grown, kept, newCount);
        DestroyElements(data, 0, count);
        HostFree(data);
        data = grown;
        count = newCount;
        return true;
    }
}

// Gives entries from to n of an array the value of a new element.
template <class T>
void FillNew(T* data, int from, int n) {
    if (n > from)
        ForEachRun(size_t(n - from), sizeof(T), [=](size_t first, size_t last) {
            for (size_t i = first; i < last; ++i) data[from + i] = T();
        });
}

// Frees an array made by ResizeHostArray.
template <class T>
void FreeHostArray(T*& data, int& count) {
    ResizeHostArray(data, count, 0, false);
}

// Makes `data` an element-by-element copy of `from`.
template <class T>
bool CopyHostArray(T*& data, int& count, const T* from, int fromCount) {
    if constexpr (std::is_trivially_copyable<T>::value) {
        // Plain records are copied straight into new storage: zeroing it first would write every
        // byte twice.
        if (fromCount <= 0) return ResizeHostArray(data, count, 0, false);
        const size_t bytes = sizeof(T) * static_cast<size_t>(fromCount);
        T* copy = static_cast<T*>(HostMalloc(bytes));
        if (!copy) return false;
        CopyElementsInto(copy, from, fromCount);
        HostFree(data);
        data = copy;
        count = fromCount;
    } else {
        // Each element is copied into place in one step, not made empty and then assigned.
        T* copy = nullptr;
        if (fromCount > 0) {
            copy = static_cast<T*>(HostMalloc(sizeof(T) * static_cast<size_t>(fromCount)));
            if (!copy) return false;
            CopyElementsInto(copy, from, fromCount);
        }
        DestroyElements(data, 0, count);
        HostFree(data);
        data = copy;
        count = fromCount < 0 ? 0 : fromCount;
    }
    return true;
}
