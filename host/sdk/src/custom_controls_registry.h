#pragma once

#include "hostsdk/win_types.h"

// Registers the CustButton, CustEdit and SpinnerControl window classes of module (hostsdk.dll)
// for the dialogs of every module.
void RegisterCustomControls(HINSTANCE module);
