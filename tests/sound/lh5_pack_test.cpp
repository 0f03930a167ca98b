// The LH5 packer against an outside LHA extractor (Debian's lhasa, run as
// a black box): each packed stream, wrapped into a level-1 archive, must
// pass lhasa's CRC test and print exactly the input, for random, empty,
// one-byte, repetitive, skewed and window-edge inputs; and the lzh-pack
// tool's archive likewise.
#include "sound/lh5_pack.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool have_lhasa() { return std::system("command -v lha >/dev/null 2>&1") == 0; }

class Lh5Pack : public ::testing::Test {
 protected:
  fs::path folder;

  void SetUp() override {
    if (!have_lhasa()) GTEST_SKIP() << "lhasa (lha) not installed: the LH5 oracle tests are skipped";
    std::string pattern = (fs::temp_directory_path() / "vantor-lh5-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }

  static int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // lhasa's CRC test of the archive file, then what it prints of the entry.
  std::vector<uint8_t> lhasa_contents(const fs::path& archive) {
    EXPECT_EQ(run("lha tq '" + archive.string() + "' >/dev/null 2>&1"), 0) << "lhasa's CRC test";
    const fs::path printed = folder / "printed";
    EXPECT_EQ(run("lha pq '" + archive.string() + "' > '" + printed.string() + "' 2>/dev/null"), 0);
    std::ifstream in(printed, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::vector<uint8_t> round_trip(const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> packed = lh5_pack(data.data(), data.size());
    const std::vector<uint8_t> archive = lha_level1_archive("vtx.tmp", packed, data.data(), data.size(), 0x5A215C00);
    // The entry's header is the 34 bytes the VTX recorder of old skipped.
    EXPECT_EQ(archive.size(), 34 + packed.size() + 1);
    const fs::path path = folder / "test.lzh";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), archive.size());
    return lhasa_contents(path);
  }
};

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed, unsigned range = 256) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = uint8_t(rng() % range);
  return v;
}

TEST_F(Lh5Pack, LhasaExtractsExactlyTheInput) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"one byte", {0x42}});
  cases.push_back({"two bytes", {0x00, 0xFF}});
  cases.push_back({"random, several blocks", random_bytes(100000, 1)});
  cases.push_back({"zeros: longest matches", std::vector<uint8_t>(300000, 0)});
  {
    std::vector<uint8_t> text;
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789\n";
    for (int i = 0; i < 3000; ++i) text.insert(text.end(), line.begin() + i % 7, line.end());
    cases.push_back({"repetitive text", text});
  }
  {
    // Symbol weights along the Fibonacci numbers: unlimited Huffman codes
    // would pass 16 bits.
    std::mt19937 rng(7);
    std::vector<uint8_t> skewed;
    while (skewed.size() < 150000) {
      unsigned s = 0;
      while (s < 24 && (rng() & 0xFF) < 158) s++;  // each further symbol ~0.62 as likely
      skewed.push_back(uint8_t(s * 11));
    }
    cases.push_back({"skewed symbol weights", skewed});
  }
  {
    // Repeats at the window's edge: 8,192 back is the farthest match, 8,193
    // is out of reach.
    for (size_t period : {8192u, 8193u}) {
      std::vector<uint8_t> v = random_bytes(period, 3);
      for (size_t i = 0; i < 3 * period; ++i) v.push_back(v[i]);
      cases.push_back({period == 8192 ? "period 8192" : "period 8193", v});
    }
  }
  {
    // Register streams as a recording gives them: slowly changing values.
    std::vector<uint8_t> regs;
    for (int r = 0; r < 14; ++r)
      for (int k = 0; k < 3000; ++k) regs.push_back(uint8_t(r == 13 ? (k % 97 ? 255 : 14) : (k / (r + 3)) * r));
    cases.push_back({"register streams", regs});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(round_trip(c.data), c.data);
  }
}

TEST_F(Lh5Pack, PacksRepetitionSmall) {
  const std::vector<uint8_t> zeros(100000, 0);
  EXPECT_LT(lh5_pack(zeros.data(), zeros.size()).size(), 200u);
  EXPECT_TRUE(lh5_pack(nullptr, 0).empty());
}

TEST_F(Lh5Pack, OracleNoticesADamagedStream) {
  const std::vector<uint8_t> data = random_bytes(5000, 9, 16);
  std::vector<uint8_t> packed = lh5_pack(data.data(), data.size());
  packed[packed.size() / 2] ^= 0x10;
  const std::vector<uint8_t> archive = lha_level1_archive("x", packed, data.data(), data.size(), 0);
  const fs::path path = folder / "bad.lzh";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), archive.size());
  EXPECT_NE(run("lha tq '" + path.string() + "' >/dev/null 2>&1"), 0);
}

TEST_F(Lh5Pack, ToolWritesAnArchiveOfTheFile) {
  const std::vector<uint8_t> data = random_bytes(20000, 5, 40);
  const fs::path input = folder / "song.bin";
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
  const fs::path archive = folder / "OUT.lzh";
  ASSERT_EQ(run(std::string(VANTOR_BIN_DIR) + "/lzh-pack '" + archive.string() + "' '" + input.string() + "'"), 0);
  EXPECT_EQ(lhasa_contents(archive), data);
  EXPECT_NE(run(std::string(VANTOR_BIN_DIR) + "/lzh-pack '" + archive.string() + "' '" + (folder / "none").string() +
                "' 2>/dev/null"),
            0)
      << "a missing input is an error";
}

}  // namespace
