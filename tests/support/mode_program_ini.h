// Test support: the shipped INI changed so that a model boots one of the
// mode programs (tests/screen/fixtures/modes): the 64 KB image as the
// model's ROM, or for the Pentagon a ROM set of its pages. The picture is
// Double size with the small border at 32 bits, without the indicators; the
// palette and timings stay the shipped ones.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// `model` is a [MISC] HIMEM name; `image` an absolute path.
inline std::string mode_program_ini(const std::string &model, const std::string &image) {
  std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", std::ios::binary);
  std::string ini(std::istreambuf_iterator<char>(in), {});
  auto set = [&](const std::string &from, const std::string &to) {
    const size_t at = ini.find(from);
    if (at != std::string::npos) ini.replace(at, from.size(), to);
  };
  // The indicators show the host's frame rate in the border: no two runs
  // would draw the same picture.
  set("\nleds=1", "\nleds=0");
  set("HIMEM=PENTAGON", "HIMEM=" + model);
  set("RamSize=128", "RamSize=" + std::string(model == "PENTAGON" ? "128" : model == "ATM450" ? "512" : "1024"));
  if (model == "PENTAGON") {
    set("ROMSET=opense", "ROMSET=modes");
    ini += "\n[ROM.modes]\nsos=" + image + "\ndos=" + image + "\n128=" + image + "\nsys=" + image + "\n";
  } else {
    set("ROMSET=opense", "ROMSET=");
    const std::string key = model == "ATM710" ? "ATM2" : model == "ATM450" ? "ATM1" : model;
    set("\n" + key + "=\n", "\n" + key + "=" + image + "\n");
  }
  return ini;
}
