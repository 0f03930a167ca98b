// The emulator's dialog resources: ids, captions, control kinds, texts and
// places (dialog units), as data.
#pragma once

#include "platform/dialog_model.h"

// "Enter POKEs" (113): edit box 1021 and an OK button out of sight.
inline constexpr int IDD_POKES = 113, IDC_POKE_EDIT = 1021;
// The filter and driver choice (137): list box 1243.
inline constexpr int IDD_LIST_CHOICE = 137, IDC_CHOICE_LIST = 1243;
// The file dialog: our browser (folder line, entries, name, filter list)
// with the TR-DOS catalogue panel 1251 below the entries.
inline constexpr int IDD_FILE = 1250;
inline constexpr int IDC_FILE_FOLDER = 1100, IDC_FILE_UP = 1101, IDC_FILE_LIST = 1102, IDC_FILE_NAME_LABEL = 1103,
                     IDC_FILE_NAME = 1104, IDC_FILE_TYPE_LABEL = 1105, IDC_FILE_TYPES = 1106;
inline constexpr int IDD_FILE_PREVIEW = 1251, IDC_PREVIEW_LABEL = 1119, IDC_PREVIEW_LIST = 1252, IDC_BASIC_ONLY = 1253,
                     IDC_SHOW_ERASED = 1254;

// "Select file" (117): the archive member list 1070 and a hidden OK.
inline constexpr int IDD_SELECT_FILE = 117, IDC_MEMBER_LIST = 1070;

// "Save VTX - Properties" (108): five texts, the chip type and the year.
inline constexpr int IDD_VTX_PROPERTIES = 108;
inline constexpr int IDC_VTX_SONG = 1100, IDC_VTX_AUTHOR = 1101, IDC_VTX_SOFTWARE = 1102, IDC_VTX_TRACKER = 1103,
                     IDC_VTX_COMMENT = 1104, IDC_VTX_YEAR = 1105, IDC_VTX_CHIP = 1094;

// "Font Searcher" (133): the address with its up-down, the search, the
// font format, the character ranges and the preview (an image control inside
// group box 1191).
inline constexpr int IDD_FONT_SEARCHER = 133;
inline constexpr int IDC_FONT_ADDRESS = 1172, IDC_FONT_SPIN = 1174, IDC_FONT_STEP_X100 = 1175, IDC_FONT_POSITION = 1176,
                     IDC_FONT_LINEAR = 1177, IDC_FONT_PLANES = 1178, IDC_FONT_LEFT = 1179, IDC_FONT_RIGHT = 1180,
                     IDC_FONT_RANGE_30_39 = 1183, IDC_FONT_RANGE_41_5A = 1184, IDC_FONT_RANGE_61_7A = 1185,
                     IDC_FONT_RANGE_80_9F = 1186, IDC_FONT_RANGE_AX_EX = 1187, IDC_FONT_RANGE_F0_F1 = 1188,
                     IDC_FONT_RANGE_21_2F = 1189, IDC_FONT_RANGE_OTHER = 1190, IDC_FONT_PREVIEW_FRAME = 1191,
                     IDC_FONT_FIND_NEXT = 1192, IDC_FONT_OPEN_FILE = 1193, IDC_FONT_PREVIEW = 1194,
                     IDC_FONT_HEIGHT = 1195;

extern const DialogResource poke_dialog_resource;
extern const DialogResource font_searcher_resource;
extern const DialogResource select_file_resource;
extern const DialogResource list_choice_resource;
extern const DialogResource vtx_properties_resource;
// The file dialog with the panel's controls appended.
extern const DialogResource file_dialog_resource;
