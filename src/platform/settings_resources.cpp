// The settings sheet's dialogs as data. Pages are child dialogs without a
// caption; radios that belong together follow each other, the first of a
// group marked CS_GROUP. Controls that share a place (the single ROM file
// and the ROM set, the border and chunk-size groups, "&Noflic" and the two
// setup buttons) are shown one at a time by their page.
#include "platform/settings_resources.h"

namespace {
// Lays out eleven settings pages and the resampler dialog as const DialogResource values: an id, a
// caption, a font, a size and then the controls. A control has an id, a kind, a text, a position,
// a size and optional CS_ flags; -1 stands for no id. Pages with a free layout are written as
// literal lists, while sound, EFF7, Beta128 and LEDS compute their repeated rows in a lambda. The
// order of a list carries meaning, because it decides which radios form a group. No page gives the
// same access key (the character after &) to two controls.
constexpr int PAGE_W = 260, PAGE_H = 186;
}

// The ROM frame holds two layouts over the same two rows, y 82 and y 100. A single file uses the
// path, "..." and bank controls on the first row and the size text on the second; a ROM set uses
// the list on the first and part, path, page and "..." on the second. Only the size text starts
// hidden, so the flags alone do not pick a layout. CS_GROUP on the first RAM, ROM, cache and CMOS
// radio keeps four separate choices. Access keys dodge each other: "1&024K" takes 0 and "1&6K"
// takes 6 because "&128K" already has 1.
const DialogResource memory_page_resource = {
    IDD_MEMORY_PAGE,
    "",
    "MS Sans Serif",
    8,
    PAGE_W,
    PAGE_H,
    {
        {-1, ControlKind::Static, "&Memory logic:", 7, 9, 64, 10},
        {IDC_MEM_MODEL, ControlKind::ComboBox, "", 72, 7, 150, 12},
        {-1, ControlKind::Group, "RAM size", 7, 24, 246, 26},
        {IDC_RAM_128, ControlKind::Radio, "&128K", 14, 36, 42, 10, CS_GROUP},
        {IDC_RAM_256, ControlKind::Radio, "&256K", 60, 36, 42, 10},
        {IDC_RAM_512, ControlKind::Radio, "&512K", 106, 36, 42, 10},
        {IDC_RAM_1024, ControlKind::Radio, "1&024K", 152, 36, 44, 10},
        {IDC_RAM_4096, ControlKind::Radio, "&4096K", 200, 36, 46, 10},
        {-1, ControlKind::Group, "ROM", 7, 54, 246, 66},
        {IDC_ROM_SINGLE, ControlKind::Radio, "&Single file ROM image", 14, 66, 110, 10, CS_GROUP},
        {IDC_ROM_SET, ControlKind::Radio, "Custom &ROMSET", 130, 66, 110, 10},
        {IDC_ROM_FILE, ControlKind::Edit, "", 14, 82, 170, 12, CS_READONLY},
        {IDC_ROM_FILE_BROWSE, ControlKind::Button, "...", 188, 82, 20, 12},
        {IDC_ROM_BANK, ControlKind::UpDown, "", 212, 82, 34, 12},
        {IDC_ROM_SIZE, ControlKind::Static, "Loaded ROM size: 64K", 14, 100, 200, 10, CS_HIDDEN},
        {IDC_ROMSET_LIST, ControlKind::ComboBox, "", 14, 82, 232, 12},
        {IDC_ROMSET_PART, ControlKind::ComboBox, "", 14, 100, 64, 12},
        {IDC_ROMSET_PATH, ControlKind::Edit, "", 82, 100, 104, 12, CS_READONLY},
        {IDC_ROMSET_PAGE, ControlKind::UpDown, "", 190, 100, 34, 12},
        {IDC_ROMSET_BROWSE, ControlKind::Button, "...", 226, 100, 20, 12},
        {-1, ControlKind::Group, "Cache", 7, 124, 102, 26},
        {IDC_CACHE_NONE, ControlKind::Radio, "&none", 13, 136, 34, 10, CS_GROUP},
        {IDC_CACHE_16, ControlKind::Radio, "1&6K", 48, 136, 30, 10},
        {IDC_CACHE_32, ControlKind::Radio, "32&K", 79, 136, 28, 10},
        {-1, ControlKind::Group, "CMOS", 114, 124, 139, 26},
        {IDC_CMOS_NONE, ControlKind::Radio, "n&one", 120, 136, 34, 10, CS_GROUP},
        {IDC_CMOS_DALLAS, ControlKind::Radio, "&DALLAS", 156, 136, 42, 10},
        {IDC_CMOS_512BU1, ControlKind::Radio, "512&Bu1", 200, 136, 48, 10},
        {IDC_SMUC, ControlKind::CheckBox, "SM&UC NVRAM + CMOS RTC", 7, 158, 150, 10},
    }};

