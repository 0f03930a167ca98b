// Keys from a real X server through the poll. The event pump is left out
// while the X connection is quiet, so a key that comes after quiet polls
// must still be in the very next poll, whatever point the pump's own rhythm
// has reached. Skipped where Xvfb or xdotool are missing. (XWindow: run on
// its own, as the other tests that type into a real X window.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../support/child_process.h"
#include "../support/xvfb_display.h"
#include "host/host_input.h"
#include "host/host_services.h"
#include "host/main_window.h"
#include "machine/zx_input.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"

namespace {

using namespace child_process;

bool on_path(const char *program) {
  std::string command = "command -v ";
  command += program;
  command += " >/dev/null";
  return std::system(command.c_str()) == 0;
}

class XWindowKeyPoll : public ::testing::Test {
 protected:
  void TearDown() override {
    window_close();
    video_stop();
  }
  XvfbDisplay x;
};

TEST_F(XWindowKeyPoll, KeyAfterQuietPollsIsInTheNextPoll) {
  if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is missing";
  if (!x.start()) GTEST_SKIP() << "no Xvfb";
  const std::string display = std::getenv("DISPLAY");
  ASSERT_TRUE(video_start());
  ASSERT_TRUE(window_open("keys", 0, 0, 320, 240));
  auto xdotool = [&](const char *args) {
    std::string command = "DISPLAY=";
    command += display;
    command += " xdotool ";
    command += args;
    command += " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  };
  constexpr uint8_t PC_A = 0x1E;
  auto settle = [&] {
    ASSERT_TRUE(xdotool("mousemove 100 100"));
    window_active = 1;
    for (int i = 0; i < 50; ++i) {  // the window's own events: mapping, pointer
      poll_input(input);
      sleep_ms(10);
    }
    // Once the window's own events are taken, its connection is seen quiet.
    for (int waited = 0; !window_connection_idle() && waited < 2000; waited += 10) {
      poll_input(input);
      sleep_ms(10);
    }
    ASSERT_TRUE(window_connection_idle()) << "the connection in use is not the window's";
  };
  // `draw`: the window is drawn on after the key came and before the poll;
  // the drawing waits for the server's reply and reads the key with it.
  auto press_after_quiet_polls = [&](int quiet, bool draw) {
    SCOPED_TRACE(testing::Message() << quiet << " quiet polls" << (draw ? ", a drawing" : ""));
    for (int i = 0; i < quiet; ++i) {
      poll_input(input);
      ASSERT_EQ(pc_key_state[PC_A] & 0x80, 0);
    }
    ASSERT_TRUE(xdotool("keydown a"));
    for (int waited = 0; window_connection_idle() && waited < 2000; waited += 5) sleep_ms(5);
    if (draw) {
      ASSERT_TRUE(window_surface_fill({0, 0, 8, 8}, uint32_t(quiet)));
      ASSERT_TRUE(window_surface_update());
    }
    poll_input(input);
    EXPECT_EQ(pc_key_state[PC_A] & 0x80, 0x80) << "the key is not in the first poll after it came";
    ASSERT_TRUE(xdotool("keyup a"));
    for (int waited = 0; window_connection_idle() && waited < 2000; waited += 5) sleep_ms(5);
    // The poll that takes the key-up still counts the key as held.
    poll_input(input);
    poll_input(input);
    EXPECT_EQ(pc_key_state[PC_A] & 0x80, 0) << "the key is not let go in the second poll after it was";
  };
  settle();
  for (bool draw : {false, true})
    for (int quiet : {3, 17, 29, 41}) press_after_quiet_polls(quiet, draw);

  // A window made again on a new X connection, whose socket is not the old
  // one's: the file the old number now names is always readable.
  window_close();
  video_stop();
  const int old_socket_taker = open("/dev/null", O_RDONLY);
  ASSERT_TRUE(video_start());
  ASSERT_TRUE(window_open("keys", 0, 0, 320, 240));
  settle();
  press_after_quiet_polls(3, false);
  if (old_socket_taker >= 0) close(old_socket_taker);
}

}  // namespace
