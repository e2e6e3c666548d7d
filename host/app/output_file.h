#pragma once

#include <cstddef>
#include <string>

#include "hostsdk/win_types.h"

// A file the host writes. It is made under a name of its own in the destination's folder and
// moved into place by Commit, replacing what is there in one step: whoever reads the
// destination, and a second job writing the same file, sees the old file or one whole new one,
// never a part or a mix. One that is not committed (a write failed, the job gave up) is
// removed and leaves the destination as it was.
//
//     OutputFile file(path);
//     if (!file.Open(error) || !file.Write(bytes, size, error) || !file.Commit(error)) ...
//
// Every error names the destination and says what is wrong in a user's words. To write
// several outputs all or none, a job writes each, then commits them one after the other.
class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary file. Refuses a destination that is a folder or read-only.
    bool Open(std::string& error);
    // Appends size bytes.
    bool Write(const void* data, size_t size, std::string& error);
    // Closes the file and moves it into place, replacing the destination.
    bool Commit(std::string& error);
    // Removes the temporary file (done for an open file that is never committed).
    void Discard();

    const std::string& Path() const { return path; }

private:
    bool Fail(const std::string& what, DWORD code, std::string& error);

    std::string path;
    std::string temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
};