// Five number fields run down the left at a pitch of 16 (y 26 to 90), each label 2 lower than its
// field so that a 10-high text sits centred beside a 12-high box. The fields end at x 134 and the
// right-hand boxes start at 142, so a wider field would run into them. Ids are unique within the
// page only: IDC_ULA_EVEN_M1 and the memory page's IDC_ROM_BANK are both 1104, so a lookup by id
// has to stay inside one page.
const DialogResource ula_page_resource = {
    IDD_ULA_PAGE,
    "",
    "MS Sans Serif",
    8,
    PAGE_W,
    PAGE_H,
    {
        {-1, ControlKind::Static, "Loa&d Preset", 7, 9, 60, 10},
        {IDC_ULA_PRESET, ControlKind::ComboBox, "", 70, 7, 130, 12},
        {-1, ControlKind::Static, "t-states per &int", 7, 28, 80, 10},
        {IDC_ULA_FRAME, ControlKind::Edit, "", 88, 26, 46, 12},
        {-1, ControlKind::Static, "t-states per &line", 7, 44, 80, 10},
        {IDC_ULA_LINE, ControlKind::Edit, "", 88, 42, 46, 12},
        {-1, ControlKind::Static, "start of &paper", 7, 60, 80, 10},
        {IDC_ULA_PAPER, ControlKind::Edit, "", 88, 58, 46, 12},
        {-1, ControlKind::Static, "i&nt fq", 7, 76, 80, 10},
        {IDC_ULA_INT_FQ, ControlKind::Edit, "", 88, 74, 46, 12},
        {-1, ControlKind::Static, "in&t len", 7, 92, 80, 10},
        {IDC_ULA_INT_LEN, ControlKind::Edit, "", 88, 90, 46, 12},
        {IDC_ULA_EVEN_M1, ControlKind::CheckBox, "&Even M1", 142, 27, 112, 10},
        {IDC_ULA_NO_PAPER, ControlKind::CheckBox, "no pape&r", 142, 41, 112, 10},
        {IDC_ULA_4T_BORDER, ControlKind::CheckBox, "&4T border", 142, 55, 112, 10},
        {IDC_ULA_FLOAT_BUS, ControlKind::CheckBox, "&Unstable data bus", 142, 69, 112, 10},
        {IDC_ULA_FLOAT_DOS, ControlKind::CheckBox, "Unstable D&B (in DOS)", 142, 83, 112, 10},
        {IDC_ULA_PORT_FF, ControlKind::CheckBox, "Port &FF", 142, 97, 112, 10},
        {IDC_ULA_USE_PALETTE, ControlKind::CheckBox, "Use p&alette", 7, 116, 200, 10},
        {IDC_ULA_ATM_SWAP, ControlKind::CheckBox, "&Swap A5-A7, A8-A10 on ATM RG0", 7, 130, 200, 10},
        {IDC_ULA_PROFI_MONO, ControlKind::CheckBox, "Profi &monochrome", 7, 144, 200, 10},
    }};

