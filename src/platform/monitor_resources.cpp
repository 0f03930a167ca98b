// The monitor's dialog resources.
#include "platform/monitor_resources.h"

// Holds five dialog layouts as constant tables: id, title, font and its size, width and height,
// then the controls, each with id, kind, text, position, size and optional style flags. Controls
// with id -1 are frames and captions that no code needs to address. Ids are unique only within one
// dialog: 1085 is an "&Add" button here and the list in the GS dialog. In this dialog the columns
// fit by sums: the first group ends at 4 + 118 = 122, the next starts at 126, and the last ends at
// 326 of 330. Moving one control means checking its neighbours.
const DialogResource breakpoints_resource = {IDD_BREAKPOINTS,
                                             "Breakpoints Manager",
                                             "MS Sans Serif",
                                             8,
                                             330,
                                             190,
                                             {
                                                 {-1, ControlKind::Group, "Conditional breakpoints", 4, 2, 118, 184},
                                                 {IDC_COND_EDIT, ControlKind::Edit, "", 9, 14, 108, 12},
                                                 {IDC_COND_ADD, ControlKind::Button, "&Add", 9, 30, 52, 14},
                                                 {IDC_COND_DEL, ControlKind::Button, "&Del", 65, 30, 52, 14},
                                                 {IDC_COND_LIST, ControlKind::ListBox, "", 9, 48, 108, 132},
                                                 {-1, ControlKind::Group, "Execution breakpoints", 126, 2, 104, 184},
                                                 {IDC_BPX_EDIT, ControlKind::Edit, "", 131, 14, 94, 12},
                                                 {IDC_BPX_ADD, ControlKind::Button, "&Add", 131, 30, 45, 14},
                                                 {IDC_BPX_DEL, ControlKind::Button, "&Del", 180, 30, 45, 14},
                                                 {IDC_BPX_LIST, ControlKind::ListBox, "", 131, 48, 94, 132},
                                                 {-1, ControlKind::Group, "Memory access", 234, 2, 92, 184},
                                                 {IDC_MEM_EDIT, ControlKind::Edit, "", 239, 14, 82, 12},
                                                 {IDC_MEM_R, ControlKind::CheckBox, "&R", 239, 31, 18, 12},
                                                 {IDC_MEM_W, ControlKind::CheckBox, "&W", 258, 31, 18, 12},
                                                 {IDC_MEM_ADD, ControlKind::Button, "&Add", 277, 30, 21, 14},
                                                 {IDC_MEM_DEL, ControlKind::Button, "&Del", 300, 30, 21, 14},
                                                 {IDC_MEM_LIST, ControlKind::ListBox, "", 239, 48, 82, 132},
                                             }};

// The ids advance by 2 per watch because check boxes and edit boxes alternate: the third watch has
// 1111 + 4 = 1115 and 1112 + 4 = 1116. The fourth ends at 1118, right before the trace switches at
// 1119 and 1120, so a fifth pair would collide with them. Rows are 16 units apart. Each edit box
// starts one unit above its check box and is two units taller, which centres both on the same
// line: 7 + 6 = 13 and 8 + 5 = 13.
const DialogResource watches_resource = {
    IDD_WATCHES,
    "On-screen watches",
    "MS Sans Serif",
    8,
    230,
    92,
    {
        {IDC_WATCH_CHECK, ControlKind::CheckBox, "Watch &1", 7, 8, 50, 10},
        {IDC_WATCH_EDIT, ControlKind::Edit, "", 60, 7, 163, 12},
        {IDC_WATCH_CHECK + 2, ControlKind::CheckBox, "Watch &2", 7, 24, 50, 10},
        {IDC_WATCH_EDIT + 2, ControlKind::Edit, "", 60, 23, 163, 12},
        {IDC_WATCH_CHECK + 4, ControlKind::CheckBox, "Watch &3", 7, 40, 50, 10},
        {IDC_WATCH_EDIT + 4, ControlKind::Edit, "", 60, 39, 163, 12},
        {IDC_WATCH_CHECK + 6, ControlKind::CheckBox, "Watch &4", 7, 56, 50, 10},
        {IDC_WATCH_EDIT + 6, ControlKind::Edit, "", 60, 55, 163, 12},
        {IDC_TRACE_RAM, ControlKind::CheckBox, "&Trace RAM banks", 7, 75, 100, 10},
        {IDC_TRACE_ROM, ControlKind::CheckBox, "Trace R&OM banks", 115, 75, 100, 10},
    }};

