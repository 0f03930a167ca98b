// The ULA page: presets load into the sheet's copy only, typing or clicking
// a timing makes it custom, the model-bound boxes, and the stored values
// reach the machine on OK.
#include "host/temp_state.h"
#include "machine/main_cpu.h"
#include "machine/models.h"
#include "settings_fixture.h"

namespace {

// The tests queue a step first and then call open_sheet(), which hands the frame dialog to that
// step. Checks inside the step therefore see the sheet while it is open, and checks after
// open_sheet() see what closing it left behind.
class UlaPage : public SettingsSheetTest {
 protected:
  static Dialog &ula(Dialog &frame) { return to_tab(frame, "ULA"); }
};

TEST_F(UlaPage, TypingOrClickingATimingSelectsCustom) {
  boot();
  ASSERT_GE(ula_preset_count, 3u);  // PENTAGON, 128K, 48K
  // The list holds the presets first and "<custom>" last, so the row number of custom equals the
  // preset count. The stored setting does not use that number: it is 255 for custom, however many
  // presets there are.
  const int custom = int(ula_preset_count);
  struct Act {
    const char *what;
    std::function<void(Dialog &)> act;
    // True when the act must turn the chosen preset into custom. Only "no paper" leaves the preset
    // alone.
    bool custom;
  } acts[] = {
      {"frame", [](Dialog &u) { u.user_type(IDC_ULA_FRAME, "70000"); }, true},
      {"line", [](Dialog &u) { u.user_type(IDC_ULA_LINE, "228"); }, true},
      {"paper", [](Dialog &u) { u.user_type(IDC_ULA_PAPER, "14000"); }, true},
      {"int", [](Dialog &u) { u.user_type(IDC_ULA_INT_FQ, "60"); }, true},
      {"intlen", [](Dialog &u) { u.user_type(IDC_ULA_INT_LEN, "36"); }, true},
      {"even m1", [](Dialog &u) { u.user_click(IDC_ULA_EVEN_M1); }, true},
      {"4t border", [](Dialog &u) { u.user_click(IDC_ULA_4T_BORDER); }, true},
      {"float bus", [](Dialog &u) { u.user_click(IDC_ULA_FLOAT_BUS); }, true},
      {"float dos", [](Dialog &u) { u.user_click(IDC_ULA_FLOAT_DOS); }, true},
      {"port ff", [](Dialog &u) { u.user_click(IDC_ULA_PORT_FF); }, true},
      {"no paper", [](Dialog &u) { u.user_click(IDC_ULA_NO_PAPER); }, false},
  };
  dialog_steps.steps.push_back([&](Dialog &frame) {
    Dialog &u = ula(frame);
    EXPECT_EQ(u.selection(IDC_ULA_PRESET), custom) << "preset=none";
    EXPECT_EQ(u.control(IDC_ULA_PRESET).items.back(), "<custom>");
    for (const Act &a : acts) {
      SCOPED_TRACE(a.what);
      // Every pass starts again from 128K, row 1. Without this the custom state left by one act
      // would carry into the next, and "no paper", which expects row 1 to stay, would fail.
      choose(u, IDC_ULA_PRESET, "128K");
      EXPECT_EQ(config_edit.ula_preset, 1u);
      EXPECT_EQ(u.text(IDC_ULA_FRAME), "70908");  // the preset's values are shown
      EXPECT_TRUE(u.checked(IDC_ULA_FLOAT_BUS));
      a.act(u);
      EXPECT_EQ(u.selection(IDC_ULA_PRESET), a.custom ? custom : 1);
      EXPECT_EQ(config_edit.ula_preset, a.custom ? 255u : 1u);
    }
    frame.user_close();
  });
  open_sheet();
}

TEST_F(UlaPage, APresetThenCancelLeavesTheMachinesTiming) {
  boot();
  dialog_steps.steps.push_back([](Dialog &frame) {
    choose(ula(frame), IDC_ULA_PRESET, "48K");
    // Choosing 48K changes the frame length in config_edit at once, from 71680 to 69888, while
    // config and ula_frame_setting must keep the old value until OK.
    EXPECT_EQ(config_edit.frame, 69888u);
    EXPECT_EQ(config.frame, 71680u);
    EXPECT_EQ(ula_frame_setting, 71680u);
    frame.user_close();
  });
  open_sheet();
  EXPECT_EQ(config.frame, 71680u);
  EXPECT_EQ(cpu.frame_t, 71680u);
  EXPECT_EQ(config.ula_preset, 255u);

  // With OK the preset is the machine's.
  dialog_steps.steps.push_back([](Dialog &frame) {
    // The same choice as in the cancelled run, so the way the sheet is left is the only difference
    // between the two results.
    choose(ula(frame), IDC_ULA_PRESET, "48K");
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(cpu.frame_t, 69888u);
  EXPECT_EQ(config.paper, 14336u);
  EXPECT_EQ(config.float_bus, 1u);
}

TEST_F(UlaPage, TypedNumbersAndBoxesReachTheMachine) {
  boot();
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &u = ula(frame);
    u.user_type(IDC_ULA_FRAME, "70000");
    u.user_type(IDC_ULA_PAPER, "15000abc");  // read as atoi reads it
    u.user_type(IDC_ULA_INT_FQ, "0");        // no frame rate: 50
    u.user_click(IDC_ULA_EVEN_M1);
    u.user_click(IDC_ULA_NO_PAPER);
    frame.user_click(IDOK);
  });
  // The capture has to begin before the sheet opens, because the message about int=0 is printed
  // somewhere inside open_sheet(). It ends before the checks.
  testing::internal::CaptureStdout();
  open_sheet();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(cpu.frame_t, 70000u);
  EXPECT_EQ(config.paper, 15000u);
  EXPECT_EQ(config.int_fq, 50u);
  EXPECT_NE(printed.find("int=0 is no frame rate"), std::string::npos) << printed;
  EXPECT_EQ(config.even_m1, 1u);
  // The setting is 1, but its applied form in temp is 192, so this shows that the value was
  // carried over to the running state and not just stored.
  EXPECT_EQ(temp.even_m1, 192u);
  EXPECT_EQ(config.border_only, 1u);
}

TEST_F(UlaPage, ModelBoundBoxesFollowTheModel) {
  boot();
  // All three settings start at 1, so a box that shows unchecked below does so because of the
  // model and not because its setting is off.
  config.use_palette = config.atm_mem_swap = config.profi_monochrome = 1;
  struct Case {
    const char *model;
    bool palette, swap, mono;
  } cases[] = {
      {"PENTAGON", false, false, false},
      {"PROFI", true, false, true},
      {"ATM-TURBO v4.50", true, true, false},
      {"ATM-TURBO 3", true, true, false},
  };
  dialog_steps.steps.push_back([&](Dialog &frame) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.model);
      // The model is picked on the MEMORY page, and going back to ULA brings up that page's boxes
      // for the new model. Both tab changes happen on every pass.
      choose(to_tab(frame, "MEMORY"), IDC_MEM_MODEL, c.model);
      Dialog &u = ula(frame);
      EXPECT_EQ(u.control(IDC_ULA_USE_PALETTE).enabled, c.palette);
      EXPECT_EQ(u.control(IDC_ULA_ATM_SWAP).enabled, c.swap);
      EXPECT_EQ(u.control(IDC_ULA_PROFI_MONO).enabled, c.mono);
      // The expected values are those of the enabled checks above: a box the model does not
      // support shows unchecked although its setting is 1.
      EXPECT_EQ(u.checked(IDC_ULA_USE_PALETTE), c.palette);
      EXPECT_EQ(u.checked(IDC_ULA_ATM_SWAP), c.swap);
      EXPECT_EQ(u.checked(IDC_ULA_PROFI_MONO), c.mono);
    }
    // Back on PENTAGON the unchecked, disabled boxes do not clear their
    // settings.
    choose(to_tab(frame, "MEMORY"), IDC_MEM_MODEL, "PENTAGON");
    // OK is pressed with the ULA page in front and its three boxes disabled and unchecked. Copying
    // the boxes blindly into the settings would turn all three from 1 to 0.
    ula(frame);
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(config.use_palette, 1u);
  EXPECT_EQ(config.atm_mem_swap, 1u);
  EXPECT_EQ(config.profi_monochrome, 1u);
}

}  // namespace
