#pragma once

#include <windows.h>

#include <string>

#include "core/host.h"
#include "tests/support/scratch_folder.h"

// While it lives, the host's plug-in configuration folder is a scratch folder of its own, so
// that a test reads and writes a Tavrin.ini no other test sees.
class SettingsFolder {
public:
    explicit SettingsFolder(const char* name)
        : folder(name), before(GetCOREInterface()->GetDir(APP_PLUGCFG_DIR)) {
        GetCOREInterface()->SetDir(APP_PLUGCFG_DIR, folder.path.c_str());
    }
    ~SettingsFolder() { GetCOREInterface()->SetDir(APP_PLUGCFG_DIR, before.c_str()); }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

    std::string Ini() const { return folder.File("Tavrin.ini"); }
    // Writes a key of [Tavrin]; a null value removes it.
    void Set(const char* key, const char* value) const {
        WritePrivateProfileStringA("Tavrin", key, value, Ini().c_str());
    }
    // A key of [Tavrin], or "(missing)".
    std::string Get(const char* key) const {
        char value[256] = "";
        GetPrivateProfileStringA("Tavrin", key, "(missing)", value, sizeof value, Ini().c_str());
        return value;
    }
    void Remove() const { DeleteFileA(Ini().c_str()); }

private:
    ScratchFolder folder;
    std::string before;
};
