#pragma once

#include <windows.h>

#include <string>

namespace automation {

// The text of the tooltip a control shows, found as any program would: among the calling
// thread's tooltip windows, the one that has a tool for that control. False when none has.
bool TooltipText(HWND control, std::string& text);

}  // namespace automation
