// [LEDS] KBD_AY through the indicator pass onto a fake LED class folder: a
// rising volume lights Num Lock (A), Caps Lock (B) or Scroll Lock (C), a
// steady one goes dark on the next pass, and flags equal to the last ones
// sent are not sent again.
#include <gtest/gtest.h>

#include "../config/test_folder.h"
#include "host/host_services.h"
#include "indicator_fixture.h"
#include "platform/led_sysfs.h"

using namespace indicator_test;

namespace {

struct FakeLights {
  TestFolder folder;
  FakeLights() {
    for (const char* name : {"input9::capslock", "input9::numlock", "input9::scrolllock"}) {
      folder.write(std::string(name) + "/brightness", "0\n");
      folder.write(std::string(name) + "/trigger", "none [kbd-capslock]\n");
    }
    led_class_folder = folder.path();
  }
  ~FakeLights() {
    close_kbd_led_device();
    led_class_folder = "/sys/class/leds";
  }
  std::string lit() const {
    std::string s;
    for (const char* name : {"num", "caps", "scroll"}) {
      std::string b = folder.read(std::string("input9::") + name + "lock/brightness");
      if (!b.empty() && b[0] == '1') s += s.empty() ? name : std::string(" ") + name;
    }
    return s.empty() ? "none" : s;
  }
};

void set_volume(unsigned channel, uint8_t value) {
  ay_select_register(ay_chips[0], uint8_t(8 + channel));
  ay_write(ay_chips[0], 0, value);
}

TEST(KbdAyLeds, RisingVolumesLightTheirLockLightsUntilTheyStopRising) {
  reset_indicators();
  FakeLights lights;
  config.kbd_ay = 1;
  open_kbd_led_device();
  ASSERT_TRUE(kbd_led_device_open());
  struct Step {
    uint8_t a, b, c;
    const char* lit;
  } steps[] = {
      {0, 0, 0, "none"},         // the first pass always sends
      {5, 0, 0, "num"},          // A rises
      {5, 3, 0, "caps"},         // A steady: dark again; B rises
      {9, 3, 1, "num scroll"},   // A and C rise
      {2, 7, 4, "caps scroll"},  // A falls
      {2, 7, 4, "none"},
  };
  for (const Step& s : steps) {
    set_volume(0, s.a);
    set_volume(1, s.b);
    set_volume(2, s.c);
    draw_indicators();
    EXPECT_EQ(s.lit, lights.lit()) << int(s.a) << " " << int(s.b) << " " << int(s.c);
  }
  // Flags equal to the last sent: no request, so a light changed behind the
  // indicator's back stays as it is.
  lights.folder.write("input9::numlock/brightness", "1\n");
  draw_indicators();
  EXPECT_EQ("num", lights.lit());
  set_volume(1, 8);
  draw_indicators();
  EXPECT_EQ("caps", lights.lit()) << "new flags are sent whole";
  config.kbd_ay = 0;
  draw_indicators();  // B steady: with KBD_AY on this would send "none"
  EXPECT_EQ("caps", lights.lit()) << "KBD_AY off: the lights keep the last flags";
}

}  // namespace
