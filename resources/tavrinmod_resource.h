#pragma once

// Resource ids of the modifier plug-in.

#define IDS_PARAMETERS 2
#define IDS_LIBDESCRIPTION 4
#define IDS_UVW_CHANNEL 18
#define IDS_CLASS_NAME 19

#define IDD_PANEL 117

#define IDC_CHANNEL_EDIT 1004
#define IDC_CHANNEL_SPIN 1006
#define IDC_PICK_FRAME 1048
#define IDC_MAP_CHANNEL 1050
#define IDC_VERTEX_COLOR 1051
