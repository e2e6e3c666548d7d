/*
 * Prints the progress of one piece of work, dropping updates that would not change the figure.
 * Update turns a count into a percentage and Finish prints the last word, both through Show, which
 * records whether a line is still open. The destructor ends such a line.
 */
#include "host/app/progress.h"

#include <io.h>
#include <windows.h>

#include <utility>

Progress::Style StandardErrorStyle() {
    DWORD mode;
    const bool console =
        GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) || _isatty(_fileno(stderr));
    return console ? Progress::Style::InPlace : Progress::Style::Lines;
}

Progress::Progress(std::string what, uint64_t total)
    : Progress(std::move(what), total, stderr, StandardErrorStyle()) {}

Progress::Progress(std::string what, uint64_t total, std::FILE* out, Style style)
    : what(std::move(what)), total(total), out(out), style(style) {}

Progress::~Progress() {
    if (lineOpen) {
        std::fputc('\n', out);
        std::fflush(out);
    }
}

void Progress::Update(uint64_t done) {
    if (finished || total == 0) return;
    // Multiplying first keeps the fraction: 1 of 3 gives 33, shown as 30 in Lines style. A count
    // beyond the total is held at 100.
    const int percent = static_cast<int>((done < total ? done : total) * 100 / total);
    // Plain lines come at each tenth between the start and the end, which Finish tells.
    const int figure = style == Style::Lines ? percent / 10 * 10 : percent;
    if (figure <= shown || (style == Style::Lines && (figure == 0 || figure == 100))) return;
    shown = figure;
    char text[8];
    // The figure is four characters wide, like "done", so each rewrite in place covers the last.
    std::snprintf(text, sizeof text, "%3d%%", figure);
    Show(text, style == Style::Lines);
}

void Progress::Finish() {
    if (finished) return;
    finished = true;
    Show("done", true);
}

void Progress::Show(const char* figure, bool endLine) {
    std::fprintf(out, "%s%s: %s%s", style == Style::InPlace ? "\r" : "", what.c_str(), figure,
                 endLine ? "\n" : "");
    std::fflush(out);
    lineOpen = !endLine;
}
