/*
 * Writes an output under a temporary name in the destination's own folder, then moves it over the
 * destination. Open has to succeed before PutInPlace, and until placed is set the destructor
 * deletes the temporary file.
 */
#include "host/app/staged_output.h"

#include <windows.h>

#include "host/app/path_checks.h"
#include "host/app/windows_error.h"

namespace {

std::string FolderOf(const std::string& full) {
    const size_t slash = full.find_last_of('\\');
    return slash == std::string::npos ? "." : full.substr(0, slash + 1);
}

// GetTempFileNameA names a file of at most four hex digits after the prefix.
constexpr char kPrefix[] = "tvr";
constexpr char kLongestName[] = "tvrffff.tmp";

}  // namespace

std::string StagedOutput::LongestTemporaryPath(const std::string& destination) {
    return FolderOf(FullPath(destination)) + kLongestName;
}

StagedOutput::~StagedOutput() {
    if (!temporary.empty() && !placed) DeleteFileA(temporary.c_str());
}

bool StagedOutput::Open(std::string& error) {
    char name[MAX_PATH];
    // With 0 as the number, Windows picks an unused name and creates the file, which reserves it.
    if (!GetTempFileNameA(FolderOf(FullPath(destination)).c_str(), kPrefix, 0, name)) {
        error = destination + ": its folder cannot be written to (" +
                WindowsErrorText(GetLastError()) + ")";
        return false;
    }
    temporary = name;
    return true;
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