// The border and chunk-size rows coincide at y 93. The chunk row starts hidden, and each row's
// first radio has its own CS_GROUP, so a choice in one leaves the other alone. "&Noflic" and both
// setup buttons start at x 140. The buttons reach x 212 and "method&#2" begins at 196, so that
// box, hidden at first, would overlap a visible button. Its access key is # because "&2x2" has
// taken 2. Labels such as "ren&der to" and "scale &video" have ids, unlike the plain ones with -1,
// so code can address them along with their controls.
const DialogResource video_page_resource = {
    IDD_VIDEO_PAGE,
    "",
    "MS Sans Serif",
    8,
    PAGE_W,
    PAGE_H,
    {
        {-1, ControlKind::Static, "&filter", 7, 9, 46, 10},
        {IDC_VID_FILTER, ControlKind::ComboBox, "", 54, 7, 196, 12},
        {IDC_VID_DRIVER_LABEL, ControlKind::Static, "ren&der to", 7, 25, 46, 10},
        {IDC_VID_DRIVER, ControlKind::ComboBox, "", 54, 23, 106, 12},
        {-1, ControlKind::Static, "pale&tte", 7, 41, 46, 10},
        {IDC_VID_PALETTE, ControlKind::ComboBox, "", 54, 39, 106, 12},
        {IDC_VID_SCRSHOT_LABEL, ControlKind::Static, "scrshot to", 166, 41, 48, 10},
        {IDC_VID_SCRSHOT, ControlKind::ComboBox, "", 214, 39, 38, 12},
        {-1, ControlKind::Static, "&Skipframe", 7, 59, 100, 10},
        {IDC_VID_SKIP, ControlKind::Edit, "", 108, 57, 24, 12},
        {-1, ControlKind::Static, "Skipframe on &Maxspeed", 7, 75, 100, 10},
        {IDC_VID_SKIP_MAX, ControlKind::Edit, "", 108, 73, 24, 12},
        {-1, ControlKind::Static, "min Y-&resolution", 138, 59, 92, 10},
        {IDC_VID_MIN_RES, ControlKind::Edit, "", 230, 57, 24, 12},
        {-1, ControlKind::Static, "scanlines &intensity", 138, 75, 92, 10},
        {IDC_VID_SCAN, ControlKind::Edit, "", 230, 73, 24, 12},
        {IDC_VID_BORDER_LABEL, ControlKind::Static, "border", 7, 93, 48, 10},
        {IDC_VID_BORDER_NONE, ControlKind::Radio, "Non&e", 56, 93, 42, 10, CS_GROUP},
        {IDC_VID_BORDER_SMALL, ControlKind::Radio, "Sm&all", 100, 93, 42, 10},
        {IDC_VID_BORDER_FULL, ControlKind::Radio, "Com&plete", 144, 93, 60, 10},
        {IDC_VID_CHUNK_LABEL, ControlKind::Static, "chunk size", 7, 93, 48, 10, CS_HIDDEN},
        {IDC_VID_CHUNK_2, ControlKind::Radio, "&2x2", 56, 93, 42, 10, CS_GROUP | CS_HIDDEN},
        {IDC_VID_CHUNK_4, ControlKind::Radio, "&4x4", 100, 93, 42, 10, CS_HIDDEN},
        {IDC_VID_CHUNK_AUTO, ControlKind::Radio, "auto-detect", 144, 93, 70, 10, CS_HIDDEN},
        {IDC_VID_FASTLINES, ControlKind::CheckBox, "&low quality", 7, 109, 100, 10},
        {IDC_VID_UPDATE, ControlKind::CheckBox, "&Update border for all filters", 106, 109, 148, 10},
        {IDC_VID_VSYNC, ControlKind::CheckBox, "VS&ync", 7, 123, 60, 10},
        {IDC_VID_FLASH, ControlKind::CheckBox, "Flash-&Color", 70, 123, 64, 10},
        {IDC_VID_NOFLIC, ControlKind::CheckBox, "&Noflic", 140, 123, 52, 10},
        {IDC_VID_FONT_SETUP, ControlKind::Button, "f&ont setup...", 140, 121, 72, 14},
        {IDC_VID_FIR_SETUP, ControlKind::Button, "fir setup&...", 140, 121, 72, 14},
        {IDC_VID_ALT_NOFLIC, ControlKind::CheckBox, "method&#2", 196, 123, 56, 10, CS_HIDDEN},
        {IDC_VID_FONT_LABEL, ControlKind::Static, "font &height", 7, 141, 56, 10},
        {IDC_VID_FONT, ControlKind::ComboBox, "", 64, 139, 80, 12},
        {IDC_VID_SCALE_LABEL, ControlKind::Static, "scale &video", 7, 157, 56, 10},
        {IDC_VID_SCALE, ControlKind::Trackbar, "", 64, 155, 100, 12},
        {IDC_VID_SCALE_1X, ControlKind::Static, "1x", 64, 169, 12, 8},
        {IDC_VID_SCALE_4X, ControlKind::Static, "4x", 154, 169, 12, 8},
    }};

