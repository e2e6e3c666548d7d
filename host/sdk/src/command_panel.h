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

// The panel shows one page at a time: Create, with the object being created, or Modify, with the
// thing being edited. Opening a page ends the other's editing first, through the function that
// page gave when it opened; opening the page already shown changes nothing.
enum class Page { None, Create, Modify };
void OpenPage(Page page, void (*leave)());
// A page that has ended its editing gives up the panel.
void LeavePage(Page page);

}  // namespace command_panel
