// Test support: binds the port decoders' device table to recorders, so a
// decoder case can state which device calls a port access makes, in order.
// Each call is recorded as a short text ("fdc_write 1f 5a"); reads answer
// with the values set in `answers`. The destructor restores the real devices.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "machine/port_devices.h"
#include "sound/ay_chip.h"
#include "storage/ide.h"

// Replaces the calls in the global device table with lambdas that log a line of text and, for
// reads, hand back a preset value. The log and the answers are static, so one recorder should be
// alive at a time. Construction empties both, so a test builds the recorder first, then sets
// answers, makes the port access and compares the log.
struct PortAnswers {
  uint8_t floating_bus = 0xFF;
  uint8_t gs = 0xFF;
  uint8_t sd = 0xFF;
  uint8_t uart = 0xFF;
  uint8_t fdc = 0xFF;
  uint8_t fdc_lines = 0x00;
  // The index is the device's position in ide, the same number the log prints.
  uint8_t ata_reg[2] = {0xFF, 0xFF};
  uint16_t ata_data[2] = {0xFFFF, 0xFFFF};
  uint8_t ata_intrq[2] = {0xFF, 0xFF};
  bool tape_can_start = false;
  uint32_t tape_level = 0xFFFFFFFFu;
  uint8_t cmos = 0xFF;
  uint8_t nvram = 0xFF;
};
class PortRecorder {
 public:
  // Static because the lambdas capture nothing and so have no recorder object to reach.
  static inline std::vector<std::string> calls;
  static inline PortAnswers answers;

  PortRecorder() {
    calls.clear();
    answers = PortAnswers{};
    PortDevices &d = port_devices;
    // Reads the border when the call happens, so the text shows whether the decoder changed the
    // latch before or after painting.
    d.paint_ray = [] { add("paint border=%x", comp.border_attr); };
    d.floating_bus = [] {
      add("floating_bus");
      return answers.floating_bus;
    };
    d.update_dac_levels = [] { add("dac"); };
    // The chip number is its distance from the start of ay_chips, so the reference must be to an
    // element of that array: a write of 0f to ay_chips[1] at t=100 gives "ay_write 1 t=100 0f".
    d.ay_write = [](SoundChip &chip, uint32_t t, uint8_t v) {
      add("ay_write %d t=%u %02x", int(&chip - ay_chips), t, v);
    };
    d.saa_write_address = [](uint8_t v) { add("saa_address %02x", v); };
    d.saa_write_data = [](uint32_t t, uint8_t v) { add("saa_data t=%u %02x", t, v); };
    d.gs_write_port = [](uint8_t p, uint8_t v) { add("gs_write %02x %02x", p, v); };
    d.gs_hle_command = [](uint32_t p, uint8_t v) { add("gs_hle %04x %02x", p, v); };
    d.gs_read_port = [](uint32_t p) {
      add("gs_read %04x", p);
      return answers.gs;
    };
    d.sd_spi_write = [](SdCard &, uint8_t v) { add("sd_write %02x", v); };
    d.sd_spi_read = [](SdCard &) {
      add("sd_read");
      return answers.sd;
    };
    d.uart_write_reg = [](unsigned r, uint8_t v) { add("uart_write %u %02x", r, v); };
    d.uart_read_reg = [](unsigned r) {
      add("uart_read %u", r);
      return answers.uart;
    };
    d.fdc_port_write = [](uint8_t p, uint8_t v) { add("fdc_write %02x %02x", p, v); };
    d.fdc_port_read = [](uint8_t p) {
      add("fdc_read %02x", p);
      return answers.fdc;
    };
    d.fdc_request_lines = [] {
      add("fdc_lines");
      return answers.fdc_lines;
    };
    d.ata_write_reg = [](AtaDevice &dev, unsigned r, uint8_t v) { add("ata_reg %d %u %02x", int(&dev - ide), r, v); };
    d.ata_write_data = [](AtaDevice &dev, uint16_t w) { add("ata_data %d %04x", int(&dev - ide), w); };
    d.ata_read_reg = [](AtaDevice &dev, unsigned r) {
      add("ata_read_reg %d %u", int(&dev - ide), r);
      return answers.ata_reg[&dev - ide];
    };
    d.ata_read_data = [](AtaDevice &dev) {
      add("ata_read_data %d", int(&dev - ide));
      return answers.ata_data[&dev - ide];
    };
    // Answers without logging, as do tape_can_start and sample_tape_level, so an expected call
    // list must leave these three out.
    d.ata_read_intrq = [](AtaDevice &dev) { return answers.ata_intrq[&dev - ide]; };
    d.ide_reset_channel = [] { add("ide_reset"); };
    d.tape_can_start = [] { return answers.tape_can_start; };
    d.play_tape = [] { add("play_tape"); };
    d.sample_tape_level = [] { return answers.tape_level; };
    d.read_cmos = [] {
      add("cmos_read");
      return answers.cmos;
    };
    d.write_cmos = [](uint8_t v) { add("cmos_write %02x", v); };
    d.write_nvram_port = [](uint8_t v) { add("nvram_write %02x", v); };
    d.nvram_data_out = [] {
      add("nvram_read");
      return answers.nvram;
    };
  }
  // Puts back the defaults, not the table found at construction, so a nested recorder's end would
  // unbind the outer one too.
  ~PortRecorder() { port_devices = default_port_devices(); }
  // A copy's destructor would restore the real devices while the original was still recording.
  PortRecorder(const PortRecorder &) = delete;
  PortRecorder &operator=(const PortRecorder &) = delete;

  // The attribute has the compiler check arguments against the format; text beyond 95 characters
  // is cut off.
  static void add(const char *format, ...) __attribute__((format(printf, 1, 2))) {
    char text[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    calls.emplace_back(text);
  }
};
