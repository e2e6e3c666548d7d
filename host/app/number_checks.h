#pragma once

#include <string>

#include "hostsdk/point3.h"

// Checks of the numbers a user gives a batch job; each returns why the value cannot be used,
// naming the option, or an empty string.

// A frame's width, length and height: finite, from 0 to 65535 as the frame takes them.
std::string FrameSizeProblem(const char* option, float width, float length, float height);
// A position: every coordinate finite.
std::string PositionProblem(const char* option, const Point3& p);
