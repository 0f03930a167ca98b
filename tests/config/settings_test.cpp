// load_config on small INI files in a temporary program folder, compared
// field by field; the keyword, fallback and preset rules as tables.
#include "config/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/rom_sets.h"
#include "host/temp_state.h"
#include "machine/models.h"
#include "test_folder.h"

namespace {

// Head of the INI texts below, to which a test adds its own sections. On its own it sets nothing,
// as the defaults test shows.
const std::string version = "[*]\nVANTOR=0.37.6\n";

class LoadConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // Tests here change the current folder, and the remembered dialog folders are compared with
    // this one.
    start_folder = cwd;
    // Makes the temporary folder the program's own, so vantor.ini and relative names are looked up
    // there.
    set_program_path(folder.file("vantor").c_str());
  }
  // Runs before the fixture's members are destroyed, so the process has left the temporary folder
  // by the time TestFolder goes.
  void TearDown() override { ASSERT_EQ(chdir(start_folder.c_str()), 0); }

  // Writes the program's own INI and loads it; returns what it printed.
  std::string load(const std::string &text) {
    folder.write("vantor.ini", text);
    ::testing::internal::CaptureStdout();
    // A null name means no INI was given on the command line, so the one in the program folder is
    // used.
    load_config(nullptr);
    return ::testing::internal::GetCapturedStdout();
  }

  TestFolder folder;
  std::string start_folder;
};

TEST_F(LoadConfigTest, VersionOnlyGivesEveryDefault) {
  std::string out = load(version);
  // rfind with position 0 tests for a prefix: the path of the INI must be the first thing printed.
  EXPECT_EQ(out.rfind("ini: " + folder.file("vantor.ini") + "\n", 0), 0u) << out;
  EXPECT_STREQ(ini_path, folder.file("vantor.ini").c_str());

  const ConfigRecord &c = config;
  EXPECT_EQ(c.model, uint32_t(MODEL_PENTAGON));
  EXPECT_EQ(c.ram_size, 128u);
  EXPECT_EQ(c.reset_rom, 1);
  EXPECT_EQ(c.filter_index, 0u);
  EXPECT_EQ(c.driver_index, 0u);
  EXPECT_EQ(c.zx_layout, &zx_key_layouts[0]);
  EXPECT_STREQ(c.zx_key_map, "default");
  EXPECT_STREQ(c.keyb_layout, "default");
  EXPECT_EQ(c.palette_index, 0u);
  EXPECT_EQ(c.palette_count, 1u);
  EXPECT_STREQ(palette_presets[0].name, "default");
  EXPECT_EQ(palette_presets[0].levels[5], 200u);
  EXPECT_EQ(palette_presets[0].matrix[4], 255u);
  // The matrix is three rows of three, so 0, 4 and 8 are its diagonal. The default keeps 255 there
  // and 0 elsewhere, which leaves the colours unmixed.
  EXPECT_EQ(palette_presets[0].matrix[1], 0u);
  EXPECT_EQ(c.sound_output, null_output_frame);
  EXPECT_EQ(c.romset_used, 1);  // ROM set "default", a section that names no files
  for (auto &p : c.romset_paths) EXPECT_STREQ(p, "");
  EXPECT_EQ(c.hdd_scheme, 0u);
  EXPECT_STREQ(c.hdd[0].image, "");
  EXPECT_EQ(c.hdd[1].lba, 0u);

  // [ULA]
  EXPECT_EQ(c.paper, 17989u);
  EXPECT_EQ(c.line, 224u);
  EXPECT_EQ(c.int_fq, 50u);
  EXPECT_EQ(c.intlen, 32u);
  // Held in its own global, not in ConfigRecord. 71680 is 320 lines of the 224 checked above.
  EXPECT_EQ(ula_frame_setting, 71680u);
  EXPECT_EQ(c.use_palette, 1);
  // 255 means that no preset is selected; 0 would be the first one.
  EXPECT_EQ(c.ula_preset, 255);
  EXPECT_EQ(ula_preset_count, 0u);
  // [VIDEO]
  EXPECT_EQ(c.full_scr, 1);
  EXPECT_EQ(c.update, 1);
  EXPECT_EQ(c.detect_model, 1);
  EXPECT_EQ(c.skip_frame_max_speed, 33);
  EXPECT_EQ(c.scan_intens, 66u);
  EXPECT_EQ(c.scale, 2);
  EXPECT_EQ(c.rsm_frames, 8);
  EXPECT_EQ(c.rsm_mode, RSM_FULL);
  EXPECT_EQ(c.border, 1);
  EXPECT_EQ(c.scr_shot, 0u);
  EXPECT_EQ(c.font_height, 8u);
  EXPECT_EQ(temp.winscale, 1u);
  // [Beta128]
  EXPECT_EQ(c.beta128, 1);
  EXPECT_EQ(c.trdos_traps, 1);
  EXPECT_EQ(c.fdc_fast, 1);
  EXPECT_EQ(c.noise, 0);
  EXPECT_EQ(c.interleave, 0);
  // [LEDS]
  EXPECT_EQ(c.leds, 1);
  EXPECT_EQ(c.kbd_ay, 1);
  EXPECT_EQ(c.band_bpp, 512u);
  // A zero word is an indicator without a position that is switched off.
  for (uint32_t w : c.led_positions) EXPECT_EQ(w, 0u);
  // [SOUND], [NGS], [SAA1099], [AY]
  EXPECT_EQ(c.sound_enabled, 1);
  EXPECT_EQ(c.reject_dc, 1);
  EXPECT_EQ(c.sound_fq, 44100u);
  EXPECT_EQ(c.gs_type, GS_NONE);
  EXPECT_EQ(c.beeper_vol, 4000u);
  EXPECT_EQ(c.mic_out_vol, 1000u);
  EXPECT_EQ(c.mic_in_vol, 1000u);
  EXPECT_EQ(c.ay_vol, 4000u);
  EXPECT_EQ(c.covox_fb_vol, 8192u);
  EXPECT_EQ(c.covox_dd_vol, 4000u);
  EXPECT_EQ(c.sd_vol, 4000u);
  EXPECT_EQ(c.gs_vol, 8000u);
  EXPECT_EQ(c.bass_vol, 8000u);
  EXPECT_EQ(c.ngs_ram_size, 2048u);
  EXPECT_EQ(c.saa_fq, 8000000u);
  EXPECT_EQ(c.ay_fq, 1774400u);
  EXPECT_EQ(c.ay_chip, CHIP_YM);
  EXPECT_EQ(c.ay_scheme, AY_SCHEME_NONE);
  // [INPUT]
  EXPECT_EQ(c.kjoystick, 1);
  EXPECT_EQ(c.matrix, 1);
  EXPECT_EQ(c.fire_rate, 1);
  EXPECT_EQ(c.alt_lock, 1);
  EXPECT_EQ(c.hold_delay, 2);
  EXPECT_EQ(c.release_delay, 5);
  EXPECT_EQ(c.newline_delay, 20);
  EXPECT_EQ(c.mouse, MOUSE_NONE);
  uint32_t zero_key = 0;  // Fire defaults to "0": the ZX key 0 of the layout
  // Counts down with the test before the decrement, so the unsigned index does not wrap at 0. If a
  // name occurred twice, the lower index would win.
  for (uint32_t i = zx_key_layouts[0].key_count; i-- > 0;)
    if (std::strcmp(zx_key_layouts[0].keys[i].name, "0") == 0) zero_key = i;
  EXPECT_EQ(c.fire_key, zero_key);
  // [MISC]
  EXPECT_EQ(c.tape_traps, 1);
  EXPECT_EQ(c.tape_autostart, 1);
  EXPECT_EQ(c.confirm_exit, 0);
  EXPECT_EQ(c.cmos, CMOS_NONE);
  EXPECT_EQ(c.modem, 0u);
  EXPECT_STREQ(help_path, folder.file("help_eng.html").c_str());
  EXPECT_STREQ(c.sos_labels, folder.file("sos.l").c_str());
  // The remembered folders are the current one when DIR is empty.
  EXPECT_STREQ(file_dialog_folder, start_folder.c_str());
  EXPECT_STREQ(rom_dialog_folder, start_folder.c_str());
  EXPECT_STREQ(hdd_dialog_folder, start_folder.c_str());
}

