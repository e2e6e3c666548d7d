#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/automation/plugins.h"
#include "tests/support/scratch_folder.h"

// What the shell opens for this process, seen through url_recorder.exe: it is made the handler
// of http, https and tavrin-recorder addresses in the test prefix (the classes root, which
// wine keeps under HKLM; it does not read per-user classes), and writes each address into a
// log of this process's own, named in the environment it inherits.
class OpenedPages {
public:
    static constexpr char kRecorderScheme[] = "tavrin-recorder";

    OpenedPages() : folder("opened") {
        log = folder.File("opened.log");
        DeleteFileA(log.c_str());
        SetEnvironmentVariableA("TAVRIN_OPENED_LOG", log.c_str());
        const std::string command = "\"" + Recorder() + "\" \"%1\"";
        for (const char* scheme : {"http", "https", kRecorderScheme}) Register(scheme, command);
    }
    ~OpenedPages() {
        WaitForRecorders();
        SetEnvironmentVariableA("TAVRIN_OPENED_LOG", nullptr);
    }

    static std::string Recorder() { return automation::ExecutableDir() + "\\url_recorder.exe"; }

    // Every address opened so far, once each recorder the shell started has ended, in the order
    // the recorders wrote them: two pages opened in a row may come in either order.
    std::vector<std::string> Opened() {
        // The shell may start the recorder after it returns, and not always as a child of this
        // process: wait until no recorder runs and the log has stayed as it is for a while.
        std::vector<std::string> lines = Logged();
        for (int quiet = 0, tries = 0; quiet < 10 && tries < 200; ++tries) {
            Sleep(50);
            std::vector<std::string> now = Logged();
            quiet = RunningRecorders() == 0 && now == lines ? quiet + 1 : 0;
            lines.swap(now);
        }
        return lines;
    }

private:
    std::vector<std::string> Logged() const {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static void Register(const char* scheme, const std::string& command) {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, scheme, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueExA(key, "URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
        HKEY open;
        if (RegCreateKeyExA(key, "shell\\open\\command", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &open, nullptr) == ERROR_SUCCESS) {
            RegSetValueExA(open, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>(command.size() + 1));
            RegCloseKey(open);
        }
        RegCloseKey(key);
    }

    // Waits (at most ten seconds) until no recorder runs, whoever started it.
    static void WaitForRecorders() {
        for (int tries = 0; tries < 200 && RunningRecorders() > 0; ++tries) Sleep(50);
    }
    static int RunningRecorders() {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return 0;
        PROCESSENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        int n = 0;
        for (BOOL ok = Process32First(snapshot, &entry); ok; ok = Process32Next(snapshot, &entry))
            n += lstrcmpiA(entry.szExeFile, "url_recorder.exe") == 0;
        CloseHandle(snapshot);
        return n;
    }

    ScratchFolder folder;
    std::string log;
};
