// The SD cards as the user has them: the shipped INI with [MISC] ZC=1 and
// [ZC] SDCARD naming a FAT image that mkfs.fat made and mcopy put a text
// file on. A Z80 program (fixtures/sdcard_program.asm) on the Pentagon
// initialises the card through port 0x57, reads blocks and rewrites the
// file; mtype and fsck.fat then look at the image. The apply step keeps the
// cards' protocol state and reports an image that does not open.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/ports.h"
#include "storage/sdcard.h"
#include "storage_fixture.h"

namespace {

using namespace storage_test;

constexpr uint16_t FILE_ARG = 0x9000, FILE_ARG2 = 0x9004, DONE = 0x9008, LOG = 0x9010;
constexpr uint16_t BOOT = 0xA000, RUN = 0xA300, NEW = 0xB000;

// The file's text: three blocks of numbered lines, none like another.
std::string note_text(const char *word) {
  std::string t;
  for (int line = 0; t.size() < 1536; ++line) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s line %03d of the SD card note\n", word, line);
    t += buf;
  }
  t.resize(1536);
  return t;
}

// An outside tool by name, also where a user's PATH may not look (sbin).
std::string tool(const char *name) {
  for (const char *dir : {"/usr/sbin/", "/sbin/"})
    if (fs::exists(std::string(dir) + name)) return std::string(dir) + name;
  return have_tool(name) ? name : "";
}

std::string run_output(const std::string &cmd, int *status) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

uint8_t peek(uint16_t a) { return *cpu.get_mem_ptr(a); }
void poke(uint16_t a, uint8_t v) { *cpu.get_mem_ptr(a) = v; }
Bytes memory(uint16_t from, size_t n) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b.push_back(peek(uint16_t(from + i)));
  return b;
}
void poke32be(uint16_t a, uint32_t v) {
  for (int i = 0; i < 4; ++i) poke(uint16_t(a + i), uint8_t(v >> (24 - 8 * i)));
}

class SdCardMachine : public MachineTest {
 protected:
  std::string card;

