// Dialog resources as data.
#include "platform/dialog_resources.h"

// Builds the emulator's dialogs as constant tables that the dialog model turns into live controls.
// A dialog is given by position as id, caption, font, font size, width and height, then its
// controls as id, kind, text, place and an optional style. Places are in dialog units, and an
// ampersand in a text marks the mnemonic letter, which the view strips. Controls are drawn in
// table order and radios are grouped by it, so moving an entry can change behaviour as well as
// looks. An id need only be unique within its own dialog: 1100 is the folder line in one and the
// song name in another.
const DialogResource poke_dialog_resource = {
    IDD_POKES,
    "Enter POKEs",
    "MS Sans Serif",
    8,
    250,
    50,
    {
        {-1, ControlKind::Static,
         "Enter POKEs, delimited by (semi)colon, space or comma; as they are usually given in cheat manuals; "
         "e.g: 63481,201:63585,201",
         7, 2, 236, 26},
        {IDC_POKE_EDIT, ControlKind::Edit, "", 7, 32, 236, 12},
        {IDOK, ControlKind::Button, "OK", 260, 60, 6, 6, CS_DEFAULT | CS_HIDDEN},
    }};

// Sized by its procedure around the list.
const DialogResource list_choice_resource = {
    IDD_LIST_CHOICE,
    "Select video filter",
    "MS Sans Serif",
    8,
    200,
    100,
    {
        {IDC_CHOICE_LIST, ControlKind::ListBox, "", 0, 0, 200, 100},
        {IDOK, ControlKind::Button, "OK", 300, 300, 6, 6, CS_DEFAULT | CS_HIDDEN},
        {IDCANCEL, ControlKind::Button, "Cancel", 310, 300, 6, 6, CS_HIDDEN},
    }};

// The upper part ends with the Cancel button at y 160 and the catalogue panel fills the rest, its
// list ending at 178 + 96 = 274 of the 280 units. Adding a row above therefore means moving the
// panel and raising the height. The caption is empty here, and the view draws a blank title for as
// long as it stays so.
const DialogResource file_dialog_resource = {
    IDD_FILE,
    "",
    "MS Sans Serif",
    8,
    300,
    280,
    {
        {IDC_FILE_FOLDER, ControlKind::Static, "", 7, 4, 250, 10},
        {IDC_FILE_UP, ControlKind::Button, "Up", 262, 2, 31, 12},
        {IDC_FILE_LIST, ControlKind::ListBox, "", 7, 17, 286, 110},
        {IDC_FILE_NAME_LABEL, ControlKind::Static, "File &name:", 7, 133, 66, 10},
        {IDC_FILE_NAME, ControlKind::Edit, "", 72, 131, 163, 12},
        {IDC_FILE_TYPE_LABEL, ControlKind::Static, "Files of &type:", 7, 149, 66, 10},
        {IDC_FILE_TYPES, ControlKind::ComboBox, "", 72, 147, 163, 12},
        {IDOK, ControlKind::Button, "&Open", 243, 130, 50, 14, CS_DEFAULT},
        {IDCANCEL, ControlKind::Button, "Cancel", 243, 146, 50, 14},
        // The catalogue panel.
        {IDC_PREVIEW_LABEL, ControlKind::Static, "TR-DOS catalogue", 7, 166, 90, 10},
        {IDC_BASIC_ONLY, ControlKind::CheckBox, "&BASIC only", 110, 165, 70, 10},
        {IDC_SHOW_ERASED, ControlKind::CheckBox, "Show &Erased", 190, 165, 80, 10},
        {IDC_PREVIEW_LIST, ControlKind::ListView, "", 7, 178, 286, 96},
    }};

// The list leaves a margin of 4 units on every side (4 + 172 = 176 of 180, 4 + 112 = 116 of 120).
// The OK button lies outside that area at 200, 200 and is there for the Enter key: being
// CS_DEFAULT it is what Enter presses, and CS_HIDDEN keeps it undrawn.
const DialogResource select_file_resource = {
    IDD_SELECT_FILE,
    "Select file",
    "MS Sans Serif",
    8,
    180,
    120,
    {
        {IDC_MEMBER_LIST, ControlKind::ListBox, "", 4, 4, 172, 112},
        {IDOK, ControlKind::Button, "OK", 200, 200, 6, 6, CS_DEFAULT | CS_HIDDEN},
    }};

