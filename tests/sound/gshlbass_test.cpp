// The high-level General Sound against a recording fake of the sound
// library: the machine writes commands and data through the port decoder and
// reads the replies back; the library calls it makes are compared line by
// line. The stream callback is driven the way the library's mixer drives it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fake_bass.h"
#include "hle_machine.h"
#include "machine/port_devices.h"
#include "machine/ports.h"
#include "sound/gs.h"
#include "sound/gs_services.h"
#include "sound/gshlbass.h"
#include "sound/sound_frame.h"
#include "sound/sound_sources.h"

namespace {

// Checks the sound card model from the machine's side: short token scripts become port writes and
// checked port reads, and the library calls they cause land in the fake's log as text lines. SetUp
// builds a fresh machine, puts the fake in place of the library and drops the calls logged so far;
// run() plays a script, then calls() takes the log for comparison. The parameterised suites feed
// tables of scripts, callback lengths and failing calls through this fixture, while the single
// tests also read the model's globals. Those globals outlive a test, so setup and teardown must
// put them back.
class GsHleModel : public ::testing::Test {
 protected:
  void SetUp() override {
    set_up_gs_machine(GS_BASS);
    fake_bass::install();
    // Card memory is a global array, so bytes uploaded by an earlier test are wiped before the
    // model starts.
    std::memset(gs_ram, 0, GS_RAM_PAGES * PAGE_SIZE);
    apply_gs_timings();
    init_gs();
    // The result is dropped on purpose: it empties the log, so that a script's expected list
    // starts with the first call the script itself causes.
    fake_bass::take_calls();
  }
  void TearDown() override {
    config.gs_type = GS_NONE;
    // Empties the table of library functions, so that a later test in this process does not call
    // into the fake by accident.
    bass = BassApi{};
  }

  // Tokens: Cxx command, Dxx data byte, Un n data bytes (0x40), Rxx reads xx
  // from port 0xB3, Sxx reads xx from port 0xBB, Fc:n the library takes n
  // bytes of channel c's stream.
  void run(const std::string& script) {
    // Tokens are separated by white space and run strictly in order; an R or S token checks at
    // once, so a reply must be read where the script expects it.
    std::istringstream in(script);
    std::string t;
    while (in >> t) {
      if (t[0] == 'F') {
        // The channel is a single digit and the count starts after the colon: F1:20 gives channel
        // 1 and a 20-byte buffer. The bytes are thrown away; what matters is that the channel's
        // play position moves on.
        const unsigned c = unsigned(t[1] - '0');
        std::vector<uint8_t> buffer(std::stoul(t.substr(3)));
        gs_hle_stream_proc(gs_hle.channels[c].stream, buffer.data(), uint32_t(buffer.size()), &gs_hle.channels[c]);
        continue;
      }
      // A count after U is decimal, the other values are hexadecimal: U100 sends one hundred
      // bytes, D10 sends the value 16.
      const uint32_t v = uint32_t(std::stoul(t.substr(1), nullptr, t[0] == 'U' ? 10 : 16));
      switch (t[0]) {
        case 'C': port_out(0xBB, uint8_t(v)); break;
        case 'D': port_out(0xB3, uint8_t(v)); break;
        case 'U':
          for (uint32_t i = 0; i < v; ++i) port_out(0xB3, 0x40);
          break;
        case 'R': EXPECT_EQ(v, port_in(0xB3)) << t; break;
        case 'S': EXPECT_EQ(v, port_in(0xBB)) << t; break;
        default: FAIL() << "bad token " << t;
      }
    }
  }

