#pragma once

#include <windows.h>

#include <string>

// While it lives, the shell of this process finds http and https addresses handled by a
// browser that cannot be started (its program does not exist), as when none is installed or
// it failed to start: the shell opens nothing and says why in its result. Only this process's
// view of the classes root changes (other test programs share the prefix and its browser).
class UnstartableBrowser {
public:
    UnstartableBrowser()
        : name("Software\\Tavrin tests\\classes " + std::to_string(GetCurrentProcessId())) {
        if (RegCreateKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &classes, nullptr) != ERROR_SUCCESS) {
            classes = nullptr;
            return;
        }
        const std::string command = "\"" + Program() + "\" \"%1\"";
        for (const char* scheme : {"http", "https"}) {
            HKEY open;
            const std::string key = std::string(scheme) + "\\shell\\open\\command";
            if (RegCreateKeyExA(classes, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                KEY_SET_VALUE, nullptr, &open, nullptr) != ERROR_SUCCESS)
                continue;
            RegSetValueExA(open, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>(command.size() + 1));
            RegCloseKey(open);
        }
        overridden = RegOverridePredefKey(HKEY_CLASSES_ROOT, classes) == ERROR_SUCCESS;
    }
    ~UnstartableBrowser() {
        if (overridden) RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        if (!classes) return;
        RegDeleteTreeA(classes, nullptr);
        RegCloseKey(classes);
        RegDeleteKeyA(HKEY_CURRENT_USER, name.c_str());
    }
    UnstartableBrowser(const UnstartableBrowser&) = delete;
    UnstartableBrowser& operator=(const UnstartableBrowser&) = delete;

    // Whether the shell of this process now sees the unstartable browser.
    bool Installed() const { return overridden; }
    static std::string Program() { return "C:\\no such folder\\no_browser.exe"; }

private:
    std::string name;
    HKEY classes = nullptr;
    bool overridden = false;
};