TEST_F(LoadConfigTest, EveryKeyReachesItsField) {
  // Must exist before the load, because the sector count of drive 0 is taken from the size of this
  // file.
  folder.write("hdd.img", std::string(5120, '\0'));
  // Writing a file inside it creates the folder, which DIR below must be able to enter.
  folder.write("dirs/work/.keep", "");
  // Switches that default to 1, such as UsePalette, are set to 0 and those that default to 0, such
  // as ConfirmExit, to 1. A key that is not read then shows as a wrong field.
  load(version +
       "[MISC]\nHelp=/doc/h.html\nConfirmExit=1\nShareCPU=1\nHighPriority=1\nTapeTraps=0\n"
       "TapeAutoStart=0\nEFF7mask=255\nSMUC=1\nCMOS=512Bu1\nCache=32\nHIMEM=ATM3\nRamSize=1024\n"
       "DIR=" +
       folder.file("dirs/work") +
       "\nRESET=SYS\nModem=COM3\nModemPath=/dev/pts/7\nZC=1\n"
       "[ROM]\nATM1=a1.rom\nATM2=/r/a2.rom\nATM3=a3.rom\nSCORP=s.rom\nPROFROM=p.rom:2\nPROFI=pf.rom\n"
       "PLUS3=p3.rom\nQUORUM=q.rom\nIGROSOFT=i.rom\nGS=gs.rom\nROMSET=mine\n"
       "[ROM.mine]\nsos=sos.rom\ndos=/roms/dos.rom\n128=?ignored\nsys=\n"
       "[ULA]\nPaper=1\nLine=2\nint=3\nintlen=4\nFrame=5\n4TBorder=1\nEvenM1=1\nFloatBus=1\n"
       "FloatDOS=1\nPortFF=3\nAtmMemSwap=1\nUsePalette=0\nProfiMonochrome=1\n"
       "[VIDEO]\nFlashColor=1\nSkipFrame=2\nVSync=1\nRefresh=75\nChunkSize=3\nNoFlic=1\nAltNoFlic=1\n"
       "PixelScroll=1\nfastlines=1\nMinRes=480\nFullScr=0\nUpdate=0\nDetectModel=0\n"
       "SkipFrameMaxSpeed=9\nScanIntens=50\nscale=4\nrsm.frames=3\nrsm.mode=3c\nAtariPreset=pal\n"
       "VIDEO=quad\ndriver=d3d\nBorder=wide\nScrShot=bmp\nwinscale=3\n"
       "[Beta128]\nbeta128=0\nTraps=0\nFast=0\nNoise=1\nIL=2\nBOOT=boot.$b\n"
       "[LEDS]\nleds=0\nKBD_AY=0\nPerfShowT=1\nBandBpp=256\nAY=1:2,3\nPerf=0:4,5\nLOAD=1:-1,-2\n"
       "Input=1:0,0\nTime=x\nOSW=1:7\nMemBand=1:10,20\n"
       "[SOUND]\nSoundDrv=wave\nSoundBuffer=12\nEnabled=0\nGSReset=1\nDSPrimary=1\nSoundFilter=1\n"
       "RejectDC=0\nFq=48000\nGSTYPE=Z80\nBeeperVol=1\nMicOutVol=2\nMicInVol=3\nAYVol=4\n"
       "CovoxFBVol=5\nCovoxDDVol=6\nSDVol=7\nGSVol=8\nBASSVol=9\nCovoxFB=1\nCovoxDD=1\nSD=1\nSaa1099=1\n"
       "[NGS]\nRamSize=512\nSDCARD=ngs.img\n[ZC]\nSDCARD=/cards/zc.img\n[SAA1099]\nFq=7000000\n"
       "[AY]\nFq=1750000\nChip=AY\nUseSamples=1\nScheme=QUADRO\n"
       "[INPUT]\nZXKeyMap=quorum\nKeybLayout=pc ; comment\nMouse=ay\nWheel=keyboard\nJoyMouse=1\n"
       "MouseScale=2\nSwapMouse=1\nKeybPCMode=1\nATMKBD=1\nJoy=2\nKJoystick=0\nMatrix=0\nFireRate=7\n"
       "AltLock=0\nHoldDelay=8\nReleaseDelay=9\nNewlineDelay=10\n"
       "[HDD]\nSCHEME=DIVIDE\nSkipReal=1\nCDROM=ASPI\nLBA0=0\nCHS0=1024/16/63\nImage0=hdd.img\n"
       "HD0RO=1\nCD0=0\nLBA1=77\nCHS1=1/2/3\nImage1=<WDC,123>\nHD1RO=0\nCD1=1\n");

  const ConfigRecord &c = config;
  // What a relative file name gains in front; absolute names are expected unchanged.
  const std::string f = folder.path() + "/";
  EXPECT_STREQ(help_path, "/doc/h.html");
  EXPECT_EQ(c.confirm_exit, 1);
  EXPECT_EQ(c.share_cpu, 1);
  EXPECT_EQ(c.high_priority, 1);
  EXPECT_EQ(c.tape_traps, 0);
  EXPECT_EQ(c.tape_autostart, 0);
  EXPECT_EQ(c.eff7_mask, 255);
  EXPECT_EQ(c.smuc, 1);
  EXPECT_EQ(c.cmos, CMOS_512BU1);
  EXPECT_EQ(c.cache, 32);
  EXPECT_EQ(c.model, uint32_t(MODEL_ATM3));
  EXPECT_EQ(c.ram_size, 1024u);
  EXPECT_STREQ(c.dir, folder.file("dirs/work").c_str());
  EXPECT_STREQ(file_dialog_folder, folder.file("dirs/work").c_str());
  EXPECT_EQ(c.reset_rom, 3);
  EXPECT_EQ(c.modem, 3u);
  EXPECT_STREQ(c.modem_path, "/dev/pts/7");
  EXPECT_EQ(c.zc, 1);

  EXPECT_EQ(c.rom_atm1, f + "a1.rom");
  EXPECT_STREQ(c.rom_atm2, "/r/a2.rom");
  EXPECT_EQ(c.rom_atm3, f + "a3.rom");
  EXPECT_EQ(c.rom_scorp, f + "s.rom");
  // The page suffix stays in the stored path, for load_rom_set to take apart later.
  EXPECT_EQ(c.rom_profrom, f + "p.rom:2");
  EXPECT_EQ(c.rom_profi, f + "pf.rom");
  EXPECT_EQ(c.rom_plus3, f + "p3.rom");
  EXPECT_EQ(c.rom_quorum, f + "q.rom");
  EXPECT_EQ(c.rom_igrosoft, f + "i.rom");
  EXPECT_EQ(c.rom_gs, f + "gs.rom");
  EXPECT_EQ(c.romset_used, 1);
  EXPECT_EQ(c.romset_paths[ROMSET_SOS], f + "sos.rom");
  EXPECT_STREQ(c.romset_paths[ROMSET_DOS], "/roms/dos.rom");
  // A value that begins with '?' resolves to the program folder itself and the rest is dropped.
  EXPECT_STREQ(c.romset_paths[ROMSET_128], folder.path().c_str());
  // Empty means that no file is named, so no folder is put in front of it.
  EXPECT_STREQ(c.romset_paths[ROMSET_SYS], "");

  EXPECT_EQ(c.paper, 1u);
  EXPECT_EQ(c.line, 2u);
  EXPECT_EQ(c.int_fq, 3u);
  EXPECT_EQ(c.intlen, 4u);
  EXPECT_EQ(ula_frame_setting, 5u);
  EXPECT_EQ(c.border_4t, 1);
  EXPECT_EQ(c.even_m1, 1);
  EXPECT_EQ(c.float_bus, 1);
  EXPECT_EQ(c.float_dos, 1);
  // The INI says 3, but the field is a yes or no: a non-zero number becomes 1.
  EXPECT_EQ(c.port_ff, 1);
  EXPECT_EQ(c.atm_mem_swap, 1);
  EXPECT_EQ(c.use_palette, 0);
  EXPECT_EQ(c.profi_monochrome, 1);

  EXPECT_EQ(c.flash_color, 1);
  EXPECT_EQ(c.skip_frame, 2);
  EXPECT_EQ(c.vsync, 1);
  EXPECT_EQ(c.refresh, 75u);
  EXPECT_EQ(c.chunk_size, 3);
  EXPECT_EQ(c.noflic, 1);
  EXPECT_EQ(c.alt_noflic, 1);
  EXPECT_EQ(c.pixel_scroll, 1);
  EXPECT_EQ(c.fastlines, 1);
  EXPECT_EQ(c.min_res, 480u);
  EXPECT_EQ(c.full_scr, 0);
  EXPECT_EQ(c.update, 0);
  EXPECT_EQ(c.detect_model, 0);
  EXPECT_EQ(c.skip_frame_max_speed, 9);
  EXPECT_EQ(c.scan_intens, 50u);
  EXPECT_EQ(c.scale, 4);
  EXPECT_EQ(c.rsm_frames, 3);
  EXPECT_EQ(c.rsm_mode, RSM_3C);
  EXPECT_STREQ(c.atari_preset, "pal");
  // An index into the filter list, matched from the name "quad".
  EXPECT_EQ(c.filter_index, 3u);
  EXPECT_EQ(c.driver_index, 6u);
  EXPECT_EQ(c.border, 2);
  EXPECT_EQ(c.scr_shot, 1u);
  EXPECT_EQ(temp.winscale, 3u);

  EXPECT_EQ(c.beta128, 0);
  EXPECT_EQ(c.trdos_traps, 0);
  EXPECT_EQ(c.fdc_fast, 0);
  EXPECT_EQ(c.noise, 1);
  // IL counts from 1 in the INI and from 0 in the field, so 2 becomes 1.
  EXPECT_EQ(c.interleave, 1);
  EXPECT_EQ(c.boot, f + "boot.$b");

  EXPECT_EQ(c.leds, 0);
  EXPECT_EQ(c.kbd_ay, 0);
  EXPECT_EQ(c.perf_show_t, 1);
  EXPECT_EQ(c.band_bpp, 256u);
  // The top bit is the on switch, y takes the next 15 bits and x the low 16. "1:2,3" gives
  // 0x80000000 + 0x00030000 + 2.
  EXPECT_EQ(c.led_positions[LED_AY], 0x80030002u);
  // With the switch at 0 the position is still kept, so the indicator can be turned on later where
  // it was.
  EXPECT_EQ(c.led_positions[LED_PERF], 0x00050004u);
  // In 15 bits -2 is 0x7FFE; with the switch bit above it that makes 0xFFFE.
  EXPECT_EQ(c.led_positions[LED_LOAD], 0xFFFEFFFFu);  // y -2 in 15 bits, x -1 in 16
  EXPECT_EQ(c.led_positions[LED_INPUT], 0x80000000u);
  // No number can be read from "x", so the word is 0.
  EXPECT_EQ(c.led_positions[LED_TIME], 0u);
  EXPECT_EQ(c.led_positions[LED_OSW], 0u);  // two numbers only: off
  EXPECT_EQ(c.led_positions[LED_MEMBAND], 0x8014000Au);

  EXPECT_EQ(c.sound_output, wave_output_frame);
  EXPECT_EQ(c.sound_buffer, 12u);
  EXPECT_EQ(c.sound_enabled, 0);
  EXPECT_EQ(c.gs_reset, 1);
  EXPECT_EQ(c.ds_primary, 1);
  EXPECT_EQ(c.sound_filter, 1);
  EXPECT_EQ(c.reject_dc, 0);
  EXPECT_EQ(c.sound_fq, 48000u);
  EXPECT_EQ(c.gs_type, GS_Z80);
  // Listed in the order of the INI lines, which set 1 to 9. Two fields mixed up would both show a
  // wrong number.
  const uint32_t volumes[] = {c.beeper_vol,   c.mic_out_vol, c.mic_in_vol, c.ay_vol,  c.covox_fb_vol,
                              c.covox_dd_vol, c.sd_vol,      c.gs_vol,     c.bass_vol};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(volumes[i], i + 1);
  EXPECT_EQ(c.covox_fb, 1u);
  EXPECT_EQ(c.covox_dd, 1u);
  EXPECT_EQ(c.sd, 1u);
  EXPECT_EQ(c.saa1099, 1u);
  EXPECT_EQ(c.ngs_ram_size, 512u);
  EXPECT_EQ(c.ngs_sdcard, f + "ngs.img");
  EXPECT_STREQ(c.zc_sdcard, "/cards/zc.img");
  EXPECT_EQ(c.saa_fq, 7000000u);
  EXPECT_EQ(c.ay_fq, 1750000u);
  EXPECT_EQ(c.ay_chip, CHIP_AY);
  EXPECT_EQ(c.ay_use_samples, 1);
  EXPECT_EQ(c.ay_scheme, AY_SCHEME_QUADRO);

  EXPECT_EQ(c.zx_layout, &zx_key_layouts[2]);
  // The value ends at the first blank or semicolon, so the comment is not taken into the section
  // name.
  EXPECT_STREQ(c.keyb_layout, "pc");
  EXPECT_EQ(c.mouse, MOUSE_AY);
  EXPECT_EQ(c.wheel, WHEEL_KEYBOARD);
  EXPECT_EQ(c.joy_mouse, 1);
  EXPECT_EQ(c.mouse_scale, 2);
  EXPECT_EQ(c.swap_mouse, 1);
  EXPECT_EQ(c.keyb_pc_mode, 1);
  EXPECT_EQ(c.atm_kbd, 1);
  EXPECT_EQ(c.joy, 2u);
  EXPECT_EQ(c.kjoystick, 0);
  EXPECT_EQ(c.matrix, 0);
  EXPECT_EQ(c.fire_rate, 7);
  EXPECT_EQ(c.alt_lock, 0);
  EXPECT_EQ(c.hold_delay, 8);
  EXPECT_EQ(c.release_delay, 9);
  EXPECT_EQ(c.newline_delay, 10);

  EXPECT_EQ(c.hdd_scheme, uint32_t(HDD_DIVIDE));
  EXPECT_EQ(c.hdd_skip_real, 1);
  EXPECT_EQ(c.cdrom_aspi, 1);
  EXPECT_EQ(c.hdd[0].image, f + "hdd.img");
  // CHS is written as cylinders, heads, sectors.
  EXPECT_EQ(c.hdd[0].cylinders, 1024u);
  EXPECT_EQ(c.hdd[0].heads, 16u);
  EXPECT_EQ(c.hdd[0].sectors, 63u);
  // LBA0=0 is replaced by the size of the image, 5120 / 512 = 10 sectors.
  EXPECT_EQ(c.hdd[0].lba, 10u);  // 5120 bytes of image
  EXPECT_EQ(c.hdd[0].read_only, 1);
  EXPECT_EQ(c.hdd[0].cd, 0);
  // A name in angle brackets is no file, so it is stored as written, without a folder.
  EXPECT_STREQ(c.hdd[1].image, "<WDC,123>");
  // With no image file to measure, the number from the INI stands.
  EXPECT_EQ(c.hdd[1].lba, 77u);
  EXPECT_EQ(c.hdd[1].cd, 1);
  EXPECT_EQ(c.hdd[1].cylinders, 1u);
  EXPECT_EQ(c.hdd[1].heads, 2u);
  EXPECT_EQ(c.hdd[1].sectors, 3u);
}

