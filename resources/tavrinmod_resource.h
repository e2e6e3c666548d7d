/*
 * Numbers the modifier plug-in's own resources beside the shared ids it includes.
 */
#pragma once

// Resource ids of the modifier plug-in.

#include "plugin_resource.h"

#define IDS_UVW_CHANNEL 18
#define IDS_CLASS_NAME 19

#define IDB_ABOUT 114
#define IDB_ABOUT_MASK 115
#define IDB_ABOUT_PICTURE 121
#define IDB_HELP_MASK 125
#define IDB_HELP 126
#define IDB_BANNER 127

#define IDD_PANEL 117
#define IDD_ABOUT 163

// 1004 and 1006 number controls in tavrin_resource.h too; a control id has to be unique only
// within its dialog.
#define IDC_CHANNEL_EDIT 1004
#define IDC_CHANNEL_SPIN 1006
#define IDC_PICK_FRAME 1048
#define IDC_ABOUT_BUTTON 1049
#define IDC_MAP_CHANNEL 1050
#define IDC_VERTEX_COLOR 1051
#define IDC_HELP_BUTTON 1052
#define IDC_BANNER 1157