  // The calls whose first word is one of `filter`'s (all for "").
  static std::vector<std::string> calls(const std::string& filter) {
    // Taking the log empties it, so a second call in the same test sees what was logged since the
    // first. Both the filter and the word are padded with spaces to match whole words: "Play" does
    // not match inside a longer call name.
    std::vector<std::string> kept;
    for (const std::string& c : fake_bass::take_calls()) {
      const std::string word = c.substr(0, c.find(' '));
      if (filter.empty() || (" " + filter + " ").find(" " + word + " ") != std::string::npos) kept.push_back(c);
    }
    return kept;
  }
};

struct ScriptCase {
  const char* name;
  const char* script;
  const char* filter;  // first words of the calls compared ("" all)
  // Compared in full and in order. An empty list with an empty filter demands that the script
  // causes no library call at all, which shows that the library is not started before it is
  // needed.
  std::vector<std::string> expected;
};

class GsHleScript : public GsHleModel, public ::testing::WithParamInterface<ScriptCase> {};

// Streams 513-516 are channels 0-3; the module is 257.
const std::vector<std::string> FIRST_START = {"Init -1 44100 256", "GetConfig 1", "GetInfo", "SetConfig 0 30"};
// The four streams are created together at the first sample start, not with the device: the
// module-only case expects FIRST_START without them. Both lists must stay above SCRIPT_CASES,
// since objects in one source file are initialised from top to bottom and the table copies them.
const std::vector<std::string> STREAMS = {"StreamCreate 11025 1 1", "StreamCreate 11025 1 1", "StreamCreate 11025 1 1",
                                          "StreamCreate 11025 1 1"};

// The left list is taken by value, so the shared constants stay unchanged; the right one goes
// behind it, as the order of calls is part of the comparison.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Multi-byte replies come low byte first: total memory is 0x074000, and after 1000 bytes 0x073C18
// is left; reading once more repeats the last byte. With the channels at 5, 20, 20 and 7 bytes,
// channels 1 and 2 tie as furthest, and the lower one, stream 514, is restarted. Command 62 packs
// the position: order 2 and row 5 give 2 << 6 | 5 = 0x85. A volume command replies with the volume
// it replaces.
const ScriptCase SCRIPT_CASES[] = {
    {"AfterResetStatus7EAndReply0E", "S7E R0E R0E S7E", "", {}},
    {"FreeMemoryAfterA1000ByteSample", "C38 R01 U1000 CD2 C21 SFE R18 R3C R07 R07 SFE", "", {}},
    {"TotalMemory", "C20 SFE R00 R40 R07 R07", "", {}},
    {"SampleOnChannel0WithItsOwnVolumeAndNote", "C38 U100 CD2 D01 C80", "",
     FIRST_START + STREAMS +
         std::vector<std::string>{"SetAttribute 513 2 1", "SetAttribute 513 1 16574", "SetAttribute 513 3 -1",
                                  "Play 513 0"}},
    {"NoteAndVolumeBytesThenEveryDataBytePlaysAgain",
     "C38 U100 CD2 D01 C9A D3C D20 D01",
     "SetAttribute Play",
     {"SetAttribute 515 2 0.5", "SetAttribute 515 1 16574", "SetAttribute 515 3 1", "Play 515 0",
      "SetAttribute 515 2 0.5", "SetAttribute 515 1 16574", "SetAttribute 515 3 1", "Play 515 0"}},
    {"ChoiceTakesTheHighestIdleChannel", "C38 U100 CD2 D01 C39 C39", "Play", {"Play 516 0", "Play 515 0"}},
    {"ChoiceWithAllBusyTakesTheFurthestInLowerOnTies",
     "C38 U100 CD2 D01 C39 C39 C39 C39 F0:5 F1:20 F2:20 F3:7 C39",
     "Play",
     {"Play 516 0", "Play 515 0", "Play 514 0", "Play 513 0", "Play 514 0"}},
    {"SampleNumbersFrom64AreIgnored", "C38 U10 CD2 D40 C80 D50 C2E D00 C81", "Play", {"Play 514 0"}},
    {"WithoutAModule31And65And33DoNothing", "C31 D02 C65 C33", "", {}},
    {"ModuleUploadAndStartAtOrder0",
     "C30 R01 U300 CD2 C31",
     "MusicLoad SetPosition Flags Start Play",
     {"MusicLoad 1 0 300 0x8204 0", "SetPosition 257 0 1", "Flags 257 0x8204 0xFFFFFFFF", "Start", "Play 257 0"}},
    {"ModuleStartAtOrderD", "C30 U300 CD2 D03 C65", "SetPosition", {"SetPosition 257 3 1"}},
    {"ModulePlayRestartsAndPauseAsksFirst",
     "C30 U300 CD2 C33 C32",
     "Play IsActive Pause",
     {"Play 257 1", "IsActive 257", "Pause 257"}},
    {"MusicVolume64IsFullVolume",
     "C30 U300 CD2 D40 C2A R3F D20 C35 R40",
     "SetAttribute",
     {"SetAttribute 257 2 1", "SetAttribute 257 2 0.5"}},
    {"OrderAndRowReplies", "C30 U300 CD2 C60 R02 C61 R05 C62 R85", "",
     FIRST_START + std::vector<std::string>{"MusicLoad 1 0 300 0x8204 0", "GetPosition 257 1", "GetPosition 257 1",
                                            "GetPosition 257 1"}},
    {"ResetFreesTheChannelStreamsAndTheModule",
     "C30 U300 CD2 C38 U10 CD2 D01 C80 CF3 S7E R0E",
     "MusicFree StreamFree",
     {"MusicFree 257", "StreamFree 513", "StreamFree 514", "StreamFree 515", "StreamFree 516"}},
    {"ThreeByteReplies", "C64 SFE R00 R00 R00 R00 C63 SFE", "", {}},
};

TEST_P(GsHleScript, Calls) {
  run(GetParam().script);
  EXPECT_EQ(GetParam().expected, calls(GetParam().filter));
}

INSTANTIATE_TEST_SUITE_P(Commands, GsHleScript, ::testing::ValuesIn(SCRIPT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Twelve notes double the rate: note 60 is five octaves above note 0, and 16574 / 32 gives 517
// after truncation. Notes from 96 up keep the rate of note 95, so any byte value is a valid index.
TEST_F(GsHleModel, NoteRates) {
  EXPECT_EQ(517u, gs_hle.note_rates[0]);
  EXPECT_EQ(16574u, gs_hle.note_rates[60]);
  EXPECT_GT(gs_hle.note_rates[95], 125000u);
  EXPECT_LT(gs_hle.note_rates[95], 126000u);
  for (unsigned i = 96; i < 256; ++i) EXPECT_EQ(gs_hle.note_rates[95], gs_hle.note_rates[i]);
}

// The callback as the library's mixer calls it: what each call returns and
// the bytes it gives, for one sample of 8 bytes at the start of card memory
// (or at its very end).
struct CallbackCase {
  const char* name;
  // Offsets from the sample's start; end is exclusive. A loop point at or beyond the end means the
  // sample plays once.
  uint32_t loop, end;
  bool at_memory_end;
  std::vector<uint32_t> lengths;
  // The number of bytes given, with the end mark or-ed in when the sample is over: 8 bytes asked
  // for in fives give 5, then 3 with the mark, then the bare mark.
  std::vector<uint32_t> results;
  std::string bytes;  // as hex
};

class GsHleCallback : public GsHleModel, public ::testing::WithParamInterface<CallbackCase> {};

constexpr uint32_t END = BASS_LAYER_STREAM_END;

const CallbackCase CALLBACK_CASES[] = {
    {"OnceEndsWithTheMark", 0xFFFFFF, 8, false, {5, 5, 5}, {5, 3 | END, END}, "0001020304050607"},
    {"LoopRepeatsFromTheLoopPoint", 6, 8, false, {10}, {10}, "00010203040506070607"},
    {"LoopAtTheEndIsNoLoop", 8, 8, false, {10}, {8 | END}, "0001020304050607"},
    {"EndZeroPlaysNothing", 0, 0, false, {4}, {END}, ""},
    {"SampleRunningPastCardMemoryStopsAtItsEnd", 0xFFFFFF, 100, true, {10, 10}, {4 | END, END}, "fcfdfeff"},
};

TEST_P(GsHleCallback, Fill) {
  const CallbackCase& c = GetParam();
  uint8_t* const memory_end = gs_ram + GS_RAM_PAGES * PAGE_SIZE;
  uint8_t* start = c.at_memory_end ? memory_end - 4 : gs_ram;
  // The cast to int matters: with an unsigned i, i - 4 would wrap to a huge index instead of
  // reaching back from the end of memory.
  for (unsigned i = 0; i < 4; ++i) memory_end[int(i) - 4] = uint8_t(0xFC + i);
  for (unsigned i = 0; i < 8; ++i) gs_ram[i] = uint8_t(i);
  // The channel is filled in by hand, without ports or library, and keeps its offset between the
  // calls below, as it would between calls of the mixer.
  GsHleChannel ch{};
  ch.start = start;
  ch.loop = c.loop;
  ch.end = c.end;
  std::string got;
  std::vector<uint32_t> results;
  for (uint32_t length : c.lengths) {
    // The filler differs from the sample bytes used, so a byte that is counted but not written
    // shows up in the hex text.
    std::vector<uint8_t> buffer(length, 0xAA);
    const uint32_t r = gs_hle_stream_proc(1, buffer.data(), length, &ch);
    results.push_back(r);
    // Masking off the end mark leaves the byte count; without it the loop would run far past the
    // buffer.
    for (uint32_t i = 0; i < (r & ~END); ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", buffer[i]);
      got += hex;
    }
  }
  EXPECT_EQ(c.results, results);
  EXPECT_EQ(c.bytes, got);
}

INSTANTIATE_TEST_SUITE_P(Samples, GsHleCallback, ::testing::ValuesIn(CALLBACK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GsHleModel, PausedChannelsGiveSilenceAndKeepTheirPlace) {
  for (unsigned i = 0; i < 8; ++i) gs_ram[i] = uint8_t(0x10 + i);
  run("C38 U0 CD2");  // an empty upload: sample 1 starts at 0 with end 0, fixed below
  gs_hle.samples[1].end = 8;
  // Channel 0 has given 2 of its 8 bytes when command F5 pauses everything.
  run("D01 C80 F0:2 CF5");
  uint8_t buffer[4];
  // A paused channel fills the whole request and sets no end mark, so the library keeps the stream
  // running; 0x80 is the zero level of unsigned 8-bit sound.
  EXPECT_EQ(4u, gs_hle_stream_proc(0, buffer, 4, &gs_hle.channels[0]));
  EXPECT_EQ(0x80808080u, buffer[0] | buffer[1] << 8 | buffer[2] << 16 | uint32_t(buffer[3]) << 24);
  EXPECT_EQ(2u, gs_hle.channels[0].offset);
  run("C81 F1:3");  // started while paused: silent, at 0
  EXPECT_EQ(0u, gs_hle.channels[1].offset);
  run("CF6");
  EXPECT_EQ(0, gs_hle.all_paused);
  // Channel 0 goes on at offset 2, hence 0x12, while channel 1, started during the pause, begins
  // with its first byte, 0x10.
  EXPECT_EQ(4u, gs_hle_stream_proc(0, buffer, 4, &gs_hle.channels[0]));
  EXPECT_EQ(0x12, buffer[0]);
  EXPECT_EQ(2u, gs_hle_stream_proc(0, buffer, 2, &gs_hle.channels[1]));
  EXPECT_EQ(0x10, buffer[0]);
}

TEST_F(GsHleModel, DacStateMovesTheCovoxLevelUntilTheNextCommand) {
  dac_covox_fb = 0;
  run("C0E D80");
  // After command 0E each data byte sets the level directly, scaled by the volume of 8000: 0x80
  // gives 4000, and 0xFF gives 7968 after truncation.
  EXPECT_EQ(8000u * 0x80 / 256, dac_covox_fb);
  run("DFF");
  EXPECT_EQ(8000u * 0xFF / 256, dac_covox_fb);
  run("C00 D10");  // a command ends it: the byte is the data register again
  EXPECT_EQ(8000u * 0xFF / 256, dac_covox_fb);
  EXPECT_EQ(0x10, gs_hle.data[0]);
}

TEST_F(GsHleModel, LoopAndEndTakeThreeBytesAndUnhandledCommandsAreNoted) {
  // The low byte is what the data register held before the command, and two more bytes follow: 34,
  // then 12 and 00, make 0x001234. The 78 goes to the data register again and becomes the low byte
  // of the end, 0x345678.
  run("C38 U10 CD2 D34 C48 D12 D00 D78 C49 D56 D34");
  EXPECT_EQ(0x001234u, gs_hle.samples[1].loop);
  EXPECT_EQ(0x345678u, gs_hle.samples[1].end);
  EXPECT_EQ(0x78, gs_hle.data[0]) << "after the two parameter bytes the data register takes bytes again";
  run("C01 C22 CFF C00");
  EXPECT_EQ(1, gs_hle.unhandled[0x01]);
  EXPECT_EQ(1, gs_hle.unhandled[0x22]);
  EXPECT_EQ(1, gs_hle.unhandled[0xFF]);
  EXPECT_EQ(0, gs_hle.unhandled[0x00]);
}

TEST_F(GsHleModel, UploadsStopAtTheEndOfCardMemory) {
  const uint32_t memory = GS_RAM_PAGES * PAGE_SIZE;
  run("C38");
  // Writes the port directly because the bytes must differ: the last 100 have to be dropped, and
  // the final check would see one of them landing on the last cell.
  for (uint32_t i = 0; i < memory + 100; ++i) port_out(0xB3, uint8_t(i));
  run("CD2");
  EXPECT_EQ(memory, gs_hle.samples[1].end);
  EXPECT_EQ(memory, gs_hle.mem_used);
  EXPECT_EQ(uint8_t(memory - 1), gs_ram[memory - 1]);
}

TEST_F(GsHleModel, LevelsFromTheModuleAndTheLouderSideOfEachChannel) {
  run("C30 U300 CD2 C38 U10 CD2 D01 C80");
  // The fake reports this level for whatever handle is asked. The expected values fit one step per
  // 2048: 4096 gives 2 and 16384 gives 8, and a channel shows its louder side, 8.
  fake_bass::state.level = 0x40001000;  // right 16384, left 4096
  gs_hle_read_levels();
  EXPECT_EQ(2u, gs_levels[0].level);
  EXPECT_EQ(8u, gs_levels[1].level);
  EXPECT_EQ(13u, gs_levels[0].colour);
  for (unsigned i = 2; i < 6; ++i) {
    EXPECT_EQ(8u, gs_levels[i].level) << i;
    EXPECT_EQ(15u, gs_levels[i].colour);
  }
  fake_bass::state.level = BASS_LAYER_NO_LEVEL;  // a failure counts as silence
  gs_hle_read_levels();
  EXPECT_EQ(0u, gs_levels[1].level);
  EXPECT_EQ(0u, gs_levels[5].level);
}

TEST_F(GsHleModel, ModuleTheLibraryCannotReadIsReportedAndTheEmulationGoesOn) {
  fake_bass::state.failing = {"MusicLoad"};
  testing::internal::CaptureStdout();
  run("C30 U300 CD2 C31");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("BASS library reports error in BASS_MusicLoad()\nerror code is 0x0029")) << out;
  // The handle stays 0, which the start command takes as no module, so command 31 makes no further
  // call.
  EXPECT_EQ(0u, gs_hle.music);
  EXPECT_TRUE(calls("SetPosition Play").empty());
}

// Every failing library call but the device start ends the program with
// the call's name and the library's error code.
struct FailCase {
  const char* failing;
  const char* script;
  // A regular expression, so brackets are escaped. The newline after the sample's Play message
  // tells it apart from the module's, which goes on with [music].
  const char* message;
};

class GsHleFailure : public GsHleModel, public ::testing::WithParamInterface<FailCase> {};

const FailCase FAIL_CASES[] = {
    {"SetAttribute vol", "C38 U10 CD2 D01 C80", "in BASS_ChannelSetAttribute\\(\\) \\[vol\\]\nerror code is 0x0029"},
    {"SetAttribute freq", "C38 U10 CD2 D01 C80", "in BASS_ChannelSetAttribute\\(\\) \\[freq\\]"},
    {"SetAttribute pan", "C38 U10 CD2 D01 C80", "in BASS_ChannelSetAttribute\\(\\) \\[pan\\]"},
    {"Play", "C38 U10 CD2 D01 C80", "in BASS_ChannelPlay\\(\\)\n"},
    {"StreamCreate", "C38 U10 CD2 D01 C39", "in BASS_StreamCreate\\(\\)"},
    {"Flags", "C30 U10 CD2 C31", "in BASS_ChannelFlags\\(\\) \\[music\\]"},
    {"Play", "C30 U10 CD2 C31", "in BASS_ChannelPlay\\(\\) \\[music\\]"},
    {"Play", "C30 U10 CD2 C33", "in BASS_ChannelPlay\\(\\) \\[music\\]"},
    {"ChannelPause", "C30 U10 CD2 C32", "in BASS_ChannelPause\\(\\) \\[music\\]"},
    {"SetAttribute vol", "C30 U10 CD2 D20 C2A", "in BASS_ChannelSetAttribute\\(\\) \\[music volume\\]"},
};

TEST_P(GsHleFailure, EndsTheProgram) {
  fake_bass::state.failing = {GetParam().failing};
  // The script runs in a child process, which inherits the failure set above. The check reads the
  // child's standard error, but the message goes to standard output, hence the dup2.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        run(GetParam().script);
      },
      ::testing::ExitedWithCode(1), std::string("BASS library reports error ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Calls, GsHleFailure, ::testing::ValuesIn(FAIL_CASES), [](const auto& info) {
  // The failing call alone is not unique, as Play and the volume occur several times, so the
  // script is part of the name. Test names allow no spaces: "Play" with its script becomes
  // Play_C30_U10_CD2_C33.
  std::string name = std::string(info.param.failing) + "_" + info.param.script;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

TEST_F(GsHleModel, DefaultDeviceFailingFallsBackToSilenceAndThatFailingIsFatal) {
  // "Init" fails the default device but not the silent one, device -2, which has its own entry
  // "Init -2"; the script then runs on without sound.
  fake_bass::state.failing = {"Init"};
  testing::internal::CaptureStdout();
  run("C38 U10 CD2 D01 C80");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("warning: can't use default BASS device, trying silence\n")) << out;
  EXPECT_EQ(std::vector<std::string>({"Init -1 44100 256", "Init -2 11025 0"}), calls("Init"));

  // The library now counts as started, so both the model and the started flag are reset to make
  // the next start try the devices again.
  gs_hle = GsHle{};
  hle_bass_started = 0;
  fake_bass::state.failing = {"Init", "Init -2"};
  EXPECT_EXIT(
      {
        dup2(2, 1);
        gs_hle_init_bass();
      },
      ::testing::ExitedWithCode(1), "trying silence\n(.|\n)*can't init BASS");
}

}  // namespace