// The text rows are 16 units apart, each label 2 units lower than its edit box so that the two
// texts line up. The labels share the id -1, so a lookup by id cannot tell them apart; a label
// whose text must change at run time needs an id of its own. The right edge is 213 for the edits,
// the year and the OK button alike.
const DialogResource vtx_properties_resource = {IDD_VTX_PROPERTIES,
                                                "Save VTX - Properties",
                                                "MS Sans Serif",
                                                8,
                                                220,
                                                134,
                                                {
                                                    {-1, ControlKind::Static, "Song &name:", 7, 9, 50, 8},
                                                    {IDC_VTX_SONG, ControlKind::Edit, "", 60, 7, 153, 12},
                                                    {-1, ControlKind::Static, "&Author:", 7, 25, 50, 8},
                                                    {IDC_VTX_AUTHOR, ControlKind::Edit, "", 60, 23, 153, 12},
                                                    {-1, ControlKind::Static, "&Software:", 7, 41, 50, 8},
                                                    {IDC_VTX_SOFTWARE, ControlKind::Edit, "", 60, 39, 153, 12},
                                                    {-1, ControlKind::Static, "&Tracker:", 7, 57, 50, 8},
                                                    {IDC_VTX_TRACKER, ControlKind::Edit, "", 60, 55, 153, 12},
                                                    {-1, ControlKind::Static, "&Comment:", 7, 73, 50, 8},
                                                    {IDC_VTX_COMMENT, ControlKind::Edit, "", 60, 71, 153, 12},
                                                    {-1, ControlKind::Static, "C&hip type:", 7, 91, 50, 8},
                                                    {IDC_VTX_CHIP, ControlKind::ComboBox, "", 60, 89, 70, 12},
                                                    {-1, ControlKind::Static, "&Year:", 140, 91, 22, 8},
                                                    {IDC_VTX_YEAR, ControlKind::Edit, "", 163, 89, 50, 12},
                                                    {IDOK, ControlKind::Button, "&OK", 163, 110, 50, 14, CS_DEFAULT},
                                                }};

// The preview image has the same place as its frame and comes after it, so the pixels are drawn
// over the frame; 234 by 216 units is 351 by 351 pixels in the view. The four radios follow one
// another without a break, so the CS_GROUP on the third is what splits them into two independent
// pairs; without it a click on "left" would clear "linear". The range check boxes are 11 units
// apart, and the last ends at 239, inside the group box that ends at 244.
const DialogResource font_searcher_resource = {
    IDD_FONT_SEARCHER,
    "Font Searcher",
    "MS Sans Serif",
    8,
    324,
    276,
    {
        {IDC_FONT_PREVIEW_FRAME, ControlKind::Group, "", 4, 4, 234, 216},
        {IDC_FONT_PREVIEW, ControlKind::Image, "", 4, 4, 234, 216},
        {IDC_FONT_POSITION, ControlKind::Static, "bank #10, offset #1234", 6, 226, 230, 8},
        {-1, ControlKind::Static, "&Address:", 244, 6, 70, 8},
        {IDC_FONT_ADDRESS, ControlKind::Edit, "", 244, 16, 52, 12},
        {IDC_FONT_SPIN, ControlKind::UpDown, "", 298, 16, 20, 12},
        {IDC_FONT_STEP_X100, ControlKind::CheckBox, "* 0x&100", 244, 32, 74, 10},
        {IDC_FONT_FIND_NEXT, ControlKind::Button, "&Find Next", 244, 46, 74, 14},
        {-1, ControlKind::Group, "font format", 242, 64, 78, 72},
        {IDC_FONT_HEIGHT, ControlKind::ComboBox, "", 248, 76, 66, 12},
        {IDC_FONT_LINEAR, ControlKind::Radio, "&linear", 248, 93, 66, 10, CS_GROUP},
        {IDC_FONT_PLANES, ControlKind::Radio, "line &planes", 248, 104, 66, 10},
        {IDC_FONT_LEFT, ControlKind::Radio, "l&eft", 248, 120, 32, 10, CS_GROUP},
        {IDC_FONT_RIGHT, ControlKind::Radio, "&right", 284, 120, 34, 10},
        {-1, ControlKind::Group, "char ranges", 242, 140, 78, 104},
        {IDC_FONT_RANGE_21_2F, ControlKind::CheckBox, "#&21 - #2F", 248, 152, 68, 10},
        {IDC_FONT_RANGE_30_39, ControlKind::CheckBox, "#&30 - #39", 248, 163, 68, 10},
        {IDC_FONT_RANGE_41_5A, ControlKind::CheckBox, "#&41 - #5A", 248, 174, 68, 10},
        {IDC_FONT_RANGE_61_7A, ControlKind::CheckBox, "#61 - #&7A", 248, 185, 68, 10},
        {IDC_FONT_RANGE_80_9F, ControlKind::CheckBox, "#&80 - #9F", 248, 196, 68, 10},
        {IDC_FONT_RANGE_AX_EX, ControlKind::CheckBox, "#Ax, #Ex", 248, 207, 68, 10},
        {IDC_FONT_RANGE_F0_F1, ControlKind::CheckBox, "#F&0, #F1", 248, 218, 68, 10},
        {IDC_FONT_RANGE_OTHER, ControlKind::CheckBox, "ot&her", 248, 229, 68, 10},
        {IDC_FONT_OPEN_FILE, ControlKind::Button, "&Open file...", 4, 256, 70, 14},
        {IDOK, ControlKind::Button, "&save font", 192, 256, 60, 14, CS_DEFAULT},
        {IDCANCEL, ControlKind::Button, "&cancel", 258, 256, 60, 14},
    }};
