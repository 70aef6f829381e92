// Numbers of the program's resources: dialogs, strings, images, controls.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDS_EDIDSUMMARY 104
#define IDS_LOADDISPLAY 105
#define IDS_PRODUCTION 106
#define IDD_VEXMORA_DIALOG 102
#define IDD_EDID_CODE 103
#define IDD_EDID_BLOCK0 107
#define IDD_EDID_BLOCK1 108
#define IDD_LOAD_DISPLAY 109
#define IDD_EDID_SUMMARY 110
#define IDD_SUMMARY_DECODE 111
#define IDD_SUMMARY_FIELDS 112
#define IDD_SUMMARY_TIMINGS 113
#define IDD_SUMMARY_AUDIO 114
#define IDD_SUMMARY_FINDINGS 115
#define IDD_SUMMARY_COMPARE 116
#define IDD_PRODUCTION 117
#define IDR_MAINFRAME 128
#define IDB_LOGO 129
// The system's headers name their own hand cursor so; this is the program's.
#undef IDC_HAND
#define IDC_HAND 131

#define IDM_ABOUTBOX 0x0010
#define IDM_EDIDSUMMARY 0x0020
#define IDM_LOADDISPLAY 0x0030
#define IDM_PRODUCTION 0x0040

// The main window's menu bar
#define ID_FILE_LOAD 32771
#define ID_FILE_SAVE 32772
#define ID_FILE_LOADDISPLAY 32773
#define ID_FILE_EXIT 32774
#define ID_VIEW_SUMMARY 32775
#define ID_VIEW_ANALYZE 32776
#define ID_HELP_ABOUT 32777
#define ID_DEVICE_WRITE_VERIFY 32778
#define ID_DEVICE_PRODUCTION 32779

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
// Shown when the extension block does not follow the page's layout.
#define IDC_CEA_LAYOUT_NOTE 1024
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

// EDID Summary window and its pages
#define IDC_SUMMARY_STATUS 1500
#define IDC_SUMMARY_TABS 1501
#define IDC_FIX_CHECKSUMS 1502
#define IDC_COMPARE_FILE 1503
#define IDC_APPLY 1504
#define IDC_COMPARE_BOX 1505
#define IDC_COMPARE_DISPLAY 1506
#define IDC_SUMMARY_BLOCKS 1510
// The base block's fields, in the order of the Fields page (ten of them).
#define IDC_FIELD0 1520
#define IDC_PREFERRED_MODE 1530
#define IDC_PREFERRED_STANDARD 1531
#define IDC_PREFERRED_PREVIEW 1532
#define IDC_BASIC_AUDIO 1533
#define IDC_DROP_EXTENSIONS 1534
#define IDC_TIMING_LIST 1540
#define IDC_REMOVE_TIMING 1541
#define IDC_MAKE_PREFERRED 1542
#define IDC_TIMING_MODE 1543
#define IDC_TIMING_STANDARD 1544
#define IDC_ADD_TIMING 1545
#define IDC_TIMING_PREVIEW 1546
#define IDC_VIC_LIST 1547
#define IDC_VIC_TABLE 1548
#define IDC_VIC_NATIVE 1549
#define IDC_ADD_VIC 1550
#define IDC_TOGGLE_NATIVE 1551
#define IDC_AUDIO_PRESET 1560
// Speaker check boxes, as many as the speaker bits that have a name.
#define IDC_SPEAKER_BOX0 1561
#define IDC_RANGE_NOW 1590
#define IDC_RANGE_CHOICE 1591
#define IDC_RANGE_LIMITS 1592
#define IDC_HDMI_ADDRESS 1593
#define IDC_FINDING_LIST 1600
#define IDC_COMPARE_STATUS 1610
#define IDC_DIFFERENCE_LIST 1611

// Production
#define IDC_PROD_IMAGE 1620
#define IDC_PROD_NEXT 1621
#define IDC_PROD_FROM 1622
#define IDC_PROD_TEXT 1623
#define IDC_PROD_MADE 1624
#define IDC_PROD_TARGET 1625
#define IDC_PROD_LEDGER 1626
#define IDC_PROD_STATION 1627
#define IDC_PROD_PROGRESS 1628
#define IDC_PROD_UNITS 1629
#define IDC_PROD_STOP 1630