// The Close button carries IDOK and the default style. The edit box for unhandled commands is
// disabled and read-only, so it displays text and takes no typing; its caption is the last entry,
// though it sits above the box at y 111 against 125. The right-hand edges line up at 138, as in
// 112 + 26 for the buttons and 7 + 131 for the edit box, which leaves a margin of 7 in the width
// of 145.
const DialogResource gs_resource = {
    IDD_GS,
    "GS high-level emulation",
    "MS Sans Serif",
    8,
    145,
    146,
    {
        {IDC_GS_LIST, ControlKind::ListBox, "", 7, 7, 100, 99},
        {IDC_GS_PLAY, ControlKind::Button, "&Play", 112, 7, 26, 14},
        {IDC_GS_RESET, ControlKind::Button, "&Reset", 112, 22, 26, 14},
        {IDOK, ControlKind::Button, "&Close", 112, 93, 26, 14, CS_DEFAULT},
        {IDC_GS_CLEAR, ControlKind::Button, "&Clear", 7, 108, 30, 14},
        {IDC_GS_UNHANDLED, ControlKind::Edit, "", 7, 125, 131, 14, CS_DISABLED | CS_READONLY},
        {-1, ControlKind::Static, "unhandled GS commands:", 42, 111, 96, 8},
    }};

// The filter is a static text, not an edit box, so it cannot receive typing itself. The list has
// CS_WANTKEYS to pass its keys on to the dialog; without that flag, keys pressed in the list would
// not get there. OK is the default button. Cancel ends at 129 + 50 = 179, level with the right
// edge of the group at 7 + 172.
const DialogResource labels_resource = {IDD_LABELS,
                                        "Jump to Label",
                                        "MS Sans Serif",
                                        8,
                                        186,
                                        170,
                                        {
                                            {-1, ControlKind::Group, "Labels", 7, 4, 172, 140},
                                            {IDC_LABEL_FILTER, ControlKind::Static, "", 14, 16, 158, 10},
                                            {IDC_LABEL_LIST, ControlKind::ListBox, "", 14, 28, 158, 110, CS_WANTKEYS},
                                            {IDOK, ControlKind::Button, "OK", 74, 150, 50, 14, CS_DEFAULT},
                                            {IDCANCEL, ControlKind::Button, "Cancel", 129, 150, 50, 14},
                                        }};

// The four modes come first so that they form one group of radios.
const DialogResource memory_search_resource = {
    IDD_MEMORY_SEARCH,
    "Memory Search",
    "MS Sans Serif",
    8,
    192,
    206,
    {
        {IDC_SEARCH_NEW, ControlKind::Radio, "Start &new search", 7, 7, 110, 10, CS_GROUP},
        {IDC_SEARCH_EXACT, ControlKind::Radio, "Find exact &value:", 7, 21, 74, 10},
        {IDC_SEARCH_INCREASED, ControlKind::Radio, "&Increased since last search", 7, 35, 120, 10},
        {IDC_SEARCH_DECREASED, ControlKind::Radio, "&Decreased since last search", 7, 49, 120, 10},
        {IDC_SEARCH_BYTE, ControlKind::Radio, "&Byte", 7, 65, 40, 10, CS_GROUP},
        {IDC_SEARCH_WORD, ControlKind::Radio, "&Word", 50, 65, 40, 10},
        {IDC_SEARCH_VALUE, ControlKind::Edit, "", 84, 20, 44, 12},
        {IDC_SEARCH_HEX, ControlKind::CheckBox, "&Hex", 134, 21, 40, 10},
        {IDC_SEARCH_GO, ControlKind::Button, "&Search!", 134, 62, 50, 14, CS_DEFAULT},
        {IDC_SEARCH_RESULTS, ControlKind::ListView, "", 7, 82, 178, 117},
        {IDC_SEARCH_TEXT, ControlKind::Static, "No results", 7, 84, 178, 10},
    }};
