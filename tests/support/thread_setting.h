#pragma once

#include <windows.h>

#include <string>

#include "core/host.h"
#include "tests/support/scratch_folder.h"

// While it lives, the host's plug-in configuration folder is a scratch folder whose Tavrin.ini
// holds the given Threads setting (none for a negative count).
class ThreadSetting {
public:
    explicit ThreadSetting(int threads) : before(GetCOREInterface()->GetDir(APP_PLUGCFG_DIR)) {
        GetCOREInterface()->SetDir(APP_PLUGCFG_DIR, folder.path.c_str());
        Set(threads);
    }
    ~ThreadSetting() { GetCOREInterface()->SetDir(APP_PLUGCFG_DIR, before.c_str()); }
    void Set(int threads) {
        const std::string ini = folder.File("Tavrin.ini");
        if (threads < 0) {
            DeleteFileA(ini.c_str());
            return;
        }
        WritePrivateProfileStringA("Tavrin", "Threads", std::to_string(threads).c_str(),
                                   ini.c_str());
    }

private:
    ScratchFolder folder{"plugcfg"};
    std::string before;
};
