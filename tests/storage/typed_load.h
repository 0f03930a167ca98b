// Test support: `vantor prog.tap` as a user runs it, with LOAD "" typed into
// OpenSE BASIC through the host's key script.
#pragma once

#include <cstdlib>
#include <string>

#include "../config/test_folder.h"

// L O A D space " " Enter from poll 150 on, each key held 2 polls and
// released 6 (the ROM takes the second quote only after it saw the key up
// for five frames). `poll` ends at the poll after Enter.
inline std::string typed_load_keys(unsigned &poll) {
  std::string script;
  poll = 150;
  for (const char *key : {"L", "O", "A", "D", "Space", "'", "'", "Return"}) {
    if (std::string(key) == "'") {
      script += std::to_string(poll) + " Right Ctrl down\n";
      script += std::to_string(poll + 1) + " P down\n";
      script += std::to_string(poll + 3) + " P up\n";
      script += std::to_string(poll + 3) + " Right Ctrl up\n";
    } else {
      script += std::to_string(poll) + " " + key + " down\n";
      script += std::to_string(poll + 2) + " " + key + " up\n";
    }
    poll += 10;
  }
  return script;
}

// Runs the copy of vantor in `f` with `tape` on its command line and the key
// script `script`; the script ends the run with its close line.
inline RunResult run_with_tape(const TestFolder &f, const std::string &tape, const std::string &script) {
  f.write("keys.txt", script);
  setenv("VANTOR_KEY_SCRIPT", f.file("keys.txt").c_str(), 1);
  RunResult r = run_until_interrupted(f.path(), f.file("vantor"), {tape}, "\x01never", 60000);
  unsetenv("VANTOR_KEY_SCRIPT");
  return r;
}