// The slave block repeats the master block 76 lower: the frames start at 26 and 102, the paths at
// 38 and 114. A change to one block's layout needs the same change in the other. Index 0 is the
// master and 1 the slave, and the ids must come from the arrays because the step between devices
// varies: the path goes from 1202 to 1206, the read-only box from 1214 to 1215, and the CHS byte
// label from 1212 back to 1210. The path edits are CS_READONLY, so a path cannot be typed there.
// The two byte labels of a device start without text.
const DialogResource hdd_page_resource = {IDD_HDD_PAGE,
                                          "",
                                          "MS Sans Serif",
                                          8,
                                          PAGE_W,
                                          PAGE_H,
                                          {
                                              {-1, ControlKind::Static, "Interface scheme:", 7, 9, 82, 10},
                                              {IDC_HDD_SCHEME, ControlKind::ComboBox, "", 90, 7, 100, 12},
                                              {-1, ControlKind::Group, "&Master Device", 7, 26, 246, 70},
                                              {IDC_HDD_PATH[0], ControlKind::Edit, "", 14, 38, 200, 12, CS_READONLY},
                                              {IDC_HDD_CHOOSE[0], ControlKind::Button, "...", 218, 38, 28, 12},
                                              {IDC_HDD_RO[0], ControlKind::CheckBox, "&RO", 14, 56, 30, 10},
                                              {-1, ControlKind::Static, "&CHS", 50, 56, 20, 10},
                                              {IDC_HDD_CHS[0], ControlKind::Edit, "", 72, 54, 70, 12},
                                              {IDC_HDD_CHS_BYTES[0], ControlKind::Static, "", 146, 56, 104, 10},
                                              {-1, ControlKind::Static, "&LBA", 50, 72, 20, 10},
                                              {IDC_HDD_LBA[0], ControlKind::Edit, "", 72, 70, 70, 12},
                                              {IDC_HDD_LBA_BYTES[0], ControlKind::Static, "", 146, 72, 104, 10},
                                              {-1, ControlKind::Group, "&Slave Device", 7, 102, 246, 70},
                                              {IDC_HDD_PATH[1], ControlKind::Edit, "", 14, 114, 200, 12, CS_READONLY},
                                              {IDC_HDD_CHOOSE[1], ControlKind::Button, "...", 218, 114, 28, 12},
                                              {IDC_HDD_RO[1], ControlKind::CheckBox, "R&O", 14, 132, 30, 10},
                                              {-1, ControlKind::Static, "C&HS", 50, 132, 20, 10},
                                              {IDC_HDD_CHS[1], ControlKind::Edit, "", 72, 130, 70, 12},
                                              {IDC_HDD_CHS_BYTES[1], ControlKind::Static, "", 146, 132, 104, 10},
                                              {-1, ControlKind::Static, "L&BA", 50, 148, 20, 10},
                                              {IDC_HDD_LBA[1], ControlKind::Edit, "", 72, 146, 70, 12},
                                              {IDC_HDD_LBA_BYTES[1], ControlKind::Static, "", 146, 148, 104, 10},
                                          }};

// Unlike the pages, this is a dialog with a caption, a size of its own and OK and cancel buttons,
// OK being the default. Four radios at a pitch of 12 form a single group. The frames trackbar
// spans x 14 to 246, and the texts below mark its scale: 2 at the left end, 5 near the centre at
// 130, and 8 ending at 246. They are plain statics, so a different trackbar range would need new
// texts here. Ids overlap with the video page: 1191 is the mode frame here and the fir setup
// button there.
const DialogResource resampler_dialog_resource = {
    IDD_RESAMPLER,
    "Frame Resampler video filter settings",
    "MS Sans Serif",
    8,
    260,
    130,
    {
        {IDC_RSM_MODE_GROUP, ControlKind::Group, "filter mode", 7, 7, 246, 62},
        {IDC_RSM_SIMPLE, ControlKind::Radio, "simple &average", 14, 18, 232, 10, CS_GROUP},
        {IDC_RSM_FIR, ControlKind::Radio, "&fir interpolation", 14, 30, 232, 10},
        {IDC_RSM_FIR_2C, ControlKind::Radio, "fir + low-pass filter for &gigascreen noflic", 14, 42, 232, 10},
        {IDC_RSM_FIR_3C, ControlKind::Radio, "fir + low-pass filter for &3-color noflic", 14, 54, 232, 10},
        {IDC_RSM_FRAMES_GROUP, ControlKind::Group, "frames used for interpolation", 7, 72, 246, 34},
        {IDC_RSM_FRAMES, ControlKind::Trackbar, "", 14, 83, 232, 12},
        {-1, ControlKind::Static, "2", 14, 96, 8, 8},
        {-1, ControlKind::Static, "5", 127, 96, 8, 8},
        {-1, ControlKind::Static, "8", 238, 96, 8, 8},
        {IDOK, ControlKind::Button, "&OK", 146, 110, 50, 14, CS_DEFAULT},
        {IDCANCEL, ControlKind::Button, "&cancel", 203, 110, 50, 14},
    }};

