/*
 * Numbers the object plug-in's strings, bitmaps, dialogs and controls, on top of the shared ids it
 * includes. Several names recur in tavrinmod_resource.h with other values, such as IDD_PANEL (180
 * here, 117 there), so a source file takes only one of the two headers.
 */
#pragma once

// Resource ids of the object plug-in.

#include "plugin_resource.h"

#define IDS_CLASS_NAME 9
#define IDS_PICK_MESH_NODE 10
#define IDS_LENGTH 11
#define IDS_WIDTH 12
#define IDS_HEIGHT 13
#define IDS_UVW_MESH 14

#define IDB_ABOUT_MASK 106
#define IDB_ABOUT_PICTURE 107
#define IDB_HELP_MASK 112
#define IDB_HELP 113
#define IDB_ABOUT 220

#define IDD_ABOUT 109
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
#define IDC_TITLE 1068
#define IDC_ABOUT_BUTTON 1152
#define IDC_HELP_BUTTON 1153
