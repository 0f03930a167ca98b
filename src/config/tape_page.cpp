// The TAPE page (the tape browser): the blocks of the loaded tape, as they
// were when the sheet opened, and the block the tape plays from next. The
// choice goes to the running tape player when the page is left, whatever
// becomes of the sheet; the play position itself does not move.
#include "config/settings.h"
#include "config/settings_sheet.h"
#include "platform/dialog_model.h"
#include "platform/settings_resources.h"
#include "storage/tape_image.h"
#include "storage/tape_player.h"

namespace {

void fill(Dialog &d) {
  // The block being played, and a LOAD indicator that reckons it afresh.
  find_tape_block();
  for (const TapeBlock &b : tape_image.blocks) d.add_item(IDC_TAPE_BLOCKS, b.description);
}

void load(Dialog &d) {
  d.set_selection(IDC_TAPE_BLOCKS, int(tape_player.block_index));
  d.set_check(IDC_TAPE_AUTOSTART, config_edit.tape_autostart != 0);
}

void store(Dialog &d) {
  if (d.selection(IDC_TAPE_BLOCKS) >= 0) tape_player.block_index = uint32_t(d.selection(IDC_TAPE_BLOCKS));
  config_edit.tape_autostart = d.checked(IDC_TAPE_AUTOSTART);
}

}  // namespace

intptr_t tape_page_proc(Dialog &d, const DialogEvent &e) {
  static const SettingsPage page = {"TAPE", fill, load, store, nullptr};
  return run_settings_page(page, d, e);
}
