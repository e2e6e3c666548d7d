#pragma once

#include <windows.h>

#include <cstring>
#include <initializer_list>
#include <list>
#include <mutex>
#include <set>
#include <vector>

// While it lives, sees the thread-pool work that loaded modules (the plug-ins) hand out: it
// takes the place of CreateThreadpoolWork in each module's import table, counts the work items
// they create, and records the thread each of their callbacks runs on. One probe at a time.
class ThreadPoolProbe {
public:
    explicit ThreadPoolProbe(std::initializer_list<const char*> modules) {
        active = this;
        for (const char* module : modules)
            if (void** slot = ImportSlot(module)) {
                original = reinterpret_cast<CreateWork>(*slot);
                Write(slot, reinterpret_cast<void*>(&Create));
                slots.push_back(slot);
            }
    }
    ~ThreadPoolProbe() {
        for (void** slot : slots) Write(slot, reinterpret_cast<void*>(original));
        active = nullptr;
    }
    ThreadPoolProbe(const ThreadPoolProbe&) = delete;
    ThreadPoolProbe& operator=(const ThreadPoolProbe&) = delete;

    // The modules whose import the probe took over.
    size_t Modules() const { return slots.size(); }
    int WorkCreated() {
        std::lock_guard<std::mutex> hold(lock);
        return created;
    }
    // The threads the modules' work callbacks ran on.
    std::set<DWORD> Threads() {
        std::lock_guard<std::mutex> hold(lock);
        return threads;
    }

private:
    using CreateWork = PTP_WORK(WINAPI*)(PTP_WORK_CALLBACK, PVOID, PTP_CALLBACK_ENVIRON);
    struct Wrapped {
        PTP_WORK_CALLBACK callback;
        PVOID context;
    };

    // A module's import table entry of CreateThreadpoolWork, found by name; null when the
    // module is not loaded or does not import it.
    static void** ImportSlot(const char* module) {
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(module));
        if (!base) return nullptr;
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& dir =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (!dir.VirtualAddress) return nullptr;
        for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
             d->Name; ++d) {
            if (!d->OriginalFirstThunk) continue;
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
            auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++entries) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                auto* byName =
                    reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name),
                                "CreateThreadpoolWork") == 0)
                    return reinterpret_cast<void**>(&entries->u1.Function);
            }
        }
        return nullptr;
    }

    static void Write(void** slot, void* function) {
        DWORD was;
        VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was);
        *slot = function;
        VirtualProtect(slot, sizeof *slot, was, &was);
    }

    static PTP_WORK WINAPI Create(PTP_WORK_CALLBACK callback, PVOID context,
                                  PTP_CALLBACK_ENVIRON environment) {
        ThreadPoolProbe* probe = active;
        std::lock_guard<std::mutex> hold(probe->lock);
        ++probe->created;
        probe->wrapped.push_back(Wrapped{callback, context});
        return probe->original(&Run, &probe->wrapped.back(), environment);
    }

    static void CALLBACK Run(PTP_CALLBACK_INSTANCE instance, PVOID context, PTP_WORK work) {
        auto* w = static_cast<Wrapped*>(context);
        {
            std::lock_guard<std::mutex> hold(active->lock);
            active->threads.insert(GetCurrentThreadId());
        }
        w->callback(instance, w->context, work);
    }

    static inline ThreadPoolProbe* active = nullptr;
    std::vector<void**> slots;
    CreateWork original = nullptr;
    std::mutex lock;
    int created = 0;
    std::set<DWORD> threads;
    std::list<Wrapped> wrapped;  // a list: the callbacks hold pointers into it
};
