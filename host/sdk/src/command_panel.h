#pragma once

#include "hostsdk/win_types.h"

// The command panel: a real window beside the host's main window that holds the open rollouts
// one below the other, each under a title bar, and sizes itself to them.
namespace command_panel {

// The panel's window, made on first use.
HWND Window();
// Puts rollout (a child window of the panel) below the others, under a bar with its title.
void AddRollout(HWND rollout, const char* title);
// Takes a rollout out of the panel; the others close up.
void RemoveRollout(HWND rollout);

}  // namespace command_panel
