#pragma once

#include <string>

#include "tests/support/settings_folder.h"

// While it lives, the host's plug-in configuration folder is a scratch folder whose Tavrin.ini
// holds the given Threads setting (none for a negative count).
class ThreadSetting {
public:
    explicit ThreadSetting(int threads) { Set(threads); }
    void Set(int threads) {
        if (threads < 0)
            settings.Remove();
        else
            settings.Set("Threads", std::to_string(threads).c_str());
    }

private:
    SettingsFolder settings{"plugcfg"};
};
