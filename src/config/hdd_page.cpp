// The HDD page: the IDE interface scheme and, for master and slave, an
// image file, a host drive (from the drives found at start-up) or nothing,
// with its geometry and read-only flag. apply_config reopens the devices
// after OK.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/file_dialog.h"
#include "config/settings.h"
#include "config/settings_sheet.h"
#include "host/dialogs.h"
#include "platform/dialog_model.h"
#include "platform/settings_resources.h"
#include "storage/hddio.h"

namespace {

// True only while load_controls picks the scheme entry. hdd_page_proc passes its address to
// run_settings_page in the SettingsPage record.
bool filling;

// The position in this list is the scheme's value: fill_schemes stores it as item data and command
// copies that into config_edit.hdd_scheme. Reordering names would therefore change what a saved
// number selects.
const char *const scheme_names[] = {"NONE", "ATM", "TARN", "TARN (A8)", "TARN (DIVIDE)", "SMUC", "PROFI", "DIVIDE"};

// Only this many host drives can lend an image path their geometry.
constexpr int MATCHED_DRIVES = 16;

// Host drives use MENU_HOST_DRIVE plus their index in phys_devices, so answer 10 means
// phys_devices[2]. MENU_HOST_DRIVE has to stay the largest id, because choose_hdd_device takes any
// answer from it upwards as a drive.
enum : int { MENU_IMAGE = 1, MENU_REMOVE = 2, MENU_HOST_DRIVE = 8 };

// Words are stored low byte first: word 1 sits in bytes 2 and 3, and the bytes 3F 00 give 63.
uint32_t identify_word(const DeviceDescriptor &drive, unsigned word) {
  return uint32_t(drive.identify[2 * word]) | uint32_t(drive.identify[2 * word + 1]) << 8;
}

// The scheme list itself is not touched, so the user can still leave HDD_NONE and get the other
// controls back.
void enable_devices(Dialog &d) {
  const bool on = config_edit.hdd_scheme != HDD_NONE;
  for (int n = 0; n < 2; ++n)
    for (int id : {IDC_HDD_CHOOSE[n], IDC_HDD_CHS[n], IDC_HDD_LBA[n], IDC_HDD_RO[n]}) d.enable(id, on);
}

void load_controls(Dialog &d) {
  filling = true;
  // Stays -1, no selection, when no item carries the configured scheme.
  int entry = -1;
  for (int i = 0; i < int(d.control(IDC_HDD_SCHEME).items.size()); ++i)
    if (d.item_data(IDC_HDD_SCHEME, i) == intptr_t(config_edit.hdd_scheme)) entry = i;
  d.set_selection(IDC_HDD_SCHEME, entry);
  enable_devices(d);
  filling = false;
  for (int n = 0; n < 2; ++n) d.set_check(IDC_HDD_RO[n], config_edit.hdd[n].read_only != 0);
  // These calls come after filling is cleared, so the flag does not hold back an EN_CHANGE raised
  // by their texts. In this file the byte counts are written only by geometry_typed, which runs on
  // that event.
  show_hdd_device(0);
  show_hdd_device(1);
}

// Host drives and empty devices keep the geometry they have.
void store_controls(Dialog &d) {
  for (int n = 0; n < 2; ++n) {
    HddDeviceConfig &dev = config_edit.hdd[n];
    // Stored ahead of the test below, since the read-only flag also applies to host drives and
    // empty devices.
    dev.read_only = d.checked(IDC_HDD_RO[n]);
    if (!dev.image[0] || dev.image[0] == '<') continue;
    // Read as unsigned: an LBA count may pass 2^31.
    unsigned lba = dev.lba, c = dev.cylinders, h = dev.heads, s = dev.sectors;
    // sscanf leaves a variable alone when its number is missing, so the values loaded above
    // survive. With "100/16" in the CHS field, cylinders and heads change while sectors keep their
    // old value.
    std::sscanf(d.text(IDC_HDD_LBA[n]).c_str(), "%u", &lba);
    std::sscanf(d.text(IDC_HDD_CHS[n]).c_str(), "%u/%u/%u", &c, &h, &s);
    dev.lba = lba, dev.cylinders = c, dev.heads = h, dev.sectors = s;
  }
}

// A typed geometry shows its size at once.
void geometry_typed(Dialog &d, int id) {
  // Starting from 0 makes an unfinished geometry count as nothing: "1024/16" leaves s at 0 and
  // shows 0 bytes.
  unsigned c = 0, h = 0, s = 0, n = 0;
  std::sscanf(d.text(id).c_str(), "%u/%u/%u", &c, &h, &s);
  std::sscanf(d.text(id).c_str(), "%u", &n);
  // Both readings of the text are made up front, and the control's id decides which one counts.
  // "1024/16/63" in a CHS field gives 1032192 sectors, shown as 528,482,304 bytes.
  for (int dev = 0; dev < 2; ++dev) {
    // The sector product in 32 bits, as the devices take it; the bytes in 64.
    if (id == IDC_HDD_CHS[dev]) format_byte_count(IDC_HDD_CHS_BYTES[dev], uint32_t(c * h * s));
    if (id == IDC_HDD_LBA[dev]) format_byte_count(IDC_HDD_LBA_BYTES[dev], n);
  }
}

std::string host_drive_entry(const DeviceDescriptor &drive) {
  char text[640];
  // 2048 sectors of 512 bytes make one Mb, so 1048576 sectors are listed as 512 Mb.
  if (drive.kind == DEV_HOST_HDD)
    std::snprintf(text, sizeof text, "HDD %u: %s, %u Mb", drive.drive_number, drive.display_name,
                  drive.sector_count / 2048);
  else if (drive.kind == DEV_HOST_CD)
    std::snprintf(text, sizeof text, "CD-ROM %u: %s", drive.drive_number, drive.display_name);
  else std::snprintf(text, sizeof text, "CD-ROM %u.%u: %s", drive.adapter, drive.target, drive.display_name);
  return text;
}

// An image file: its size becomes the LBA count, the CHS fields 0. A file
// that does not open (a new name the create prompt let through) changes
// nothing.
bool choose_image_file(HddDeviceConfig &dev) {
  FileDialogRequest request;
  request.title = "Select image file for HDD emulator";
  request.filters = {{"Hard disk drive image (*.HDD)", "*.HDD"}};
  request.folder = hdd_dialog_folder;
  request.file_must_exist = false;
  request.create_prompt = true;
  // Limits the chosen path to what dev.image can hold, so the copy below does not cut it.
  request.max_name = sizeof dev.image;
  request.catalogue = false;
  if (!run_file_dialog(request)) return false;
  std::FILE *f = std::fopen(request.name.c_str(), "rb");
  if (!f) return false;
  // A failed seek or ftello both end as -1 and are refused after the file has been closed.
  const bool sized = fseeko(f, 0, SEEK_END) == 0;
  const off_t length = sized ? ftello(f) : -1;
  std::fclose(f);
  if (length < 0) return false;
  // The device is first written here, after the last step that can fail, so a false return leaves
  // its old image and geometry whole.
  std::snprintf(dev.image, sizeof dev.image, "%s", request.name.c_str());
  dev.cylinders = dev.heads = dev.sectors = 0;
  // A partial last sector is dropped: 1000000 bytes become 1953 sectors. The division is done in
  // 64 bits and only its result is cut to 32.
  dev.lba = uint32_t(uint64_t(length) / 512);
  return true;
}

void fill_schemes(Dialog &d) {
  // The item data i is what load_controls searches for and command reads back. The bound 8 must
  // follow the length of scheme_names.
  for (int i = 0; i < 8; ++i) d.add_item(IDC_HDD_SCHEME, scheme_names[i], i);
}

void command(Dialog &d, const DialogEvent &e) {
  if (e.id == IDC_HDD_SCHEME && e.code == CBN_SELCHANGE) {
    const int entry = d.selection(IDC_HDD_SCHEME);
    // The scheme goes into config_edit at once, whereas typed geometry and the read-only flags
    // wait for store_controls.
    if (entry >= 0) config_edit.hdd_scheme = uint32_t(d.item_data(IDC_HDD_SCHEME, entry));
    enable_devices(d);
  }
  for (int n = 0; n < 2; ++n) {
    if (e.id == IDC_HDD_CHOOSE[n] && e.code == BN_CLICKED) choose_hdd_device(n);
    if ((e.id == IDC_HDD_CHS[n] || e.id == IDC_HDD_LBA[n]) && e.code == EN_CHANGE) geometry_typed(d, e.id);
  }
}

}  // namespace

