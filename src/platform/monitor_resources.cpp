// The monitor's dialog resources.
#include "platform/monitor_resources.h"

const DialogResource breakpoints_resource = {
    IDD_BREAKPOINTS, "Breakpoints Manager", "MS Sans Serif", 8, 330, 190,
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

const DialogResource watches_resource = {
    IDD_WATCHES, "On-screen watches", "MS Sans Serif", 8, 230, 92,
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
