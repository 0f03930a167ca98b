// The Beta128 page: the floppy interface and its options, and the four
// drives. The options go into the sheet's copy; Load, Remove and Save act
// on the running drives at once and no Cancel takes them back.
#include <string>

#include "config/file_dialog.h"
#include "config/settings.h"
#include "config/settings_sheet.h"
#include "platform/dialog_model.h"
#include "platform/settings_resources.h"
#include "storage/disk_writers.h"
#include "storage/wd1793.h"

namespace {

constexpr int DRIVES = 4;

const ConfigCheck option_boxes[] = {
    {IDC_B128_ENABLE, &ConfigRecord::beta128},
    {IDC_B128_FAST, &ConfigRecord::fdc_fast},
    {IDC_B128_TRAPS, &ConfigRecord::trdos_traps},
};

void refresh(Dialog &d) {
  load_checks(d, option_boxes);
  for (int i = 0; i < DRIVES; ++i) {
    const FloppyDrive &drive = fdc.drives[i];
    d.set_text(IDC_B128_FILE[i], drive.file_name);
    d.set_check(IDC_B128_WP[i], config_edit.write_protect[i] != 0);
  }
  const bool on = d.checked(IDC_B128_ENABLE);
  for (int id : {IDC_B128_TRAPS, IDC_B128_FAST}) d.enable(id, on);
  for (int i = 0; i < DRIVES; ++i) {
    const FloppyDrive &drive = fdc.drives[i];
    d.enable(IDC_B128_LOAD[i], on);
    d.enable(IDC_B128_REMOVE[i], on);
    d.enable(IDC_B128_SAVE[i], on && drive.track_memory);
    d.show(IDC_B128_UNSAVED[i], drive.modified != 0);
  }
}

void fill(Dialog &d) { d.set_check(IDC_B128_TRAPS, config_edit.trdos_traps != 0); }

void store(Dialog &d) {
  store_checks(d, option_boxes);
  for (int i = 0; i < DRIVES; ++i) config_edit.write_protect[i] = d.checked(IDC_B128_WP[i]);
}

// The load dialog puts the image into the drive of the filter the user
// leaves chosen, which need not be drive `d`: every drive whose disk
// changed takes its write protection (set for a file that cannot be
// written) from the live settings.
void load_disk(int d) {
  if (!confirm_save_disk(d)) return;
  struct Disk {
    const uint8_t *tracks;
    std::string file;
  } before[DRIVES];
  for (int i = 0; i < DRIVES; ++i) before[i] = {fdc.drives[i].track_memory, fdc.drives[i].file_name};
  load_file_dialog(unsigned(d + 1));
  for (int i = 0; i < DRIVES; ++i) {
    const FloppyDrive &drive = fdc.drives[i];
    if (i == d || drive.track_memory != before[i].tracks || before[i].file != drive.file_name)
      config_edit.write_protect[i] = config.write_protect[i];
  }
}

void remove_disk(int d) {
  if (!confirm_save_disk(d)) return;
  eject_disk(fdc.drives[d]);
  config_edit.write_protect[d] = config.write_protect[d];
}

void command(Dialog &d, const DialogEvent &e) {
  if (e.code != BN_CLICKED) return;
  for (const ConfigCheck &c : option_boxes)
    if (e.id == c.id) {
      config_edit.*c.field = d.checked(c.id);
      if (e.id == IDC_B128_ENABLE) refresh(d);
      return;
    }
  for (int i = 0; i < DRIVES; ++i) {
    if (e.id == IDC_B128_WP[i]) {
      // Stored at once, so that a drive action's refresh keeps the click.
      config_edit.write_protect[i] = d.checked(e.id);
      return;
    }
    if (e.id == IDC_B128_LOAD[i]) load_disk(i);
    else if (e.id == IDC_B128_REMOVE[i]) remove_disk(i);
    else if (e.id == IDC_B128_SAVE[i]) save_image_as(i);
    else continue;
    refresh(d);
    return;
  }
}

}  // namespace

intptr_t beta128_page_proc(Dialog &d, const DialogEvent &e) {
  static const SettingsPage page = {"Beta128", fill, refresh, store, command};
  return run_settings_page(page, d, e);
}