std::string byte_count_text(uint64_t sectors) {
  const std::string digits = std::to_string(sectors * 512);
  std::string out = "- ";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come form whole groups of three. 2048 sectors
    // are 1048576 bytes and read "- 1,048,576 bytes"; testing i keeps a six-digit number from
    // starting with a comma.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out + " bytes";
}

void format_byte_count(int control, uint64_t sectors) {
  settings_page_window->set_text(control, byte_count_text(sectors));
}

// Fills the path and geometry fields of device n from config_edit without changing it. Geometry
// read from a host drive goes to the controls only, and store_controls skips such devices, so it
// is not saved from here.
void show_hdd_device(int n) {
  Dialog &d = *settings_page_window;
  const HddDeviceConfig &dev = config_edit.hdd[n];
  uint32_t c = dev.cylinders, h = dev.heads, s = dev.sectors, lba = dev.lba;
  const bool empty = !dev.image[0];
  // The geometry can be typed only for an image file, or for a '<' name that matches none of the
  // first MATCHED_DRIVES drives; the latter shows its stored numbers.
  bool fixed = empty;
  if (dev.image[0] == '<') {
    const int drive = find_physical_device(dev.image);
    if (drive >= 0 && drive < MATCHED_DRIVES) {
      fixed = true;
      const DeviceDescriptor &p = phys_devices[drive];
      // Words 1, 3 and 6 of ATA identify data hold the default cylinders, heads and sectors per
      // track. Words 60 and 61 hold the LBA sector count, low half first: 0 and 16 give 1048576.
      c = identify_word(p, 1), h = identify_word(p, 3), s = identify_word(p, 6);
      lba = identify_word(p, 60) | identify_word(p, 61) << 16;
      // A drive without LBA addressing reports 0 there, so its size comes from the CHS product.
      if (!lba) lba = c * h * s;
    }
  }
  d.set_read_only(IDC_HDD_CHS[n], fixed);
  d.set_read_only(IDC_HDD_LBA[n], fixed);
  d.set_text(IDC_HDD_PATH[n], dev.image);
  d.set_text(IDC_HDD_LBA[n], empty ? "" : std::to_string(lba));
  // Three ten-digit numbers, two slashes and the NUL need 33 characters, so 40 hold any geometry.
  char chs[40] = "";
  if (!empty) std::snprintf(chs, sizeof chs, "%u/%u/%u", c, h, s);
  d.set_text(IDC_HDD_CHS[n], chs);
}

