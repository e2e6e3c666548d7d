#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Word of how far a long read, write or stage of a job has got. On a console one line is
// rewritten in place ("reading m.obj:  42%"); elsewhere (a file, a pipe) a plain line is printed
// at each tenth, so that a log reads well. Either way the last word is "WHAT: done".
class Progress {
public:
    enum class Style { InPlace, Lines };

    // Work of `total` units (bytes, faces, ...) that `what` names ("reading m.obj"), reported
    // on standard error in the style that suits it.
    Progress(std::string what, uint64_t total);
    Progress(std::string what, uint64_t total, std::FILE* out, Style style);
    // A line left open in place is ended, so that an error can follow on a line of its own.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `done` of the units are done. Prints only when the figure shown changes.
    void Update(uint64_t done);
    // The work is complete.
    void Finish();

private:
    void Show(const char* figure, bool endLine);

    std::string what;
    uint64_t total;
    std::FILE* out;
    Style style;
    int shown = -1;  // percent last printed
    bool lineOpen = false;
    bool finished = false;
};

// In place on a console, plain lines when standard error goes to a file or a pipe.
Progress::Style StandardErrorStyle();
