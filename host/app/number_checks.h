#pragma once

#include <string>

#include "hostsdk/point3.h"

namespace CLI {
class Validator;
}

// Checks of the numbers a user gives a batch job; each returns why the value cannot be used,
// naming the option, or an empty string.

// A frame's width, length and height: finite, from 0 to 65535 as the frame takes them.
std::string FrameSizeProblem(const char* option, float width, float length, float height);
// A position: every coordinate finite.
std::string PositionProblem(const char* option, const Point3& p);

// The check of a command line number that a float holds: not nan, not infinite, not too large
// for a float. The ranges of particular options are the jobs' to check.
const CLI::Validator& FloatNumber();