TEST_F(LoadConfigTest, SdCardLinesAndTheirConditions) {
  std::string out = load(version +
                         "[SOUND]\nGSTYPE=BASS\n[NGS]\nSDCARD=n.img\n[MISC]\nZC=1\n"
                         "[ZC]\nSDCARD=/z.img\n");
  EXPECT_STREQ(config.ngs_sdcard, "");  // only for the Z80-level card
  // The path is echoed when a card image is taken, so the output also tells which of the two lines
  // was used.
  EXPECT_NE(out.find("ZC SDCARD=`/z.img'\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("NGS SDCARD"), std::string::npos);

  // This text leaves out ZC=1, and the value from the first load must not survive into the second.
  out = load(version + "[SOUND]\nGSTYPE=z80\n[NGS]\nSDCARD=/n.img\n[ZC]\nSDCARD=/z.img\n");
  EXPECT_STREQ(config.zc_sdcard, "");  // ZC is off
  EXPECT_NE(out.find("NGS SDCARD=`/n.img'\n"), std::string::npos) << out;
}

// One INI line and the number it must produce. Different cases may use the same key with different
// values.
struct KeyCase {
  const char *section, *key, *value;
  // A function, because the field has to be read after the load. It also widens fields of
  // different types to one that can be compared.
  std::function<uint32_t()> field;
  uint32_t expected;
};

TEST_F(LoadConfigTest, KeywordsAndFallbacks) {
  auto model = [] { return config.model; };
  auto scheme = [] { return uint32_t(config.ay_scheme); };
  auto chip = [] { return uint32_t(config.ay_chip); };
  auto hdd = [] { return config.hdd_scheme; };
  // Names compare without case. How much of a value must match differs by key: a model name may be
  // followed by more text, but a filter must be the whole word, so "tvx" falls back to 0 while
  // "tv; a comment" gives 6.
  const KeyCase cases[] = {
      {"MISC", "HIMEM", "ATM710 with a note", model, MODEL_ATM710},  // a prefix is enough
      {"MISC", "HIMEM", "profscorp", model, MODEL_PROFSCORP},
      {"MISC", "HIMEM", "PROFI", model, MODEL_PROFI},
      {"MISC", "HIMEM", "ZX81", model, MODEL_PENTAGON},  // no name: Pentagon
      {"MISC", "HIMEM", "igrosoft", model, MODEL_IGROSOFT},
      {"AY", "Scheme", "", scheme, AY_SCHEME_NONE},  // empty: no sound chip
      {"AY", "Scheme", "dwep", scheme, AY_SCHEME_DWEP},
      {"AY", "Scheme", "Default", scheme, AY_SCHEME_DEFAULT},
      {"AY", "Chip", "YM2203", chip, CHIP_YM2203},
      {"AY", "Chip", "ym", chip, CHIP_YM},
      {"AY", "Chip", "SAA", chip, CHIP_YM},
      {"HDD", "SCHEME", "TARN-A8", hdd, HDD_TARN_A8},  // the first match wins
      {"HDD", "SCHEME", "TARN-DIVIDE", hdd, HDD_TARN_DIVIDE},
      {"HDD", "SCHEME", "tarn", hdd, HDD_TARN},
      {"HDD", "SCHEME", "ide", hdd, HDD_NONE},
      {"HDD", "CDROM", "aspi32", [] { return uint32_t(config.cdrom_aspi); }, 1},
      {"HDD", "CDROM", "spti", [] { return uint32_t(config.cdrom_aspi); }, 0},
      {"MISC", "RESET", "menu", [] { return uint32_t(config.reset_rom); }, 4},
      {"MISC", "RESET", "DOS", [] { return uint32_t(config.reset_rom); }, 2},
      {"MISC", "RESET", "48", [] { return uint32_t(config.reset_rom); }, 1},
      {"MISC", "CMOS", "dallas", [] { return uint32_t(config.cmos); }, CMOS_DALLAS},
      {"MISC", "Cache", "48", [] { return uint32_t(config.cache); }, 0},
      {"MISC", "Cache", "16", [] { return uint32_t(config.cache); }, 16},
      {"MISC", "Cache", "272", [] { return uint32_t(config.cache); }, 16},  // its low byte is 16
      {"MISC", "Modem", "LPT1", [] { return config.modem; }, 0},
      {"MISC", "Modem", "COM256", [] { return config.modem; }, 0},  // the UART keeps a byte
      {"MISC", "Modem", "COM-1", [] { return config.modem; }, 0},
      {"ULA", "int", "0", [] { return config.int_fq; }, 50},  // a divisor elsewhere
      {"ULA", "int", "60", [] { return config.int_fq; }, 60},
      {"LEDS", "BandBpp", "100", [] { return config.band_bpp; }, 512},
      {"LEDS", "BandBpp", "64", [] { return config.band_bpp; }, 64},
      {"Beta128", "IL", "3", [] { return uint32_t(config.interleave); }, 2},
      {"Beta128", "IL", "0", [] { return uint32_t(config.interleave); }, 0},
      {"Beta128", "IL", "4", [] { return uint32_t(config.interleave); }, 0},
      {"VIDEO", "Border", "NONE", [] { return uint32_t(config.border); }, 0},
      {"VIDEO", "Border", "huge", [] { return uint32_t(config.border); }, 1},
      {"VIDEO", "ScrShot", "png", [] { return config.scr_shot; }, 2},
      {"VIDEO", "rsm.mode", "simple", [] { return uint32_t(config.rsm_mode); }, RSM_SIMPLE},
      {"VIDEO", "rsm.mode", "4C", [] { return uint32_t(config.rsm_mode); }, RSM_FULL},
      {"VIDEO", "VIDEO", "ch_bl", [] { return config.filter_index; }, 12},
      {"VIDEO", "VIDEO", "ch_b", [] { return config.filter_index; }, 13},
      {"VIDEO", "VIDEO", "tv; a comment", [] { return config.filter_index; }, 6},
      {"VIDEO", "VIDEO", "tvx", [] { return config.filter_index; }, 0},
      {"VIDEO", "driver", "ddrawh", [] { return config.driver_index; }, 1},
      {"VIDEO", "driver", "ovr2", [] { return config.driver_index; }, 4},
      {"INPUT", "Mouse", "Kempston", [] { return uint32_t(config.mouse); }, MOUSE_KEMPSTON},
      {"INPUT", "Wheel", "kempston", [] { return uint32_t(config.wheel); }, WHEEL_KEMPSTON},
      {"SOUND", "GSTYPE", "bass", [] { return uint32_t(config.gs_type); }, GS_BASS},
  };
  for (const auto &c : cases) {
    // Each case gets a fresh INI with a single setting, so the result cannot depend on the case
    // before it.
    load(version + "[" + c.section + "]\n" + c.key + "=" + c.value + "\n");
    EXPECT_EQ(c.field(), c.expected) << "[" << c.section << "] " << c.key << "=" << c.value;
  }
}

// The wave driver takes 6 buffers when the count is 0 or absent and at most 31, so 32 and 40 both
// give 31. The other drivers leave the field at 0, and an unknown driver name gives the null
// output.
TEST_F(LoadConfigTest, SoundDriverAndItsBufferCount) {
  const struct {
    const char *lines;
    SoundOutputFn routine;
    uint32_t buffers;
  } cases[] = {
      {"SoundDrv=wave\nSoundBuffer=0\n", wave_output_frame, 6},
      {"SoundDrv=WAVE\nSoundBuffer=40\n", wave_output_frame, 31},
      {"SoundDrv=wave\nSoundBuffer=32\n", wave_output_frame, 31},
      {"SoundDrv=wave\n", wave_output_frame, 6},
      {"SoundDrv=ds\nSoundBuffer=12\n", ds_output_frame, 0},  // only the wave driver reads it
      {"SoundDrv=sdl\n", null_output_frame, 0},
  };
  for (const auto &c : cases) {
    load(version + "[SOUND]\n" + c.lines);
    EXPECT_EQ(config.sound_output, c.routine) << c.lines;
    EXPECT_EQ(config.sound_buffer, c.buffers) << c.lines;
  }
}

// A map name matches by its beginning, so "BK08x" still picks layout 1, and an unknown one picks
// layout 0. The last case has a 70-character name, of which 63 are kept.
TEST_F(LoadConfigTest, LayoutNamesAndKeybLayoutToken) {
  const struct {
    const char *map, *keyb;
    int layout;
    // What keyb_layout must hold afterwards: the first word of the value, cut to the size of the
    // field.
    const char *section;
  } cases[] = {
      {"BK08x", "  ;  ", 1, "  ;  "},  // no token: the whole value
      {"bk08", "name;rest", 1, "name"},
      {"Quorum", "a b", 2, "a"},
      {"zx48", "0123456789012345678901234567890123456789012345678901234567890123456789", 0,
       "012345678901234567890123456789012345678901234567890123456789012"},
  };
  for (const auto &c : cases) {
    // The quotes carry the blanks at both ends into the value; the case "  ;  " expects them back
    // unchanged.
    load(version + "[INPUT]\nZXKeyMap=" + c.map + "\nKeybLayout=\"" + c.keyb + "\"\n");
    EXPECT_EQ(config.zx_layout, &zx_key_layouts[c.layout]) << c.map;
    EXPECT_STREQ(config.keyb_layout, c.section) << c.keyb;
  }
}

TEST_F(LoadConfigTest, FireKeyIsAWholeKeyNameOfTheLayout) {
  const ZxKeyLayout &layout = zx_key_layouts[0];
  // The test needs a key whose index is not 0, since 0 is also the answer for an unknown name.
  // With no keys at all, key_count - 1 would wrap.
  if (layout.key_count < 2) GTEST_SKIP() << "the key layouts are not built in yet";
  uint32_t last = layout.key_count - 1;
  std::string name = layout.keys[last].name;
  std::string lower = name;
  // tolower is undefined for negative values, and a plain char may be negative, hence the cast.
  for (char &ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  const struct {
    std::string value;
    // The name in either case gives its index. With an X added it is no longer a whole name, so it
    // gives 0, as an empty value does.
    uint32_t expected;
  } cases[] = {{name, last}, {lower, last}, {name + "X", 0}, {"", 0}};
  for (const auto &c : cases) {
    load(version + "[INPUT]\nZXKeyMap=default\nFire=" + c.value + "\n");
    EXPECT_EQ(config.fire_key, c.expected) << c.value;
  }
}

TEST_F(LoadConfigTest, PresetListsAndSelection) {
  // The keys mix upper and lower case on purpose, and "48k" must find "48K". Presets are numbered
  // in the order of their lines, wherever the selecting line stands.
  load(version +
       "[ULA]\npreset=48k ; the classic\nPRESET.128K=70908,14428,228,50,36,0,1,1,0,1\n"
       "preset.48K=69888,14336,224\nFrame=1\n"
       "[AY]\nVOLTAB=none\nVOLTAB.linear=0,1\nVOLTAB.log=1,2\nSTEREO=mono\nSTEREO.ABC=1\n"
       "STEREO.mono=2\n");
  // An ASSERT, because the names are read by index next.
  ASSERT_EQ(ula_preset_count, 2u);
  EXPECT_STREQ(ula_preset_names[0], "128K");
  EXPECT_STREQ(ula_preset_names[1], "48K");
  EXPECT_EQ(config.ula_preset, 1);
  EXPECT_EQ(voltab_preset_count, 2u);
  EXPECT_EQ(config.voltab_index, 0);  // "none" names no line: the index stays 0
  EXPECT_EQ(stereo_preset_count, 2u);
  // STEREO.mono is the second STEREO line, so "mono" selects index 1.
  EXPECT_EQ(config.stereo_index, 1);

  ::testing::internal::CaptureStdout();
  read_ula_preset();  // fields missing at the end of the line are 0, but for int
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "warning: PRESET.48K: int=0 is no frame rate, 50 is used\n");
  // The first number of a preset is the frame length; it replaces the Frame=1 of the same section.
  EXPECT_EQ(ula_frame_setting, 69888u);
  EXPECT_EQ(config.paper, 14336u);
  EXPECT_EQ(config.line, 224u);
  EXPECT_EQ(config.int_fq, 50u);  // it divides the CPU clock: never 0
  EXPECT_EQ(config.intlen, 0u);
  // The reader goes by the index in config, so changing it and reading again switches presets
  // without another load.
  config.ula_preset = 0;
  read_ula_preset();
  EXPECT_EQ(ula_frame_setting, 70908u);
  // The fifth number, after frame, paper, line and int.
  EXPECT_EQ(config.intlen, 36u);
  EXPECT_EQ(config.border_4t, 1);
  EXPECT_EQ(config.float_bus, 1);
  EXPECT_EQ(config.port_ff, 1);
}

TEST_F(LoadConfigTest, AtMostSixtyFourPresetsOfAKind) {
  std::string lines = "[ULA]\npreset=p64\n";
  // 66 lines exceed the limit by two, and the chosen p64 is the first one that is dropped.
  for (int i = 0; i < 66; ++i) lines += "preset.p" + std::to_string(i) + "=1\n";
  load(version + lines);
  EXPECT_EQ(ula_preset_count, 64u);
  EXPECT_STREQ(ula_preset_names[63], "p63");
  EXPECT_EQ(config.ula_preset, 255);  // p64 lies beyond the kept presets
}

TEST_F(LoadConfigTest, PalettePresets) {
  load(version +
       "[COLORS]\ncolor=warm tones\n"
       "warm=00,10,20,30,40,50:100,0,0;0,101,0;0,0,FFF\n"
       "; cold=00,00,00,00,00,00:1,1,1;1,1,1;1,1,1\n"
       "broken=zz\n"
       "_odd=01,01,01,01,01,01:1,1,1;1,1,1;1,1,1\n"
       "a_name_that_is_far_too_long_for_the_field=01,02,03,04,05,06:1,2,3;4,5,6;7,8,9\n");
  // The built-in default takes entry 0, followed by warm, broken and the long name. The lines
  // starting with ';' and '_' are not counted.
  ASSERT_EQ(config.palette_count, 4u);
  const PalettePreset &warm = palette_presets[1];
  EXPECT_STREQ(warm.name, "warm");
  EXPECT_EQ(warm.levels[1], 0x10u);
  // The levels are hexadecimal, as are the matrix numbers.
  EXPECT_EQ(warm.levels[5], 0x50u);
  EXPECT_EQ(warm.matrix[0], 256u);  // 0x100 is kept at 256
  EXPECT_EQ(warm.matrix[4], 256u);  // 0x101 becomes 256
  // FFF is far above the limit and is brought down to 256, the largest factor kept.
  EXPECT_EQ(warm.matrix[8], 256u);
  EXPECT_EQ(config.palette_index, 1u);  // "warm tones" begins with "warm"
  // A line that cannot be parsed still takes an entry, with zero levels, so the presets after it
  // keep their places.
  EXPECT_STREQ(palette_presets[2].name, "broken");
  EXPECT_EQ(palette_presets[2].levels[0], 0u);
  // The first 35 characters are kept; the numbers after the name are still read to the end.
  EXPECT_STREQ(palette_presets[3].name, "a_name_that_is_far_too_long_for_the");
  EXPECT_EQ(palette_presets[3].matrix[8], 9u);
}

TEST_F(LoadConfigTest, PaletteTableKeepsThirtyOnePresets) {
  std::string lines = "[COLORS]\ncolor=p32\n";
  // Numbering starts at 1, so pN lands at index N behind the default. The 32 entries are full
  // after p31.
  for (int i = 1; i <= 33; ++i) lines += "p" + std::to_string(i) + "=01,02,03,04,05,06:1,2,3;4,5,6;7,8,9\n";
  load(version + lines);
  EXPECT_EQ(config.palette_count, 32u);
  EXPECT_STREQ(palette_presets[31].name, "p31");
  EXPECT_EQ(config.palette_index, 3u);  // p3 is a prefix of "p32"; p32 itself was not kept
}

TEST_F(LoadConfigTest, HddGeometryLimitsAccepted) {
  // These are the largest values accepted for the three numbers. Text that is no geometry leaves
  // zeros and does not stop the program.
  load(version + "[HDD]\nCHS0=16383/16/63\nCHS1=junk\n");
  EXPECT_EQ(config.hdd[0].cylinders, 16383u);
  EXPECT_EQ(config.hdd[1].heads, 0u);
}

TEST_F(LoadConfigTest, HddGeometryOutOfRangeIsFatal) {
  // Each case is one past a single limit: 17 heads, 64 sectors, 16384 cylinders.
  const struct { const char *chs; } cases[] = {{"CHS0=1/17/1"}, {"CHS1=1/1/64"}, {"CHS0=16384/1/1"}};
  for (const auto &c : cases) {
    // Written directly instead of through load(), because load_config has to exit inside the child
    // process of the check below.
    folder.write("vantor.ini", version + "[HDD]\n" + c.chs + "\n");
    // An empty pattern accepts any output, so the exit code is what decides.
    EXPECT_EXIT(load_config(nullptr), ::testing::ExitedWithCode(1), "") << c.chs;
  }
}

TEST_F(LoadConfigTest, CmosAndNvramImages) {
  // Neither image exists yet, so this shows the starting contents: zeros but for cell 17.
  load(version);
  EXPECT_EQ(cmos_ram[17], 0xAA);
  int others = 0;
  // The comparison is a bool, so this counts the non-zero cells apart from 17.
  for (int i = 0; i < 256; ++i) others += i != 17 && cmos_ram[i] != 0;
  EXPECT_EQ(others, 0);
  EXPECT_EQ(cmos_file_ok, 1);  // missing: to be created anew
  EXPECT_EQ(nvram_file_ok, 1);

  std::string cmos(256, '\x11'), nv(2048, '\x22');
  folder.write("CMOS", cmos);
  // Only 100 of the 2048 bytes, to show what happens with a short image.
  folder.write("NVRAM", nv.substr(0, 100));
  load(version);
  // The contents of the file replace the 0xAA from the start as well.
  EXPECT_EQ(cmos_ram[17], 0x11);
  EXPECT_EQ(cmos_ram[255], 0x11);
  EXPECT_EQ(nvram[99], 0x22);
  // A short image is used as far as it goes and the rest is 0. It still counts as good, so the
  // flag below is 1.
  EXPECT_EQ(nvram[100], 0);
  EXPECT_EQ(cmos_file_ok, 1);
  EXPECT_EQ(nvram_file_ok, 1);
}

TEST_F(LoadConfigTest, UnreadableCmosIsNotToBeOverwritten) {
  // Creates a folder called CMOS: the name exists but cannot be read as a file, unlike the missing
  // image, which leaves the flag at 1.
  folder.write("CMOS/inside", "a folder where the file should be");
  load(version);
  EXPECT_EQ(cmos_ram[17], 0xAA);
  EXPECT_EQ(cmos_file_ok, 0);
}

TEST_F(LoadConfigTest, IniNameFromTheCommandLine) {
  folder.write("other.ini", version + "[MISC]\nRamSize=256\n");
  folder.write("sub/third.ini", version + "[MISC]\nRamSize=512\n");
  ::testing::internal::CaptureStdout();
  load_config("other.ini");  // a plain name lies in the program folder
  EXPECT_EQ(config.ram_size, 256u);
  EXPECT_STREQ(ini_path, folder.file("other.ini").c_str());
  // The next name is relative and is not joined to the program folder, so the current folder has
  // to be the right one.
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  load_config("sub\\third.ini");  // with a separator it is used as written
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(config.ram_size, 512u);
  // The backslash has become a slash, and the path stays relative.
  EXPECT_STREQ(ini_path, "sub/third.ini");
}

TEST_F(LoadConfigTest, DirThatCannotBeEnteredGivesTheCurrentFolder) {
  load(version + "[MISC]\nDIR=/no/such/folder\n");
  // The setting keeps what the user wrote; just the dialog folders fall back.
  EXPECT_STREQ(config.dir, "/no/such/folder");
  EXPECT_STREQ(hdd_dialog_folder, start_folder.c_str());
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  // The failed DIR must not leave the process in another folder.
  EXPECT_EQ(start_folder, cwd);
}

TEST_F(LoadConfigTest, ArchiverSettings) {
  load(version + "[ARC]\nzip=unzip %s\nSkipFiles=*.txt;*.diz\nnot a pair\nrar=unrar x %s\n");
  // The masks are stored one after another, each ended by a null, with an empty string closing the
  // list. The length is given because a string built from a literal alone would stop at the first
  // null.
  EXPECT_EQ(std::string(skip_file_masks, 14), std::string("*.txt\0*.diz\0\0", 13) + '\0');
  // Name and command alternate. SkipFiles and the line without '=' are left out. sizeof counts the
  // literal's own final null, so the empty string that ends the list is compared too.
  const char expected[] = "zip\0unzip %s\0rar\0unrar x %s\0";
  EXPECT_EQ(std::memcmp(archiver_commands, expected, sizeof expected), 0);
}

TEST_F(LoadConfigTest, ExternalAtmFont) {
  std::string font(2048, '\0');
  // A pattern in which neighbouring bytes differ, so a wrong offset shows. Character 77, row 3,
  // comes from byte 38 * 16 + 8 + 3 = 619 and goes to 3 * 256 + 77 = 845.
  for (int i = 0; i < 2048; ++i) font[i] = char(i * 7);
  folder.write("SGEN.ROM", font);
  // SGEN.ROM is looked for in the current folder.
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  // Cleared so that the values checked below can only come from this load.
  std::memset(atm_font, 0, sizeof atm_font);
  std::string out = load(version);
  EXPECT_NE(out.find("using ATM font from external SGEN.ROM\n"), std::string::npos);
  // Block j holds characters 2j and 2j+1, eight rows each.
  for (int c : {0, 1, 2, 77, 254, 255})
    for (int r : {0, 3, 7})
      EXPECT_EQ(atm_font[r * 256 + c], uint8_t(font[(c / 2) * 16 + (c % 2) * 8 + r])) << c << "," << r;

  folder.write("SGEN.ROM", font.substr(0, 2047));  // short: the font stays
  // Compared after the second load: a file one byte short must change nothing and print nothing.
  uint8_t before = atm_font[1];
  out = load(version);
  EXPECT_EQ(out.find("SGEN"), std::string::npos);
  EXPECT_EQ(atm_font[1], before);
}

struct ResolveCase {
  const char *name, *expected;  // "@" stands for the program folder
};

TEST(ResolveProgramPath, Rules) {
  // No such file is needed. The last part is dropped, which leaves /opt/vantor/bin as the folder.
  set_program_path("/opt/vantor/bin/vantor");
  const ResolveCase cases[] = {
      {"", ""},
      {"/abs/file.rom", "/abs/file.rom"},
      {"?anything after", "@"},
      {"qsave1.sna", "@/qsave1.sna"},
      {"roms\\48.rom", "@/roms/48.rom"},
      {"\\abs\\dos.rom", "/abs/dos.rom"},
  };
  for (const auto &c : cases) {
    char buffer[PATH_LEN];
    resolve_program_path(buffer, c.name);
    std::string expected = c.expected;
    // Puts the real folder in place of the '@'; substr(1) keeps what follows it.
    if (!expected.empty() && expected[0] == '@') expected = "/opt/vantor/bin" + expected.substr(1);
    EXPECT_EQ(buffer, expected) << c.name;
  }
  // A cut name could name another file: a name that does not fit is refused.
  char small[16] = "long-name.rom";
  ::testing::internal::CaptureStdout();
  // With a null name the buffer supplies the name and receives the result. Folder, slash and name
  // make 29 characters, and 16 bytes hold 15.
  resolve_program_path(small, nullptr, sizeof small);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "error: file name too long: /opt/vantor/bin/long-name.rom\n");
  // The buffer is emptied, so a caller that goes on finds no file name instead of a shortened one.
  EXPECT_STREQ(small, "");
}

}  // namespace
