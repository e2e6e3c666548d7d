#include "host/app/number_checks.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The range of the frame's size parameters.
constexpr float kLargestFrameSize = 65535.0f;

std::string Text(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

std::string FrameSizeProblem(const char* option, float width, float length, float height) {
    for (float v : {width, length, height}) {
        if (!std::isfinite(v)) return std::string(option) + ": " + Text(v) + " is not a number";
        if (v < 0 || v > kLargestFrameSize)
            return std::string(option) + ": " + Text(v) +
                   " is not a size the frame takes (0 to 65535)";
    }
    return "";
}

std::string PositionProblem(const char* option, const Point3& p) {
    for (float v : {p.x, p.y, p.z})
        if (!std::isfinite(v)) return std::string(option) + ": " + Text(v) + " is not a number";
    return "";
}

const CLI::Validator& FloatNumber() {
    static const CLI::Validator check(
        [](std::string& text) -> std::string {
            char* end = nullptr;
            errno = 0;
            const float v = std::strtof(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0') return text + " is not a number";
            if (errno == ERANGE && !std::isfinite(v)) return text + " is too large for a float";
            if (!std::isfinite(v)) return text + " is not a finite number";
            return "";
        },
        "FLOAT");
    return check;
}
