// The files with which the fuzz targets (fuzz/) once made a loader fault,
// each loaded the way a user loads a file: it loads, or it is refused with a
// message and the machine, the tape and the drives stay as they were. The
// files live in fuzz_regressions/<target>/ and join their target's corpus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "storage/file_loader.h"
#include "storage/tape_image.h"
#include "storage/wd1793.h"
#include "storage_fixture.h"

namespace {

using namespace storage_test;

struct Finding {
  const char *file;  // below fuzz_regressions/
  bool loads;
  const char *message;  // the start of the refusal's console line
};

const Finding findings[] = {
    // An ARCHIVE INFO item that starts past the end of its block read a
    // text of 2^64 bytes; now the block ends it, and the file's next block
    // is refused.
    {"fuzz_tzx/archive_info_item_past_its_block.tzx", false, "TZX: block id 0x02 is not supported"},
    // A 55-byte file whose loop repeats a tone of 4,626 pulses 9,252 times:
    // 15 hours of tape, seconds to build and to search through the trap.
    {"fuzz_tap/loop_of_a_long_tone.tzx", false, "TZX: the loops repeat more than 4M pulses"},
};

// What a refused file must leave alone.
struct Everything {
  MachineImage machine;
  std::string tape;
  uint32_t drive_cylinders[4];
  bool operator==(const Everything &) const = default;

  static Everything take() {
    Everything e{MachineImage::take(), format_tape_image(tape_image), {}};
    for (unsigned d = 0; d < 4; ++d) e.drive_cylinders[d] = fdc.drives[d].cylinders;
    return e;
  }
};

class FuzzFindings : public MachineTest {};

TEST_F(FuzzFindings, EachLoadsOrIsRefusedLeavingTheMachineAsItWas) {
  config.beta128 = 1;  // the disk kinds need the interface
  for (const Finding &f : findings) {
    SCOPED_TRACE(f.file);
    const std::string file = std::string(VANTOR_SOURCE_DIR) + "/tests/storage/fuzz_regressions/" + f.file;
    ASSERT_TRUE(fs::exists(file));
    reset_to_default();
    frames(2);
    const Everything before = Everything::take();
    testing::internal::CaptureStdout();
    const uint8_t loaded = load_any_file(file.c_str());
    const std::string printed = testing::internal::GetCapturedStdout();
    if (f.loads) {
      EXPECT_EQ(loaded, 1) << printed;
      frames(5);
    } else {
      EXPECT_EQ(loaded, 0);
      EXPECT_NE(printed.find(f.message), std::string::npos) << printed;
      const Everything after = Everything::take();
      EXPECT_TRUE(after == before) << describe_difference(before.machine, after.machine);
    }
    for (const TapeBlock &b : tape_image.blocks) EXPECT_LT(std::strlen(b.description), TAPE_DESCRIPTION_SIZE);
    free_tape();
    for (FloppyDrive &d : fdc.drives) eject_disk(d);
  }
}

}  // namespace
