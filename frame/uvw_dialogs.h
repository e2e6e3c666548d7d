#pragma once

#include <windows.h>

// What the Save and Load commands share: the file dialog settings and the selection test.

// Shows the Save or Open dialog for UVW files over a 256-character path buffer, starting from
// what the buffer holds and leaving the chosen path in it. Nonzero when a file was chosen.
BOOL ShowUVWFileDialog(HWND owner, char (&path)[256], const char* title, bool save);

// False, after telling the user, unless exactly one node is selected.
bool JustOneTavrinSelected(HWND owner, int selectedNodes);
