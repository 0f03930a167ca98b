// The dialogs of the "Emulation Settings" sheet as data: the MEMORY (101),
// ULA (105), VIDEO (130), HDD (134), EFF7 (132), AY (131), SOUND (107),
// INPUT (116), TAPE (109), Beta128 (110) and LEDS (106) pages and the frame
// resampler's settings dialog (136). Control ids are the resources' own; the same number
// may mean different controls on different pages.
#pragma once

#include "platform/dialog_model.h"

// MEMORY page (101).
inline constexpr int IDD_MEMORY_PAGE = 101;
inline constexpr int IDC_MEM_MODEL = 1031;
inline constexpr int IDC_RAM_128 = 1215, IDC_RAM_256 = 1216, IDC_RAM_512 = 1217, IDC_RAM_1024 = 1218,
                     IDC_RAM_4096 = 1228;
inline constexpr int IDC_ROM_SINGLE = 1219, IDC_ROM_SET = 1220;
inline constexpr int IDC_ROM_FILE = 1229, IDC_ROM_FILE_BROWSE = 1102, IDC_ROM_BANK = 1104, IDC_ROM_SIZE = 1227;
inline constexpr int IDC_ROMSET_LIST = 1103, IDC_ROMSET_PART = 1097, IDC_ROMSET_PATH = 1098, IDC_ROMSET_PAGE = 1101,
                     IDC_ROMSET_BROWSE = 1106;
inline constexpr int IDC_CACHE_NONE = 1221, IDC_CACHE_16 = 1222, IDC_CACHE_32 = 1223;
inline constexpr int IDC_CMOS_NONE = 1224, IDC_CMOS_DALLAS = 1225, IDC_CMOS_512BU1 = 1226;
inline constexpr int IDC_SMUC = 1232;

// ULA page (105).
inline constexpr int IDD_ULA_PAGE = 105;
inline constexpr int IDC_ULA_PRESET = 1155;
inline constexpr int IDC_ULA_FRAME = 1013, IDC_ULA_LINE = 1014, IDC_ULA_PAPER = 1015, IDC_ULA_INT_FQ = 1072,
                     IDC_ULA_INT_LEN = 1073;
inline constexpr int IDC_ULA_EVEN_M1 = 1104, IDC_ULA_NO_PAPER = 1092, IDC_ULA_4T_BORDER = 1105,
                     IDC_ULA_FLOAT_BUS = 1228, IDC_ULA_FLOAT_DOS = 1229, IDC_ULA_PORT_FF = 1230;
inline constexpr int IDC_ULA_USE_PALETTE = 1181, IDC_ULA_ATM_SWAP = 1059, IDC_ULA_PROFI_MONO = 1182;

// VIDEO page (130).
inline constexpr int IDD_VIDEO_PAGE = 130;
inline constexpr int IDC_VID_FILTER = 1036, IDC_VID_DRIVER = 1098, IDC_VID_DRIVER_LABEL = 1160, IDC_VID_PALETTE = 1097,
                     IDC_VID_SCRSHOT = 1099, IDC_VID_SCRSHOT_LABEL = 1166;
inline constexpr int IDC_VID_SKIP = 1021, IDC_VID_SKIP_MAX = 1022, IDC_VID_MIN_RES = 1122, IDC_VID_SCAN = 1123;
inline constexpr int IDC_VID_CHUNK_LABEL = 1146, IDC_VID_CHUNK_2 = 1147, IDC_VID_CHUNK_4 = 1148,
                     IDC_VID_CHUNK_AUTO = 1149;
inline constexpr int IDC_VID_BORDER_LABEL = 1162, IDC_VID_BORDER_NONE = 1133, IDC_VID_BORDER_SMALL = 1134,
                     IDC_VID_BORDER_FULL = 1135;
inline constexpr int IDC_VID_FASTLINES = 1161, IDC_VID_UPDATE = 1093, IDC_VID_VSYNC = 1071, IDC_VID_FLASH = 1132,
                     IDC_VID_NOFLIC = 1150, IDC_VID_ALT_NOFLIC = 1136;
inline constexpr int IDC_VID_FONT = 1193, IDC_VID_FONT_LABEL = 1194, IDC_VID_FONT_SETUP = 1190,
                     IDC_VID_FIR_SETUP = 1191;
inline constexpr int IDC_VID_SCALE = 1250, IDC_VID_SCALE_LABEL = 1163, IDC_VID_SCALE_1X = 1164, IDC_VID_SCALE_4X = 1165;

// HDD page (134).
inline constexpr int IDD_HDD_PAGE = 134;
inline constexpr int IDC_HDD_SCHEME = 1201;
// Per device (master, slave): path, "...", read-only, CHS and its byte
// label, LBA and its byte label.
inline constexpr int IDC_HDD_PATH[2] = {1202, 1206}, IDC_HDD_CHOOSE[2] = {1203, 1207}, IDC_HDD_RO[2] = {1214, 1215},
                     IDC_HDD_CHS[2] = {1204, 1208}, IDC_HDD_CHS_BYTES[2] = {1212, 1210}, IDC_HDD_LBA[2] = {1205, 1209},
                     IDC_HDD_LBA_BYTES[2] = {1213, 1211};

// "Frame Resampler video filter settings" (136).
inline constexpr int IDD_RESAMPLER = 136;
inline constexpr int IDC_RSM_MODE_GROUP = 1191, IDC_RSM_SIMPLE = 1237, IDC_RSM_FIR = 1238, IDC_RSM_FIR_2C = 1239,
                     IDC_RSM_FIR_3C = 1240;
