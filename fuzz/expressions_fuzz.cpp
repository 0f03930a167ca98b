// The monitor's expressions as its dialogs take them (a condition or a
// watch, at most the dialog's length): compiled with the test evaluation
// for the CPU the monitor shows, printed back as infix text as the dialogs
// show it, which (when it fits their line) must compile again into the same
// postfix form, and evaluated for the booted
// machine (the General Sound CPU is the monitor's only with the card on,
// and the shipped settings have it off).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debugger/expressions.h"
#include "fuzz_machine.h"
#include "machine/main_cpu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_begin()) return 0;
  char text[EXPR_TEXT_MAX + 1];
  const size_t n = size < EXPR_TEXT_MAX ? size : EXPR_TEXT_MAX;
  std::memcpy(text, data, n);
  text[n] = 0;
  uint32_t slot[COND_BP_WORDS] = {};
  if (!compile_expression(text, slot, COND_BP_WORDS)) return 0;
  // As the dialogs print a condition to show and edit it.
  char printed[EXPR_TEXT_MAX + 1];
  print_expression(printed, sizeof printed, slot);
  uint32_t again[COND_BP_WORDS] = {};
  if (std::strlen(printed) < sizeof printed - 1) {
    if (!compile_postfix(printed, again, COND_BP_WORDS)) std::abort();
    if (std::memcmp(slot, again, sizeof slot) != 0) std::abort();
  }
  evaluate_expression(cpu, slot);
  return 0;
}
