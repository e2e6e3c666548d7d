#pragma once

#include <string>

#include "hostsdk/point3.h"

namespace CLI {
class Validator;
}

// Checks of the numbers a user gives a batch job; each returns why the value cannot be used,
// naming the option, or an empty string. The ranges are the plug-ins' own, read from their
// parameter block descriptors: the plug-ins must be loaded first.

// A frame's width, length and height: finite, each in the range the frame's size parameters
// take.
std::string FrameSizeProblem(const char* option, float width, float length, float height);
// A position: every coordinate finite.
std::string PositionProblem(const char* option, const Point3& p);
// A map channel the modifier's channel parameter takes.
std::string ChannelProblem(const char* option, int channel);

// The check of a command line number that a float holds: not nan, not infinite, not too large
// for a float. The ranges of particular options are the jobs' to check.
const CLI::Validator& FloatNumber();
