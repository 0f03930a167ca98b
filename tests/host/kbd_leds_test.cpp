// The keyboard lights: taken from a fake LED class folder (trigger set to
// "none", brightness driven by the indicator flags, both restored at close),
// and the feature switched off when no light is writable.
#include <gtest/gtest.h>

#include "../config/test_folder.h"
#include "config/settings.h"
#include "host/host_services.h"
#include "host/kbd_leds.h"
#include "platform/led_sysfs.h"

namespace {

// Points led_class_folder at a temporary folder holding four lights. The destructor sets the real
// path again, so the object must live as long as the device under test is used.
struct LedFolder {
  TestFolder folder;
  LedFolder() {
    for (const char *name : {"input3::capslock", "input3::numlock", "input3::scrolllock", "phy0-led"}) {
      folder.write(std::string(name) + "/brightness", "0\n");
      // The brackets mark the active trigger, as in the kernel's own file. Closing must therefore
      // write back the bare name "kbd-capslock", not the whole line.
      folder.write(std::string(name) + "/trigger", "none [kbd-capslock] kbd-numlock\n");
    }
    led_class_folder = folder.path();
  }
  ~LedFolder() { led_class_folder = "/sys/class/leds"; }
  std::string read(const char *name, const char *file) const {
    std::string t = folder.read(std::string(name) + "/" + file);
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }
};

TEST(KbdLeds, IndicatorFlagsLightScrollNumAndCapsAndCloseRestoresTriggers) {
  LedFolder leds;
  config.kbd_ay = 1;
  open_kbd_led_device();
  ASSERT_TRUE(kbd_led_device_open());
  EXPECT_EQ(1, config.kbd_ay);
  EXPECT_EQ("none", leds.read("input3::capslock", "trigger")) << "the kernel must leave the light alone";
  struct Row {
    uint16_t flags;
    const char *scroll, *num, *caps;
  } rows[] = {{0, "0", "0", "0"}, {1, "1", "0", "0"}, {2, "0", "1", "0"}, {4, "0", "0", "1"}, {7, "1", "1", "1"}};
  // Bit 0 is scroll, bit 1 num and bit 2 caps. Going from flags 1 to 2 also shows that a light
  // goes out again: scroll must fall from "1" to "0".
  for (const Row &r : rows) {
    send_kbd_indicators(r.flags);
    EXPECT_EQ(r.scroll, leds.read("input3::scrolllock", "brightness")) << r.flags;
    EXPECT_EQ(r.num, leds.read("input3::numlock", "brightness")) << r.flags;
    EXPECT_EQ(r.caps, leds.read("input3::capslock", "brightness")) << r.flags;
  }
  close_kbd_led_device();
  EXPECT_FALSE(kbd_led_device_open());
  EXPECT_EQ("kbd-capslock", leds.read("input3::capslock", "trigger"));
  // The last row sent 7, which left this light at "1", so "0" here comes from the close.
  EXPECT_EQ("0", leds.read("input3::capslock", "brightness"));
  EXPECT_EQ("0", leds.read("phy0-led", "brightness")) << "other lights are not touched";
  send_kbd_indicators(7);  // after close: nothing
  EXPECT_EQ("0", leds.read("input3::numlock", "brightness"));
}

TEST(KbdLeds, NoWritableLightSwitchesTheFeatureOff) {
  TestFolder empty;
  led_class_folder = empty.path();
  // Set to 1 first so that the 0 expected after the failed open is a visible change.
  config.kbd_ay = 1;
  open_kbd_led_device();
  EXPECT_FALSE(kbd_led_device_open());
  EXPECT_EQ(0, config.kbd_ay);
  close_kbd_led_device();  // harmless without a device
  led_class_folder = "/sys/class/leds";
}

}  // namespace
