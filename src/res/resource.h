// Numbers of the program's resources: dialogs, strings, images, controls.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDS_EDIDSUMMARY 104
#define IDS_LOADDISPLAY 105
#define IDD_VEXMORA_DIALOG 102
#define IDD_EDID_CODE 103
#define IDD_EDID_BLOCK0 107
#define IDD_EDID_BLOCK1 108
#define IDD_LOAD_DISPLAY 109
#define IDR_MAINFRAME 128
#define IDB_LOGO 129
#define IDC_HAND 131

#define IDM_ABOUTBOX 0x0010
#define IDM_EDIDSUMMARY 0x0020
#define IDM_LOADDISPLAY 0x0030

// Main dialog
#define IDC_CODE_PATH 1001
#define IDC_LOAD_FILE 1002
#define IDC_SAVE_FILE 1003
#define IDC_ANALYZE 1004
#define IDC_READ_EDID 1005
#define IDC_WRITE_EDID 1006
#define IDC_PROGRESS 1008
#define IDC_PORT 1009
#define IDC_BAUD 1010
#define IDC_AUTO_SCAN 1011
#define IDC_MONITOR_WRITER 1012
#define IDC_LINK 1013
#define IDC_BLANK 1016

// EDID editor
#define IDC_TAB_BLOCKS 1015
#define IDC_UNIT_NUMBER 1017
#define IDC_EDID_OK 1020
#define IDC_EDID_CANCEL 1021

// Base block page: field 1049 + i shows byte i
#define IDC_BYTE0 1049
#define IDC_BYTE15 1064
#define IDC_BYTE127 1176

// CEA extension page
#define IDC_VIDEO_TAG 1018
#define IDC_AUDIO_TAG 1019
#define IDC_SPEAKER_BLOCK 1022
#define IDC_VENDOR_BLOCK 1023
#define IDC_CEA_FIELD0 1183
#define IDC_CEA_CHECKSUM 1277
#define IDC_SPEAKER0 1279
#define IDC_VENDOR0 1283
#define IDC_VIDEO0 1289
#define IDC_AUDIO0 1305
#define IDC_PADDING0 1320

// The address the link label shows and opens.
#define VEXMORA_WEB_ADDRESS "https://vexmora.example.com/"

// Load from Display
#define IDC_DISPLAY_LIST 1400