  void SetUp() override {
    MachineTest::SetUp();
    if (IsSkipped()) return;
    card = path("card.img");
  }
  void TearDown() override {
    close_sdcard_image(sd_zc);
    close_sdcard_image(sd_ngs);
    MachineTest::TearDown();
  }
  // The shipped settings with the Z-Controller's card on `image`, applied.
  std::string apply_with_zc_card(const std::string &image) {
    load_shipped_with({{"MISC", "ZC=1\n"}, {"ZC", "SDCARD=" + image + "\n"}});
    testing::internal::CaptureStdout();
    apply_config();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(SdCardMachine, ProgramReadsAndRewritesAFileOnAFatImage) {
  std::ifstream bin(std::string(VANTOR_SDCARD_FIXTURE_DIR) + "/sdcard_program.bin", std::ios::binary);
  const Bytes program((std::istreambuf_iterator<char>(bin)), {});
  if (program.empty()) GTEST_SKIP() << "sdcard_program.bin was not assembled (pasmo missing)";
  const std::string mkfs = tool("mkfs.fat"), fsck = tool("fsck.fat");
  if (mkfs.empty() || fsck.empty() || !have_tool("mcopy") || !have_tool("mtype"))
    GTEST_SKIP() << "dosfstools / mtools not installed";

  const std::string old_text = note_text("old"), new_text = note_text("new");
  std::ofstream(path("NOTE.TXT"), std::ios::binary) << old_text;
  const std::string make = "cd '" + folder.string() + "' && '" + mkfs + "' -C card.img 1024 >/dev/null && " +
                           "mcopy -i card.img NOTE.TXT ::NOTE.TXT";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  const Bytes before = read_file(card);
  const std::string image_text(before.begin(), before.end());
  const size_t file_at = image_text.find(old_text);
  ASSERT_NE(file_at, std::string::npos) << "the file's three blocks lie in one run";
  ASSERT_EQ(file_at % 512, 0u);

  EXPECT_EQ(apply_with_zc_card("card.img"), "");  // relative to the program folder
  ASSERT_GE(sd_zc.image, 0);

  for (size_t i = 0; i < program.size(); ++i) poke(uint16_t(0x8000 + i), program[i]);
  poke32be(FILE_ARG, uint32_t(file_at));
  poke32be(FILE_ARG2, uint32_t(file_at + 512));
  for (size_t i = 0; i < new_text.size(); ++i) poke(uint16_t(NEW + i), uint8_t(new_text[i]));
  poke(DONE, 0);
  cpu.iff1 = cpu.iff2 = 0;
  cpu.pc.w = 0x8000;
  for (int n = 0; n < 50 && peek(DONE) != 1; ++n) emulate_frame();
  ASSERT_EQ(peek(DONE), 1) << "the program did not finish";

  const Bytes log = memory(LOG, 17);
  EXPECT_EQ(log, (Bytes{0x01, 0x05, 0x00, 0x00, 0x00, 0x80, 0x20, 0x00, 0x00,  // init, OCR
                        0x00, 0xFF,                                            // CMD12
                        0x00, 0x05,                                            // CMD24
                        0x00, 0x05, 0x05, 0xFF}));                             // CMD25
  Bytes boot{0xFE};
  boot.insert(boot.end(), before.begin(), before.begin() + 512);
  EXPECT_EQ(memory(BOOT, 513), boot) << "CMD17: the boot sector";
  Bytes run;
  for (size_t b = 0; b < 3; ++b) {
    run.push_back(0xFE);
    run.insert(run.end(), before.begin() + long(b * 512), before.begin() + long(b * 512 + 512));
    run.push_back(0xFF), run.push_back(0xFF);
  }
  EXPECT_EQ(memory(RUN, run.size()), run) << "CMD18: blocks 0-2 with FF FF FE between them";

  const Bytes after = read_file(card);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(std::string(after.begin() + long(file_at), after.begin() + long(file_at + 1536)), new_text);
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + long(file_at), before.begin())) << "nothing else changed";
  int status = 0;
  const std::string typed = run_output("mtype -i '" + card + "' ::NOTE.TXT", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(typed, new_text);
  const std::string checked = run_output("'" + fsck + "' -n '" + card + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << checked;
}

TEST_F(SdCardMachine, ApplyingTwiceKeepsTheProtocolState) {
  write_file(card, Bytes(4096, 0));
  Bytes block(512);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 5 + 1);
  {
    std::fstream f(card, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(1024);
    f.write(reinterpret_cast<const char *>(block.data()), 512);
  }
  apply_with_zc_card(card);
  // CMD17 of block 2 through the Z-Controller's port, half read.
  for (uint8_t b : {0x51, 0x00, 0x00, 0x04, 0x00, 0x95}) port_out(0x57, b);
  ASSERT_EQ(port_in(0x57), 0xFE);
  Bytes got;
  for (int i = 0; i < 100; ++i) got.push_back(port_in(0x57));
  apply_config();
  apply_config();
  ASSERT_GE(sd_zc.image, 0);
  for (int i = 100; i < 512; ++i) got.push_back(port_in(0x57));
  EXPECT_EQ(got, block);
  EXPECT_EQ(port_in(0x57), 0xFF) << "and the read ended where it should";
}

TEST_F(SdCardMachine, AnImageThatDoesNotOpenIsReported) {
  const std::string out = apply_with_zc_card("missing.img");
  EXPECT_NE(out.find("can't find SD card image `" + path("missing.img") + "'"), std::string::npos) << out;
  EXPECT_LT(sd_zc.image, 0);
  port_out(0x57, 0x40);
  EXPECT_EQ(port_in(0x57), 0xFF) << "a card without image";
}

// General Sound at the Z80 level takes [NGS] SDCARD (its card ports come
// with General Sound; here the card is driven directly). A 512 KB ROM file
// of our own keeps the card from being switched off for want of a ROM.
TEST_F(SdCardMachine, TheNgsCardOpensWithGeneralSoundAtTheZ80Level) {
  write_file(path("gs.rom"), Bytes(512 * 1024, 0xFF));
  write_file(path("ngs.img"), Bytes(4096, 0x6B));
  load_shipped_with({{"SOUND", "GSTYPE=Z80\n"},
                     {"ROM", "GS=" + path("gs.rom") + "\n"},
                     {"NGS", "SDCARD=ngs.img\n"},
                     {"ZC", "SDCARD=card.img\n"}});
  ASSERT_EQ(config.gs_type, GS_Z80);
  testing::internal::CaptureStdout();
  apply_config();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(config.gs_type, GS_Z80) << out;
  ASSERT_GE(sd_ngs.image, 0) << out;
  EXPECT_LT(sd_zc.image, 0) << "ZC is off: its card stays without image";
  for (uint8_t b : {0x51, 0x00, 0x00, 0x02, 0x00, 0x95}) sd_spi_write(sd_ngs, b);
  EXPECT_EQ(sd_spi_read(sd_ngs), 0xFE);
  EXPECT_EQ(sd_spi_read(sd_ngs), 0x6B);
}

}  // namespace