// The lambda is called on the spot, so the page is built once during static initialisation and is
// constant afterwards. Static objects in other units cannot count on it being filled while they
// are initialised themselves.
const DialogResource sound_page_resource = [] {
  // Entry i names the bar IDC_SND_BARS[i]; the two arrays are matched by position alone and must
  // be reordered together.
  static const char *const labels[9] = {"&Beeper",      "&MIC out",         "MIC &in",
                                        "Sound C&hip:", "&Covox on FB",     "Co&vox on DD",
                                        "S&oundrive",   "B&ASS mod-player", "G&eneral Sound"};
  DialogResource r{IDD_SOUND_PAGE, "", "MS Sans Serif", 8, PAGE_W, PAGE_H, {}};
  for (int i = 0; i < 9; ++i) {
    // Rows are 14 apart: the first bar is at y 7 and the ninth at 7 + 14 * 8 = 119, ending at 131,
    // just above the switches at 138. A tenth row would start at 133 and collide with them.
    const int y = 7 + 14 * i;
    // Only the rows with i = 7 (BASS) and i = 8 (General Sound) get a label id, so that code can
    // reach those two labels as well as their bars. The choice goes by the bar's id, not its row,
    // and so survives a reordering.
    const int label_id = IDC_SND_BARS[i] == IDC_SND_BASS ? IDC_SND_BASS_LABEL
                         : IDC_SND_BARS[i] == IDC_SND_GS ? IDC_SND_GS_LABEL
                                                         : -1;
    // The label is added directly before its bar, the usual dialog order in which a label's access
    // key leads to the control after it. It sits 1 lower to centre 10 units of text on a bar of
    // 12.
    r.controls.push_back({label_id, ControlKind::Static, labels[i], 7, y + 1, 72, 10});
    r.controls.push_back({IDC_SND_BARS[i], ControlKind::Trackbar, "", 82, y, 170, 12});
  }
  r.controls.push_back({IDC_SND_DISABLE, ControlKind::CheckBox, "&Disable sound (max speed)", 7, 138, 140, 10});
  r.controls.push_back({IDC_SND_FILTER, ControlKind::CheckBox, "&Lowpass filter", 7, 152, 100, 10});
  r.controls.push_back({IDC_SND_GS_RESET, ControlKind::CheckBox, "GS &Reset", 7, 166, 100, 10});
  // The button's right edge, 192 + 60 = 252, lines up with that of the bars, 82 + 170.
  r.controls.push_back({IDC_SND_SAVE_MOD, ControlKind::Button, "&save mod", 192, 150, 60, 14});
  return r;
}();

// Five pairs of label and list at a pitch of 18, from y 7 to 79. The clock list differs from the
// other four: CS_EDITABLE lets a value be typed that is not in the list, and CS_SORT means that an
// item's position need not follow the order in which items were added. Code that uses it should
// therefore go by the text rather than by a fixed index.
const DialogResource ay_page_resource = {
    IDD_AY_PAGE,
    "",
    "MS Sans Serif",
    8,
    PAGE_W,
    PAGE_H,
    {
        {-1, ControlKind::Static, "&Stereo Preset", 7, 9, 90, 10},
        {IDC_AY_STEREO, ControlKind::ComboBox, "", 100, 7, 150, 12},
        {-1, ControlKind::Static, "&Volume Table", 7, 27, 90, 10},
        {IDC_AY_VOLTAB, ControlKind::ComboBox, "", 100, 25, 150, 12},
        {-1, ControlKind::Static, "&Turbo Scheme", 7, 45, 90, 10},
        {IDC_AY_SCHEME, ControlKind::ComboBox, "", 100, 43, 150, 12},
        {-1, ControlKind::Static, "&Chip Clock Speed", 7, 63, 90, 10},
        {IDC_AY_CLOCK, ControlKind::ComboBox, "", 100, 61, 150, 12, CS_EDITABLE | CS_SORT},
        {-1, ControlKind::Static, "&Bus Reaction", 7, 81, 90, 10},
        {IDC_AY_CHIP, ControlKind::ComboBox, "", 100, 79, 150, 12},
        {IDC_AY_SAMPLES, ControlKind::CheckBox, "Use &Digital Samples", 7, 100, 150, 10},
    }};

