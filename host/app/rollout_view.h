#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

// What the user sees of the command panel, asked of the window system as any program could: the
// rollouts of what it shows, their controls, a picture of them.
namespace rollout_view {

// The open rollouts of what the command panel shows, top to bottom: what the Modify panel
// edits, or the object being created; empty when it shows nothing.
std::vector<HWND> OpenRollouts();

// The control with that id in the open rollouts (the first one from the top), or null.
HWND FindControl(int id);

// For each open rollout a line `rollout "TITLE"`, then one line per control,
// `ID CLASS "TEXT" X Y W H` with the position in dialog units ("-" for a control without id),
// then for each custom button `ID tooltip "TEXT"|none image yes|no`.
void PrintControls(std::ostream& out);

// A PNG of the command panel's rollouts, title bars and all.
bool SavePicture(const std::string& path, std::string& error);

// Runs the host's message loop until no message waits: the command panel's keys go through
// the dialog manager, as in the host's main loop.
void Pump();

}  // namespace rollout_view
