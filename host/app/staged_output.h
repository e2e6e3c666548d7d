#pragma once

#include <string>

// An output of a job that writes more than one file, written by whatever the job has write it
// (a plug-in's command through its file dialog) under a temporary name beside its destination,
// and put in place only once everything else the job writes is ready. A job that fails before
// then leaves no new file behind, and the file that was there stays as it was.
class StagedOutput {
public:
    explicit StagedOutput(std::string destination) : destination(std::move(destination)) {}
    // Removes the temporary file unless it was put in place.
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // The longest full path the temporary file of a destination can have.
    static std::string LongestTemporaryPath(const std::string& destination);

    // Makes the temporary file; false, with the reason, when its folder takes none.
    bool Open(std::string& error);
    // Where the output is to be written until it is put in place.
    const std::string& Temporary() const { return temporary; }
    // Moves the temporary file over the destination in one step.
    bool PutInPlace(std::string& error);

private:
    std::string destination;
    std::string temporary;
    bool placed = false;
};
