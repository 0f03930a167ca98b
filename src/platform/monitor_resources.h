// The monitor's dialogs as data: the "Breakpoints Manager" (127), which edits
// the conditions and the breakpoint bits of the CPU the monitor shows,
// "On-screen watches" (129), "GS high-level emulation" (128), "Jump to
// Label" (135) and "Memory Search" (138). Control ids are the resources' own.
#pragma once

#include "platform/dialog_model.h"

// "Breakpoints Manager" (127): three groups of an edit box, "&Add", "&Del"
// and a list; the memory group also has the "&R" and "&W" check boxes.
inline constexpr int IDD_BREAKPOINTS = 127;
inline constexpr int IDC_COND_EDIT = 1081, IDC_COND_ADD = 1082, IDC_COND_DEL = 1083, IDC_COND_LIST = 1079;
inline constexpr int IDC_BPX_EDIT = 1084, IDC_BPX_ADD = 1085, IDC_BPX_DEL = 1086, IDC_BPX_LIST = 1080;
inline constexpr int IDC_MEM_EDIT = 1087, IDC_MEM_ADD = 1088, IDC_MEM_DEL = 1089, IDC_MEM_LIST = 1031, IDC_MEM_R = 1230,
                     IDC_MEM_W = 1231;

// "On-screen watches" (129): watch i has check box 1111 + 2i and edit box
// 1112 + 2i; then the two page trace switches. No OK button: Escape applies.
inline constexpr int IDD_WATCHES = 129;
inline constexpr int IDC_WATCH_CHECK = 1111, IDC_WATCH_EDIT = 1112;
inline constexpr int IDC_TRACE_RAM = 1119, IDC_TRACE_ROM = 1120;

// "GS high-level emulation" (128): the module and samples, their buttons and
// the unhandled commands.
inline constexpr int IDD_GS = 128;
inline constexpr int IDC_GS_LIST = 1085, IDC_GS_PLAY = 1087, IDC_GS_RESET = 1088, IDC_GS_CLEAR = 1091,
                     IDC_GS_UNHANDLED = 1090;

// "Jump to Label" (135): the filter's text and the labels' list, which
// hands its keys to the dialog.
inline constexpr int IDD_LABELS = 135;
inline constexpr int IDC_LABEL_LIST = 1234, IDC_LABEL_FILTER = 1235;

// "Memory Search" (138): the four modes, the value with its hex switch, the
// item size, the search and the results (a list, or a text in its place).
inline constexpr int IDD_MEMORY_SEARCH = 138;
inline constexpr int IDC_SEARCH_NEW = 1255, IDC_SEARCH_EXACT = 1256, IDC_SEARCH_INCREASED = 1257,
                     IDC_SEARCH_DECREASED = 1258, IDC_SEARCH_BYTE = 1259, IDC_SEARCH_WORD = 1260, IDC_SEARCH_GO = 1261,
                     IDC_SEARCH_VALUE = 1262, IDC_SEARCH_HEX = 1263, IDC_SEARCH_RESULTS = 1243, IDC_SEARCH_TEXT = 1264;

extern const DialogResource breakpoints_resource;
extern const DialogResource watches_resource;
extern const DialogResource gs_resource;
extern const DialogResource labels_resource;
extern const DialogResource memory_search_resource;
