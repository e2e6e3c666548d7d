/*
 * Judges paths a user gave, answering with an empty string or with a phrase that reads on after
 * the path and a colon. The input, output and folder checks run NameProblem on the spelling first
 * and only then ask the file system through Attributes, an order the later steps rely on.
 * DialogPathProblem looks at spelling and length alone. SameFile compares two paths by full name
 * and then by file identity, and SameFileProblem applies it across a job's inputs and outputs.
 * Nothing is kept between calls, so an answer holds only for the moment it was asked.
 */
#include "host/app/path_checks.h"

#include <shlwapi.h>
#include <windows.h>

#include "host/app/windows_error.h"

namespace {

// The longest full path the host's narrow file calls take, and the longest the frame's file
// dialogs hold (their buffer has 256 characters with the closing NUL).
constexpr size_t kLongestPath = MAX_PATH - 1;
constexpr size_t kLongestDialogPath = 255;
// GetTempFileNameA takes a folder of at most this length; outputs are first written there.
constexpr size_t kLongestOutputFolder = MAX_PATH - 14;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The last part of a path, after its last separator.
std::string LastName(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder of a full path, keeping the separator of a drive's root ("Z:\").
std::string FolderOf(const std::string& full) {
    const size_t slash = full.find_last_of('\\');
    if (slash == std::string::npos) return ".";
    // In "Z:\a.obj" the last separator is at index 2, after the colon, and is kept, because a bare
    // "Z:" would mean the drive's current folder. "Z:\maps\a.obj" gives "Z:\maps".
    return full.substr(0, slash == 2 && full[1] == ':' ? slash + 1 : slash);
}

std::string TooLong(size_t length, size_t most, const char* what) {
    return "is too long: its full path is " + std::to_string(length) + " bytes long, and " + what +
           " take at most " + std::to_string(most);
}

// What makes a path unusable whatever the job does with it.
std::string NameProblem(const std::string& path) {
    if (path.empty()) return "is an empty name";
    if (path.find_first_of("*?") != std::string::npos)
        return "holds a wildcard (* or ?), which names no single file";
    // The device test needs the full form: Windows turns a bare NUL into "\\.\NUL", and only then
    // does the prefix show.
    const std::string full = FullPath(path);
    if (full.rfind("\\\\.\\", 0) == 0) return "is a Windows device name, not a file";
    // The name comes from the path as given, since the full form has already lost trailing dots
    // and spaces. "." and ".." are real folders, and a path ending in a separator has an empty
    // last name, so these pass.
    const std::string name = LastName(path);
    if (name != "." && name != ".." && !name.empty() && (name.back() == '.' || name.back() == ' '))
        return "ends in a dot or a space, which Windows drops from file names";
    if (full.size() > kLongestPath)
        return TooLong(full.size(), kLongestPath, "Windows' file calls");
    return "";
}

// The attributes of an existing path, or why they cannot be had ("no such file" when it is not
// there).
bool Attributes(const std::string& path, DWORD& attributes, std::string& why) {
    attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return true;
    // The error is saved at once, because FindFirstFileA below may replace it before the message
    // is made.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        why = "no such file";
        return false;
    }
    // Wine gives no attributes of a pipe (a FIFO) but lists it in its folder.
    WIN32_FIND_DATAA found;
    // FindFirstFileA treats * and ? as patterns, so the path must already have passed NameProblem,
    // or another file's attributes could come back.
    HANDLE h = FindFirstFileA(path.c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        attributes = found.dwFileAttributes;
        return true;
    }
    why = "cannot be looked at: " + WindowsErrorText(error);
    return false;
}

std::wstring Wide(const std::string& s) {
    // A length of -1 makes the count include the closing NUL: "ab" gives 3 and a string of 2.
    // Empty text gives 1 and a failed conversion 0; both leave w empty.
    const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
    return w;
}

std::string Narrow(const std::wstring& w) {
    // The result is in bytes of the ANSI code page, which can outnumber the characters; the length
    // limits are compared with these bytes.
    const int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
    return s;
}

struct FileIdentity {
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
};

// The backup flag is what lets CreateFileA open a folder as well as a file. id is set only when
// the result is true.
bool IdentityOf(const std::string& path, FileIdentity& id) {
    // No access asked for: the file is only looked at, never read.
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (known) id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return known;
}

}  // namespace

std::string FullPath(const std::string& path) {
    // The narrow call gives nothing for a full path longer than MAX_PATH; the wide one does.
    const std::wstring wide = Wide(path);
    // Without a buffer the call returns the size with the NUL, and with one the length without it:
    // 9, then 8, for "Z:\b.txt". A second result of n or more means the buffer no longer fits, as
    // when the current folder changes in between.
    const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), n, &full[0], nullptr);
    if (written == 0 || written >= n) return path;
    full.resize(written);
    return Narrow(full);
}