inline constexpr int IDC_RSM_FRAMES_GROUP = 1194, IDC_RSM_FRAMES = 1242;

// SOUND page (107): the nine volume bars in their fixed order, their labels
// (only BASS and General Sound have ids), the switches and "&save mod".
inline constexpr int IDD_SOUND_PAGE = 107;
inline constexpr int IDC_SND_BARS[9] = {1027, 1028, 1029, 1030, 1034, 1035, 1200, 1076, 1077};
inline constexpr int IDC_SND_BASS = 1076, IDC_SND_GS = 1077, IDC_SND_BASS_LABEL = 1152, IDC_SND_GS_LABEL = 1153;
inline constexpr int IDC_SND_DISABLE = 1026, IDC_SND_FILTER = 1031, IDC_SND_GS_RESET = 1108, IDC_SND_SAVE_MOD = 1078;

// AY page (131).
inline constexpr int IDD_AY_PAGE = 131;
inline constexpr int IDC_AY_STEREO = 1156, IDC_AY_VOLTAB = 1155, IDC_AY_SCHEME = 1158, IDC_AY_CLOCK = 1157,
                     IDC_AY_CHIP = 1154, IDC_AY_SAMPLES = 1236;

// EFF7 page (132): row i is bit i.
inline constexpr int IDD_EFF7_PAGE = 132;
inline constexpr int IDC_EFF7_LOCK[8] = {1171, 1172, 1173, 1174, 1175, 1176, 1177, 1178};
inline constexpr int IDC_EFF7_STATE[8] = {1163, 1164, 1165, 1166, 1167, 1168, 1169, 1170};

// INPUT page (116).
inline constexpr int IDD_INPUT_PAGE = 116;
inline constexpr int IDC_IN_MOUSE_NONE = 1233, IDC_IN_MOUSE_KEMPSTON = 1234, IDC_IN_MOUSE_AY = 1235;
inline constexpr int IDC_IN_CURSOR_SPEED = 1065, IDC_IN_SWAP_MOUSE = 1067;
inline constexpr int IDC_IN_WHEEL_NONE = 10252, IDC_IN_WHEEL_KEYBOARD = 10254, IDC_IN_WHEEL_KEMPSTON = 10256;
inline constexpr int IDC_IN_KJOYSTICK = 1069, IDC_IN_MATRIX = 1066, IDC_IN_PC_LAYOUT = 10050, IDC_IN_ALT_LOCK = 1181,
                     IDC_IN_JOY_MOUSE = 1111, IDC_IN_ATM_KBD = 1182;
inline constexpr int IDC_IN_LAYOUT = 1126, IDC_IN_AUTOFIRE = 1109, IDC_IN_FIRE_KEY = 1097;
inline constexpr int IDC_IN_FIRE_RATE = 1099, IDC_IN_FIRE_RATE_UD = 1110;
inline constexpr int IDC_IN_HOLD = 1100, IDC_IN_RELEASE = 1101, IDC_IN_NEWLINE = 1102;
inline constexpr int IDC_IN_HOLD_UD = 1112, IDC_IN_RELEASE_UD = 1113, IDC_IN_NEWLINE_UD = 1114;
inline constexpr int IDC_IN_MODEM = 1127;

// TAPE page (109).
inline constexpr int IDD_TAPE_PAGE = 109;
inline constexpr int IDC_TAPE_BLOCKS = 1037, IDC_TAPE_AUTOSTART = 1151;

// Beta128 page (110): per drive A-D the image's name, write protection,
// "unsaved" and the three buttons.
inline constexpr int IDD_BETA128_PAGE = 110;
inline constexpr int IDC_B128_ENABLE = 1047, IDC_B128_FAST = 1048, IDC_B128_TRAPS = 1136;
inline constexpr int IDC_B128_FILE[4] = {1021, 1051, 1052, 1055}, IDC_B128_WP[4] = {1111, 1073, 1074, 1075},
                     IDC_B128_LOAD[4] = {1045, 1049, 1053, 1056}, IDC_B128_REMOVE[4] = {1046, 1050, 1054, 1057},
                     IDC_B128_SAVE[4] = {1137, 1138, 1139, 1140}, IDC_B128_UNSAVED[4] = {1200, 1201, 1202, 1203};

// LEDS page (106): per indicator row, in [LEDS] key order (LED_*), its box
// and its x and y edits.
inline constexpr int IDD_LEDS_PAGE = 106;
inline constexpr int IDC_LED_ENABLE = 1019, IDC_LED_KBD_AY = 1063, IDC_LED_PERF_T = 1111, IDC_LED_BAND_BPP = 1249;
inline constexpr int IDC_LED_ROW[7] = {1020, 1044, 1023, 1025, 1107, 1121, 1246},
                     IDC_LED_X[7] = {1021, 1042, 1022, 1024, 1098, 1122, 1247},
                     IDC_LED_Y[7] = {1039, 1043, 1040, 1041, 1099, 1123, 1248};

extern const DialogResource memory_page_resource;
extern const DialogResource ula_page_resource;
extern const DialogResource video_page_resource;
extern const DialogResource hdd_page_resource;
extern const DialogResource resampler_dialog_resource;
extern const DialogResource sound_page_resource;
extern const DialogResource ay_page_resource;
extern const DialogResource eff7_page_resource;
extern const DialogResource input_page_resource;
extern const DialogResource tape_page_resource;
extern const DialogResource beta128_page_resource;
extern const DialogResource leds_page_resource;
