#pragma once

#include <string>
#include <vector>

// Checks of the paths a user gives a batch job, made before the job opens any file or dialog:
// a name that Windows or the frame's file dialogs would take for something else is refused with
// the reason, in a user's words. Each check returns that reason, or an empty string.

// The full Windows form of a path (GetFullPathNameA); the path itself when it has none.
std::string FullPath(const std::string& path);

// A file the job reads: it must exist and be a file.
std::string InputFileProblem(const std::string& path);
// A file the job writes: not a folder, not read-only, in a folder that exists and whose path
// leaves room for the temporary file that is written beside it first.
std::string OutputFileProblem(const std::string& path);
// A folder the job reads.
std::string InputFolderProblem(const std::string& path);
// A path typed into one of the frame's file dialogs: the dialog holds at most 255 characters
// and takes a wildcard as a filter to show, not as a name.
std::string DialogPathProblem(const std::string& path);

// The checks above for a path that a script verb reads or writes: false with error set to
// "PATH: REASON".
bool CheckInputPath(const std::string& path, std::string& error);
bool CheckOutputPath(const std::string& path, std::string& error);

// Whether two paths name one file: by their full forms, letter case aside, and by the file
// system's identity of each when both exist, so that links and short names are caught too.
bool SameFile(const std::string& a, const std::string& b);

// A path a job was given, with the option that named it.
struct NamedPath {
    const char* option;
    std::string path;
    bool typedIntoDialog = false;  // goes through one of the frame's file dialogs
};
// "OPTION PATH: WHY".
std::string Named(const char* option, const std::string& path, const std::string& why);
// Why a job's outputs cannot be written: one is the same file as an input, or as another output
// (SameFile), named by its option. Empty when each output is a file of its own.
std::string SameFileProblem(const std::vector<NamedPath>& inputs,
                            const std::vector<NamedPath>& outputs);

// The file that the frame's Save dialog writes for a typed name: the dialog adds its default
// extension, ".uvw", to a name that has none.
std::string UVWFileSavedAs(const std::string& path);
