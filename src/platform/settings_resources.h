// The dialogs of the "Emulation Settings" sheet as data: the MEMORY (101),
// ULA (105), VIDEO (130) and HDD (134) pages and the frame resampler's
// settings dialog (136). Control ids are the resources' own; the same number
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
inline constexpr int IDC_VID_FILTER = 1036, IDC_VID_DRIVER = 1098, IDC_VID_DRIVER_LABEL = 1160,
                     IDC_VID_PALETTE = 1097, IDC_VID_SCRSHOT = 1099, IDC_VID_SCRSHOT_LABEL = 1166;
inline constexpr int IDC_VID_SKIP = 1021, IDC_VID_SKIP_MAX = 1022, IDC_VID_MIN_RES = 1122, IDC_VID_SCAN = 1123;
inline constexpr int IDC_VID_CHUNK_LABEL = 1146, IDC_VID_CHUNK_2 = 1147, IDC_VID_CHUNK_4 = 1148,
                     IDC_VID_CHUNK_AUTO = 1149;
inline constexpr int IDC_VID_BORDER_LABEL = 1162, IDC_VID_BORDER_NONE = 1133, IDC_VID_BORDER_SMALL = 1134,
                     IDC_VID_BORDER_FULL = 1135;
inline constexpr int IDC_VID_FASTLINES = 1161, IDC_VID_UPDATE = 1093, IDC_VID_VSYNC = 1071, IDC_VID_FLASH = 1132,
                     IDC_VID_NOFLIC = 1150, IDC_VID_ALT_NOFLIC = 1136;
inline constexpr int IDC_VID_FONT = 1193, IDC_VID_FONT_LABEL = 1194, IDC_VID_FONT_SETUP = 1190,
                     IDC_VID_FIR_SETUP = 1191;
inline constexpr int IDC_VID_SCALE = 1250, IDC_VID_SCALE_LABEL = 1163, IDC_VID_SCALE_1X = 1164,
                     IDC_VID_SCALE_4X = 1165;

// HDD page (134).
inline constexpr int IDD_HDD_PAGE = 134;
inline constexpr int IDC_HDD_SCHEME = 1201;
// Per device (master, slave): path, "...", read-only, CHS and its byte
// label, LBA and its byte label.
inline constexpr int IDC_HDD_PATH[2] = {1202, 1206}, IDC_HDD_CHOOSE[2] = {1203, 1207}, IDC_HDD_RO[2] = {1214, 1215},
                     IDC_HDD_CHS[2] = {1204, 1208}, IDC_HDD_CHS_BYTES[2] = {1212, 1210},
                     IDC_HDD_LBA[2] = {1205, 1209}, IDC_HDD_LBA_BYTES[2] = {1213, 1211};

// "Frame Resampler video filter settings" (136).
inline constexpr int IDD_RESAMPLER = 136;
inline constexpr int IDC_RSM_MODE_GROUP = 1191, IDC_RSM_SIMPLE = 1237, IDC_RSM_FIR = 1238, IDC_RSM_FIR_2C = 1239,
                     IDC_RSM_FIR_3C = 1240;
inline constexpr int IDC_RSM_FRAMES_GROUP = 1194, IDC_RSM_FRAMES = 1242;

extern const DialogResource memory_page_resource;
extern const DialogResource ula_page_resource;
extern const DialogResource video_page_resource;
extern const DialogResource hdd_page_resource;
extern const DialogResource resampler_dialog_resource;