void choose_hdd_device(int n) {
  Dialog &d = *settings_page_window;
  std::vector<MenuEntry> menu = {{"Select image file...", MENU_IMAGE}, {"Remove device", MENU_REMOVE}};
  bool separated = false;
  for (int i = 0; i < phys_device_count && i < MAX_PHYS_DEVICES; ++i) {
    const DeviceDescriptor &drive = phys_devices[i];
    if (drive.kind != DEV_HOST_HDD && drive.kind != DEV_HOST_CD && drive.kind != DEV_ASPI_CD) continue;
    // The separator is added just before the first usable drive, so a list without drives does not
    // end in one.
    if (!separated) menu.push_back({"", 0});
    separated = true;
    menu.push_back({host_drive_entry(drive), MENU_HOST_DRIVE + i});
  }
  const int chosen = track_popup_menu(d, IDC_HDD_CHOOSE[n], menu);
  HddDeviceConfig &dev = config_edit.hdd[n];
  if (chosen == MENU_REMOVE) {
    // Clearing the first character is what marks a device as empty. Its old geometry stays in
    // config_edit, but show_hdd_device displays blanks.
    dev.image[0] = 0;
  } else if (chosen >= MENU_HOST_DRIVE) {
    // Nothing is dismounted here: a drive with a mounted volume is refused
    // when the device is opened.
    if (message_box("The emulated machine gets the whole drive; a drive with mounted volumes is not opened.\n",
                    "Warning", Buttons::YesNo, BoxIcon::Warning, ANSWER_NO) != ANSWER_YES)
      return;
    // The display name serves as the image path; show_hdd_device later finds the drive again by
    // that name.
    std::snprintf(dev.image, sizeof dev.image, "%s", phys_devices[chosen - MENU_HOST_DRIVE].display_name);
  } else if (chosen == MENU_IMAGE) {
    if (!choose_image_file(dev)) return;
  } else {
    // A menu closed without a choice changes nothing and needs no redraw.
    return;
  }
  show_hdd_device(n);
}

intptr_t hdd_page_proc(Dialog &d, const DialogEvent &e) {
  static const SettingsPage page = {"HDD", fill_schemes, load_controls, store_controls, command, &filling};
  return run_settings_page(page, d, e);
}
