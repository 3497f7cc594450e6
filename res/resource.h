// Numbers of the program's resources, controls and commands.
#pragma once

// Strings.
#define IDS_APP_TITLE 1   // "DolmCalculator2"
#define IDS_APP_CLASS 3   // "DOLmCALCULATOR2"
#define IDS_FILE 104
#define IDS_EDIT 40006
#define IDS_HELP 40015

// Icon, menus, accelerators, dialogs, bitmap.
#define IDI_APP 101
#define IDM_MAIN 102   // menu 102 and menu bar 102
#define IDA_MAIN 3
#define IDD_ABOUT 103
#define IDD_PANEL 106
#define IDB_KEYBOARD 2001

// Controls of the panel.
#define IDC_DISPLAY 1002
#define IDC_EDITOR 1003
#define IDC_KEYBOARD 1004

// Commands.
#define IDM_EXIT 1001
#define IDM_FILE_BUTTON 40001
#define IDM_ABOUT 40003
#define IDM_EDIT_BUTTON 40007
#define IDM_PASTE 40008
#define IDM_COPY 40009
#define IDM_CUT 40010
#define IDM_ANSCOPY 40011
#define IDM_CLEAR 40012
#define IDM_HELP_BUTTON 40013
#define IDM_MANUAL 40016
#define IDM_WEB 40017