std::string InputFileProblem(const std::string& path) {
    std::string why = NameProblem(path);
    if (!why.empty()) return why;
    DWORD attributes;
    if (!Attributes(path, attributes, why)) return why;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder, not a file";
    return "";
}

std::string OutputFileProblem(const std::string& path) {
    std::string why = NameProblem(path);
    if (!why.empty()) return why;
    // NameProblem has refused an empty path, so back() has a character to read. This also catches
    // "new\" when no such folder exists, which the attributes could not tell.
    if (IsSeparator(path.back())) return "names a folder, not a file";
    DWORD attributes;
    // An output need not exist yet, so a false result is no problem here and its reason is
    // dropped.
    if (Attributes(path, attributes, why)) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder, not a file";
        if (attributes & FILE_ATTRIBUTE_READONLY) return "is read-only";
    }
    const std::string folder = FolderOf(FullPath(path));
    // This can refuse a path that NameProblem let through: a folder of 247 bytes plus "\a.uvw"
    // makes 253, within 259, but the folder is over 246.
    if (folder.size() > kLongestOutputFolder)
        return "cannot be written: its folder's path is " + std::to_string(folder.size()) +
               " bytes long, and a temporary file can be made beside it only in a folder of at "
               "most " +
               std::to_string(kLongestOutputFolder);
    if (!Attributes(folder, attributes, why))
        return "cannot be written: its folder " + folder + " does not exist";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "cannot be written: " + folder + " is not a folder";
    return "";
}

std::string InputFolderProblem(const std::string& path) {
    std::string why = NameProblem(path);
    if (!why.empty()) return why;
    DWORD attributes;
    if (!Attributes(path, attributes, why)) return "no such folder";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "is a file, not a folder";
    return "";
}

std::string DialogPathProblem(const std::string& path) {
    if (path.find_first_of("*?") != std::string::npos)
        return "holds a wildcard (* or ?), which the file dialog takes as a filter, not a name";
    // The full path is measured, so a short relative name can fail in a deep current folder: 250
    // bytes plus "\a.uvw" make 256, one too many.
    const std::string full = FullPath(path);
    if (full.size() > kLongestDialogPath)
        return TooLong(full.size(), kLongestDialogPath, "the frame's file dialogs");
    return "";
}

bool CheckInputPath(const std::string& path, std::string& error) {
    const std::string why = InputFileProblem(path);
    if (why.empty()) return true;
    error = path + ": " + why;
    return false;
}

bool CheckOutputPath(const std::string& path, std::string& error) {
    const std::string why = OutputFileProblem(path);
    if (why.empty()) return true;
    error = path + ": " + why;
    return false;
}

bool SameFile(const std::string& a, const std::string& b) {
    const std::wstring fullA = Wide(FullPath(a)), fullB = Wide(FullPath(b));
    // Names come first because an output not yet written has no identity to compare, though two
    // spellings of it must still match.
    if (CompareStringOrdinal(fullA.c_str(), -1, fullB.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
    FileIdentity idA, idB;
    // File indexes are unique only within one volume, so the serial number has to match too.
    return IdentityOf(a, idA) && IdentityOf(b, idB) && idA.volume == idB.volume &&
           idA.indexHigh == idB.indexHigh && idA.indexLow == idB.indexLow;
}

namespace {

// A path as the user gave it: after its option, if it has one.
std::string Given(const char* option, const std::string& path) {
    // The option may be an empty string, meaning none, but not null, since its first character is
    // read.
    return *option ? std::string(option) + " " + path : path;
}

}  // namespace

std::string Named(const char* option, const std::string& path, const std::string& why) {
    return Given(option, path) + ": " + why;
}

std::string SameFileProblem(const std::vector<NamedPath>& inputs,
                            const std::vector<NamedPath>& outputs) {
    for (const NamedPath& out : outputs)
        for (const NamedPath& in : inputs)
            if (SameFile(out.path, in.path))
                return Named(out.option, out.path,
                             "is the same file as " + Given(in.option, in.path) +
                                 "; an input is never overwritten");
    // Starting j after i keeps an output from being compared with itself; the later of the two is
    // the one reported.
    for (size_t i = 0; i < outputs.size(); ++i)
        for (size_t j = i + 1; j < outputs.size(); ++j)
            if (SameFile(outputs[i].path, outputs[j].path))
                return Named(outputs[j].option, outputs[j].path,
                             "is the same file as " + Given(outputs[i].option, outputs[i].path));
    return "";
}

std::string UVWFileSavedAs(const std::string& path) {
    const std::string name = LastName(path);
    // Only the last name is searched, so the dot in "v1.2/map" does not count and the result is
    // "v1.2/map.uvw". "map.obj" stays as it is.
    return name.empty() || *PathFindExtensionA(name.c_str()) ? path : path + ".uvw";
}
