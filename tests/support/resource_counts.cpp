/*
 * Takes the counts that tests compare before and after an operation to find leaked windows and GDI
 * objects. Window counting passes one int by address through the enumeration callbacks; GDI
 * counting asks the system first and walks a handle table only if the answer is 0. Nothing is kept
 * between calls.
 */
#include "tests/support/resource_counts.h"

#include <windows.h>
#include <winternl.h>

#include <cstdint>

namespace test_support {
namespace {

BOOL CALLBACK CountChild(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// EnumChildWindows already reaches grandchildren and deeper, so CountChild must not enumerate
// again, or nested windows would be counted more than once.
BOOL CALLBACK CountTopLevel(HWND w, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    EnumChildWindows(w, CountChild, count);
    return TRUE;
}

// An entry of the GDI handle table the process environment block points at (64-bit layout).
struct GdiHandleEntry {
    uint64_t object;
    uint32_t owner;
    uint16_t unique;  // bit 7: a stock object
    uint8_t type;     // 0: a free entry
    uint8_t flags;
    uint64_t user;
};
constexpr size_t kGdiTableOffset = 0xF8;
constexpr int kGdiTableEntries = 0x10000;

}  // namespace

int ThreadWindowCount() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountTopLevel, reinterpret_cast<LPARAM>(&count));
    return count;
}

int LiveGdiObjects() {
    if (DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return static_cast<int>(n);
    using QueryProcess = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<QueryProcess>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    // A count of -1 means the table could not be reached, so callers must check for a positive
    // count before comparing two results: two failures would compare equal.
    PROCESS_BASIC_INFORMATION basic = {};
    if (!query ||
        query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0)
        return -1;
    const auto* peb = reinterpret_cast<const unsigned char*>(basic.PebBaseAddress);
    const auto* table = *reinterpret_cast<const GdiHandleEntry* const*>(peb + kGdiTableOffset);
    if (!table) return -1;
    int live = 0;
    // Walks every slot, since free entries may lie between live ones.
    for (int i = 0; i < kGdiTableEntries; ++i)
        if (table[i].type && !(table[i].unique & 0x80)) ++live;
    return live;
}

}  // namespace test_support
