#include "host/app/staged_output.h"

#include <windows.h>

#include "host/app/path_checks.h"
#include "host/app/windows_error.h"

namespace {

std::string FolderOf(const std::string& full) {
    const size_t slash = full.find_last_of('\\');
    return slash == std::string::npos ? "." : full.substr(0, slash + 1);
}

}  // namespace

StagedOutput::~StagedOutput() {
    if (!temporary.empty() && !placed) DeleteFileA(temporary.c_str());
}

bool StagedOutput::Open(std::string& error) {
    char name[MAX_PATH];
    if (!GetTempFileNameA(FolderOf(FullPath(destination)).c_str(), "tvr", 0, name)) {
        error = destination + ": its folder cannot be written to (" +
                WindowsErrorText(GetLastError()) + ")";
        return false;
    }
    temporary = name;
    return true;
}

std::string StagedOutput::AtDestination(std::string message) const {
    for (size_t at; !temporary.empty() && (at = message.find(temporary)) != std::string::npos;)
        message.replace(at, temporary.size(), destination);
    return message;
}

bool StagedOutput::PutInPlace(std::string& error) {
    if (!MoveFileExA(temporary.c_str(), destination.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = destination + ": cannot be put in place (" + WindowsErrorText(GetLastError()) + ")";
        return false;
    }
    placed = true;
    return true;
}