// Each row pairs a box that locks one bit with a box for that bit's current state. All sixteen are
// independent check boxes, so no CS_GROUP is needed.
const DialogResource eff7_page_resource = [] {
  static const char *const locks[8] = {"bit&0", "bit&1", "bit&2", "bit&3", "bit&4", "bit&5", "bit&6", "bit&7"};
  // The index is the bit number, so "&noturbo" at index 4 belongs to bit 4, next to the lock
  // "bit&4". Moving a text would attach it to another bit.
  static const char *const states[8] = {
      "4&bits per pixel", "&pentagon 512x192 monochrome", "&disable memory above 128K", "&ram0 at 0000h",
      "&noturbo",         "&hardware multicolor",         "384x304 &video mode",        "&CMOS"};
  DialogResource r{IDD_EFF7_PAGE, "", "MS Sans Serif", 8, PAGE_W, PAGE_H, {}};
  // The frame's caption doubles as the heading of both columns: "lock" stands over the boxes at x
  // 14 and "current state" over those at x 64. Moving a column means adjusting the dashes too.
  r.controls.push_back({-1, ControlKind::Group, "lock---------current state", 7, 7, 246, 124});
  for (int i = 0; i < 8; ++i) {
    // Bit 0 is at y 21 and bit 7 at 21 + 13 * 7 = 112. That row ends at 122, inside the frame,
    // which reaches from 7 to 131.
    const int y = 21 + 13 * i;
    r.controls.push_back({IDC_EFF7_LOCK[i], ControlKind::CheckBox, locks[i], 14, y, 44, 10});
    r.controls.push_back({IDC_EFF7_STATE[i], ControlKind::CheckBox, states[i], 64, y, 184, 10});
  }
  return r;
}();

// The mouse frame holds two radio choices, mouse type and wheel use; CS_GROUP on "non&e" starts
// the second, which would otherwise be able to run on from the first. Below it the left column
// ends at x 125 and the right one starts at 130. An UpDown is tied to its edit only by standing
// next to it: nothing in the data links the two, and the ids have no common step (1099 and 1110
// for the fire rate, but 1100 and 1112 for the hold delay). The wheel's "kempston" has no access
// key, unlike the mouse's "ke&mpston".
const DialogResource input_page_resource = {
    IDD_INPUT_PAGE,
    "",
    "MS Sans Serif",
    8,
    PAGE_W,
    PAGE_H,
    {
        {-1, ControlKind::Group, "Mouse", 7, 3, 246, 52},
        {IDC_IN_MOUSE_NONE, ControlKind::Radio, "n&one", 12, 14, 34, 10, CS_GROUP},
        {IDC_IN_MOUSE_KEMPSTON, ControlKind::Radio, "ke&mpston", 48, 14, 54, 10},
        {IDC_IN_MOUSE_AY, ControlKind::Radio, "A&Y", 104, 14, 28, 10},
        {IDC_IN_SWAP_MOUSE, ControlKind::CheckBox, "&Swap mouse buttons", 140, 14, 110, 10},
        {-1, ControlKind::Static, "C&ursor Speed:", 12, 28, 62, 10},
        {IDC_IN_CURSOR_SPEED, ControlKind::Trackbar, "", 76, 26, 172, 12},
        {-1, ControlKind::Static, "Wheel:", 12, 41, 30, 10},
        {IDC_IN_WHEEL_NONE, ControlKind::Radio, "non&e", 48, 41, 34, 10, CS_GROUP},
        {IDC_IN_WHEEL_KEYBOARD, ControlKind::Radio, "key&board", 84, 41, 54, 10},
        {IDC_IN_WHEEL_KEMPSTON, ControlKind::Radio, "kempston", 140, 41, 54, 10},
        {IDC_IN_KJOYSTICK, ControlKind::CheckBox, "&Kempston Joystick", 7, 60, 118, 10},
        {IDC_IN_MATRIX, ControlKind::CheckBox, "Keymatri&x effect", 7, 73, 118, 10},
        {IDC_IN_PC_LAYOUT, ControlKind::CheckBox, "PC &Layout", 7, 86, 118, 10},
        {IDC_IN_ALT_LOCK, ControlKind::CheckBox, "Al&t locks ZX keys", 7, 99, 118, 10},
        {IDC_IN_JOY_MOUSE, ControlKind::CheckBox, "Kem&pston on mouse", 7, 112, 118, 10},
        {IDC_IN_ATM_KBD, ControlKind::CheckBox, "ATM keyboard &controller", 7, 125, 118, 10},
        {-1, ControlKind::Static, "Mo&dem", 7, 145, 32, 10},
        {IDC_IN_MODEM, ControlKind::ComboBox, "", 40, 143, 85, 12},
        {-1, ControlKind::Static, "Keys mappin&g:", 130, 60, 123, 10},
        {IDC_IN_LAYOUT, ControlKind::ComboBox, "", 130, 70, 123, 12},
        {IDC_IN_AUTOFIRE, ControlKind::CheckBox, "&Autofire", 130, 88, 60, 10},
        {IDC_IN_FIRE_KEY, ControlKind::ComboBox, "", 130, 100, 62, 12},
        {IDC_IN_FIRE_RATE, ControlKind::Edit, "", 195, 100, 26, 12},
        {IDC_IN_FIRE_RATE_UD, ControlKind::UpDown, "", 224, 100, 29, 12},
        {-1, ControlKind::Group, "Clipboard pasting delays", 130, 118, 123, 62},
        {-1, ControlKind::Static, "&Hold", 136, 132, 44, 10},
        {IDC_IN_HOLD, ControlKind::Edit, "", 182, 130, 30, 12},
        {IDC_IN_HOLD_UD, ControlKind::UpDown, "", 215, 130, 29, 12},
        {-1, ControlKind::Static, "&Release", 136, 148, 44, 10},
        {IDC_IN_RELEASE, ControlKind::Edit, "", 182, 146, 30, 12},
        {IDC_IN_RELEASE_UD, ControlKind::UpDown, "", 215, 146, 29, 12},
        {-1, ControlKind::Static, "&New line", 136, 164, 44, 10},
        {IDC_IN_NEWLINE, ControlKind::Edit, "", 182, 162, 30, 12},
        {IDC_IN_NEWLINE_UD, ControlKind::UpDown, "", 215, 162, 29, 12},
    }};

