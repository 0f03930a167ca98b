// The indicator pass: the frame rate counted on every emulated frame, the
// drawing only on displayed ones, [LEDS] leds switching the set, the order in
// which the indicators cover each other, and the sticky-key keyboard as the
// last step.
#include <gtest/gtest.h>

#include "indicator_fixture.h"

using namespace indicator_test;

namespace {

// A displayed or skipped frame, 1/rate of a second (and a tick, as a real
// counter is never exact) after the last.
void pass(unsigned rate, bool skipped = false) {
  test_tsc_now += TEST_HZ / rate + 1;
  temp.frame_skipped = skipped;
  draw_indicators();
  temp.frame_skipped = 0;
}

// Perf and Time placed, the clock at hh:mm, the picture blank.
void perf_and_clock(int perf_x, int perf_y, int time_x, int time_y, int hour, int minute) {
  reset_indicators();
  place(LED_PERF, perf_x, perf_y);
  place(LED_TIME, time_x, time_y);
  test_time_now.tm_hour = hour;
  test_time_now.tm_min = minute;
  fill_picture(0, 0x70);
}

TEST(IndicatorPass, FrameRateIsEmulatedFramesPerSecondAlsoOverSkippedFrames) {
  reset_indicators();
  place(LED_PERF, -60, 1);
  test_tsc_now = 123456789;  // the first pass measures at once
  for (unsigned frame = 0; frame < 100; ++frame) pass(50, frame % 2 == 1);
  EXPECT_NEAR(fps, 50.0, 0.005);
  fill_picture(0, 0x70);
  pass(50);
  EXPECT_EQ("50.00 fps", text_at(place_of(LED_PERF), 0, 9));
  EXPECT_EQ(14u, ink_at(place_of(LED_PERF)));
  for (unsigned frame = 0; frame < 25; ++frame) pass(25);
  EXPECT_NEAR(fps, 25.0, 0.005) << "renewed once a second";
}

TEST(IndicatorPass, ACounterThatDoesNotMoveGivesNoRate) {
  reset_indicators();
  temp.cpu_hz = 0;  // not measured
  test_tsc_now = 0;
  for (unsigned frame = 0; frame < 10; ++frame) draw_indicators();
  EXPECT_EQ(0.0, fps);
  EXPECT_EQ(11u, fps_frames);
}

TEST(IndicatorPass, SkippedFramesAndLedsOffDrawNoIndicator) {
  perf_and_clock(0, 0, 0, 20, 9, 5);
  pass(50, true);
  for (size_t i = 0; i < picture_bytes(); i += 2) ASSERT_EQ(0, video_buffer[i]) << "skipped frame";
  config.leds = 0;
  std::snprintf(status_text, sizeof status_text, "leds off");
  status_frames = 1;
  pass(50);
  EXPECT_EQ("        ", text_at(place_of(LED_PERF), 0, 8));
  EXPECT_EQ("     ", text_at(place_of(LED_TIME), 0, 5));
  const CellPlace status = {((40 - (6 * 8 >> 3)) & 0xFE) / 2, int32_t(temp.src_height) - 10};
  EXPECT_EQ("leds off", text_at(status, 0, 8)) << "the status shows whatever [LEDS] says";
  config.leds = 1;
  pass(50);
  EXPECT_EQ(" 9:05", text_at(place_of(LED_TIME), 0, 5));
  EXPECT_EQ(13u, ink_at(place_of(LED_TIME)));
}

TEST(IndicatorPass, LaterIndicatorsDrawOverEarlierOnes) {
  perf_and_clock(8, 8, 8, 8, 23, 59);
  pass(50);
  EXPECT_EQ(13u, ink_at(place_of(LED_PERF))) << "Time after Perf";
  EXPECT_EQ("23:59", text_at(place_of(LED_TIME), 0, 5).substr(0, 5));
}

TEST(IndicatorPass, TheClockIsReadAgainOnlyAfterTheCounterMoved) {
  reset_indicators();
  place(LED_TIME, 0, 0);
  test_time_now.tm_hour = 7;
  pass(50);
  test_time_now.tm_hour = 8;
  test_tsc_now += 5000;  // not more than 5,000 ticks later
  draw_indicators();
  EXPECT_EQ(" 7:00", std::string(time_led_text));
  test_tsc_now += 1;
  draw_indicators();
  EXPECT_EQ(" 8:00", std::string(time_led_text));
}

TEST(IndicatorPass, StickyKeysShowTheKeyboardOnlyWithLedsOnAndWhileTheModeLasts) {
  reset_indicators();
  const CellPlace one = {4, 32};  // the legend cell of key 1
  input.typer_state = TYPER_STICKY;
  config.leds = 0;
  fill_picture(0, 0x70);
  pass(50);
  EXPECT_EQ(0x70, cell_at(one)[1]);
  config.leds = 1;
  pass(50);
  EXPECT_EQ(0x07, cell_at(one)[1]) << "white legend on black";
  for (unsigned r = 0; r < 16; ++r) EXPECT_EQ(pc_font_8x16[16 * '1' + r], cell_at(one.at(0, int32_t(r)))[0]);
  EXPECT_EQ(0x40, cell_at({1, 16})[1]) << "green box from cell 1 of row 16";
  EXPECT_EQ(0x40, cell_at({33, 159})[1]);
  EXPECT_EQ(0x70, cell_at({34, 16})[1]);
  EXPECT_EQ(0x70, cell_at({1, 160})[1]);
  input.typer_state = TYPER_NORMAL;
  fill_picture(0, 0x70);
  pass(50);
  EXPECT_EQ(0x70, cell_at(one)[1]) << "gone on the next displayed frame";
}

}  // namespace
