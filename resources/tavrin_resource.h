#pragma once

// Resource ids of the object plug-in.

#define IDS_PARAMETERS 2
#define IDS_LIBDESCRIPTION 4
#define IDS_CLASS_NAME 9
#define IDS_PICK_MESH_NODE 10
#define IDS_LENGTH 11
#define IDS_WIDTH 12
#define IDS_HEIGHT 13
#define IDS_UVW_MESH 14

#define IDD_PANEL 180

#define IDC_PICK_MESH 1001
#define IDC_SAVE 1002
#define IDC_LOAD 1003
#define IDC_LENGTH_EDIT 1004
#define IDC_HEIGHT_EDIT 1005
#define IDC_LENGTH_SPIN 1006
#define IDC_HEIGHT_SPIN 1007
#define IDC_WIDTH_EDIT 1008
#define IDC_WIDTH_SPIN 1009