// The block list carries no items here, as a resource describes only the control. It takes y 7 to
// 147, and the autostart box and the key note share what is left of the page, the note ending at
// 178 of 186.
const DialogResource tape_page_resource = {
    IDD_TAPE_PAGE,
    "",
    "MS Sans Serif",
    8,
    PAGE_W,
    PAGE_H,
    {
        {IDC_TAPE_BLOCKS, ControlKind::ListBox, "", 7, 7, 246, 140},
        {IDC_TAPE_AUTOSTART, ControlKind::CheckBox, "&Tape autostart", 7, 153, 120, 10},
        {-1, ControlKind::Static, "Note: ESC,F3 - load tape, ESC,F7 - start/stop tape", 7, 168, 246, 10},
    }};

// Three switches for the whole interface fill the top row, followed by four drive blocks of the
// same shape. The drive number d indexes the five text arrays as well as the id arrays, so 0 to 3
// must mean drives A to D in all of them.
const DialogResource beta128_page_resource = [] {
  static const char *const groups[4] = {"Disk in drive A", "Disk in drive B", "Disk in drive C", "Disk in drive D"};
  // Access keys are spread over the four drives so that none repeats, which is why the marked
  // letter moves from text to text. Drive D has one only on "Loa&d...", and drive C's save button
  // uses the first dot. A new key on this page has to avoid those already taken.
  static const char *const protect[4] = {"&Write protected", "Wr&ite protected", "Write prote&cted", "Write protected"};
  static const char *const load[4] = {"&Load...", "L&oad...", "Lo&ad...", "Loa&d..."};
  static const char *const remove[4] = {"&Remove", "Re&move", "Remove", "Remove"};
  static const char *const save[4] = {"&Save...", "Sa&ve...", "Save&...", "Save..."};
  DialogResource r{IDD_BETA128_PAGE, "", "MS Sans Serif", 8, PAGE_W, PAGE_H, {}};
  r.controls.push_back({IDC_B128_ENABLE, ControlKind::CheckBox, "&Enable Beta128", 7, 5, 88, 10});
  r.controls.push_back({IDC_B128_FAST, ControlKind::CheckBox, "No dela&ys", 100, 5, 64, 10});
  r.controls.push_back({IDC_B128_TRAPS, ControlKind::CheckBox, "&Trap tr-dos r/w", 168, 5, 85, 10});
  for (int d = 0; d < 4; ++d) {
    // Blocks start at y 19, 60, 101 and 142. Each is 38 high, which leaves a gap of 3, and the
    // last ends at 180, within the page height of 186. A fifth block would not fit.
    const int y = 19 + 41 * d;
    r.controls.push_back({-1, ControlKind::Group, groups[d], 7, y, 246, 38});
    r.controls.push_back({IDC_B128_FILE[d], ControlKind::Edit, "", 14, y + 10, 232, 12, CS_READONLY});
    // The lower line is packed from left to right: protection to x 86, "unsaved" from 88 to 124,
    // then the buttons at 126, 167 and 208. The last button ends at 246, level with the file name
    // above. Longer button texts have only 38 units to fit in.
    r.controls.push_back({IDC_B128_WP[d], ControlKind::CheckBox, protect[d], 14, y + 25, 72, 10});
    // Hidden at first, so a drive shows no "unsaved" mark until code reveals it.
    r.controls.push_back({IDC_B128_UNSAVED[d], ControlKind::Static, "unsaved", 88, y + 25, 36, 10, CS_HIDDEN});
    r.controls.push_back({IDC_B128_LOAD[d], ControlKind::Button, load[d], 126, y + 23, 38, 12});
    r.controls.push_back({IDC_B128_REMOVE[d], ControlKind::Button, remove[d], 167, y + 23, 38, 12});
    r.controls.push_back({IDC_B128_SAVE[d], ControlKind::Button, save[d], 208, y + 23, 38, 12});
  }
  return r;
}();

