// The monitor's dialogs as data: the "Breakpoints Manager" (127), which edits
// the conditions and the breakpoint bits of the CPU the monitor shows, and
// "On-screen watches" (129). Control ids are the resources' own.
#pragma once

#include "platform/dialog_model.h"

// "Breakpoints Manager" (127): three groups of an edit box, "&Add", "&Del"
// and a list; the memory group also has the "&R" and "&W" check boxes.
inline constexpr int IDD_BREAKPOINTS = 127;
inline constexpr int IDC_COND_EDIT = 1081, IDC_COND_ADD = 1082, IDC_COND_DEL = 1083, IDC_COND_LIST = 1079;
inline constexpr int IDC_BPX_EDIT = 1084, IDC_BPX_ADD = 1085, IDC_BPX_DEL = 1086, IDC_BPX_LIST = 1080;
inline constexpr int IDC_MEM_EDIT = 1087, IDC_MEM_ADD = 1088, IDC_MEM_DEL = 1089, IDC_MEM_LIST = 1031,
                     IDC_MEM_R = 1230, IDC_MEM_W = 1231;

// "On-screen watches" (129): watch i has check box 1111 + 2i and edit box
// 1112 + 2i; then the two page trace switches. No OK button: Escape applies.
inline constexpr int IDD_WATCHES = 129;
inline constexpr int IDC_WATCH_CHECK = 1111, IDC_WATCH_EDIT = 1112;
inline constexpr int IDC_TRACE_RAM = 1119, IDC_TRACE_ROM = 1120;

extern const DialogResource breakpoints_resource;
extern const DialogResource watches_resource;
