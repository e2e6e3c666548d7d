#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

// A folder of its own under the temporary folder, emptied and removed at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name) {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        path = std::string(temp) + "tavrin-" + name + "-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(path.c_str(), nullptr);
    }
    ~ScratchFolder() {
        for (const std::string& f : Files()) DeleteFileA((path + "\\" + f).c_str());
        // A file dialog leaves the process in the folder of the file it chose, and a folder
        // that is a process's current one cannot be removed.
        char current[MAX_PATH];
        const DWORD n = GetCurrentDirectoryA(sizeof current, current);
        if (n > 0 && n < sizeof current && _strnicmp(current, path.c_str(), path.size()) == 0) {
            char temp[MAX_PATH];
            GetTempPathA(sizeof temp, temp);
            SetCurrentDirectoryA(temp);
        }
        RemoveDirectoryA(path.c_str());
    }
    std::string File(const char* name) const { return path + "\\" + name; }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((path + "\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileA(h, &found));
        FindClose(h);
        return names;
    }
    std::string path;
};