// Each indicator row has an enabling box and two position edits. The rest of the page is a pair of
// general switches above the rows and the memory band's depth below them.
const DialogResource leds_page_resource = [] {
  // The order matches IDC_LED_ROW, IDC_LED_X and IDC_LED_Y, which all take the same index i. Those
  // ids follow no arithmetic pattern (the first three boxes are 1020, 1044 and 1023), so the
  // arrays are the only way from a row to its controls.
  static const char *const rows[7] = {"&AY",         "&Perfomance",     "&Loading",    "&Input",
                                      "Local Ti&me", "&On-scr watches", "Memory &Band"};
  DialogResource r{IDD_LEDS_PAGE, "", "MS Sans Serif", 8, PAGE_W, PAGE_H, {}};
  r.controls.push_back({IDC_LED_ENABLE, ControlKind::CheckBox, "&Enable leds", 7, 5, 80, 10});
  r.controls.push_back({IDC_LED_KBD_AY, ControlKind::CheckBox, "Use &keyboard leds for AY", 100, 5, 150, 10});
  // The headings are centred over their columns: 118 + 6 = 124 is also the middle of the x edits
  // (106 + 18), and 158 + 6 = 164 that of the y edits (146 + 18).
  r.controls.push_back({-1, ControlKind::Static, "X", 118, 20, 12, 10});
  r.controls.push_back({-1, ControlKind::Static, "Y", 158, 20, 12, 10});
  for (int i = 0; i < 7; ++i) {
    // The seven rows run from y 31 to 31 + 16 * 6 = 127, and the last edit ends at 139, before the
    // depth line at 146.
    const int y = 31 + 16 * i;
    r.controls.push_back({IDC_LED_ROW[i], ControlKind::CheckBox, rows[i], 14, y + 1, 90, 10});
    r.controls.push_back({IDC_LED_X[i], ControlKind::Edit, "", 106, y, 36, 12});
    r.controls.push_back({IDC_LED_Y[i], ControlKind::Edit, "", 146, y, 36, 12});
    // The extra box goes to the right of the y edit, at x 190 and y 48. The test depends on the
    // row's index, so it must change if the rows are reordered.
    if (i == 1)  // the Perf row
      r.controls.push_back({IDC_LED_PERF_T, ControlKind::CheckBox, "&T-states", 190, y + 1, 60, 10});
  }
  r.controls.push_back({-1, ControlKind::Static, "memory band depth", 14, 148, 90, 10});
  r.controls.push_back({IDC_LED_BAND_BPP, ControlKind::Trackbar, "", 106, 146, 100, 12});
  // The texts 64 and 512 mark the two ends of the trackbar, which spans x 106 to 206. They are
  // fixed and do not follow its value.
  r.controls.push_back({-1, ControlKind::Static, "64", 106, 160, 12, 8});
  r.controls.push_back({-1, ControlKind::Static, "512", 196, 160, 14, 8});
  return r;
}();
