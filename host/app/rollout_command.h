#pragma once

#include <string>

// `host rollout frame|modifier [--controls] [--png FILE]`: a new frame, or a new modifier on a
// new plane, opened in the Modify panel; prints the controls of its rollout and saves a picture
// of it. Returns the exit status: 0 when done, 1 when the picture cannot be written, 2 when the
// plug-in is missing.
int RunRolloutCommand(const std::string& kind, bool controls, const std::string& png);
