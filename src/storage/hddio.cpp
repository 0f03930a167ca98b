// Host drives, disk images and SCSI pass-through for the IDE devices.
#include "storage/hddio.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "host/console.h"
#include "platform/disk_file.h"
#include "platform/host_drives.h"
#include "platform/scsi_pass_through.h"
#include "storage/ide.h"

// Turns the host's drives and the user's image settings into the open files behind the emulated
// IDE devices. The start-up scan walks one drive list twice, hard disks then CD drives, and gives
// each usable drive a table entry with an identify block and a display name made from it. Opening
// a device looks its setting up in that table first and otherwise takes it as an image path, so
// the scan must have run before a host drive can be found by name. Hard disks go into the device's
// disk handles, CDs into its SCSI request, and a failed open clears the setting.
DeviceDescriptor phys_devices[MAX_PHYS_DEVICES];
int phys_device_count;

namespace {

// The start-up list numbers at most eight drives of each kind.
constexpr int MAX_DRIVES_OF_A_KIND = 8;
// The highest value a 28-bit sector address can hold; at 512 bytes a sector this is just under 128
// GB.
constexpr uint32_t LBA28_LIMIT = 0x0FFFFFFF;

// Stores the low 16 bits, low byte first, and drops the rest, so a 32-bit value needs two calls.
void put_word(uint8_t *block, unsigned word, uint32_t value) {
  block[2 * word] = uint8_t(value);
  block[2 * word + 1] = uint8_t(value >> 8);
}

// An ATA string: space-padded, the two characters of each word swapped.
void put_string(uint8_t *block, unsigned first_word, unsigned words, const char *text) {
  const size_t n = std::strlen(text);
  // The index i ^ 1 swaps each pair: "AB" at word 10 puts 'A' in byte 21 and 'B' in byte 20. Text
  // longer than the field is cut.
  for (unsigned i = 0; i < 2 * words; ++i) block[2 * first_word + (i ^ 1)] = i < n ? uint8_t(text[i]) : ' ';
}

// An identify string back in reading order, trimmed at both ends.
std::string identify_string(const uint8_t *block, unsigned first_word, unsigned words) {
  std::string s;
  for (unsigned i = 0; i < 2 * words; ++i) s += char(block[2 * first_word + (i ^ 1)]);
  // Zero bytes are trimmed as well as spaces, so a field left all zero comes back as an empty
  // string.
  size_t a = 0, b = s.size();
  while (a < b && (std::isspace(static_cast<unsigned char>(s[a])) || s[a] == 0)) ++a;
  while (b > a && (std::isspace(static_cast<unsigned char>(s[b - 1])) || s[b - 1] == 0)) --b;
  return s.substr(a, b - a);
}

// Returns 32 bits so that a caller can shift the upper half of a two-word value into place.
uint32_t identify_word(const uint8_t *block, unsigned word) { return block[2 * word] | block[2 * word + 1] << 8; }

// The identify block of a CD drive, as its INQUIRY data would give it.
void fill_atapi_identify(uint8_t out[512], const char *model, const char *serial, const char *firmware) {
  std::memset(out, 0, 512);
  put_word(out, 0, 0x85C0);
  put_string(out, 10, 10, serial);
  put_string(out, 23, 4, firmware);
  put_string(out, 27, 20, model);
  put_word(out, 49, 0x0B00);
  put_word(out, 51, 0x0400);
  put_word(out, 52, 0x0200);
}

// Cuts text that does not fit and still ends it with a zero. Going through "%s" keeps a '%' in a
// path from being read as a format.
void copy_text(char *out, size_t size, const std::string &text) { std::snprintf(out, size, "%s", text.c_str()); }

void print_label(const char *format, int number) {
  set_console_color(CON_LABEL);
  std::printf(format, number);
}

void print_in(uint8_t color, const char *text) {
  set_console_color(color);
  std::fputs(text, stdout);
}

void print_drive_identity(uint8_t color, const DeviceDescriptor &d, const char *tail) {
  set_console_color(color);
  std::printf("%-40s %-20s %s", identify_string(d.identify, 27, 20).c_str(),
              identify_string(d.identify, 10, 10).c_str(), tail);
}

// A drive whose size or identity the kernel did not give: reported and left
// out of the table. True when it was.
bool drive_unusable(const HostDrive &drive, bool identified) {
  // The error goes first: a drive that could not be accessed is reported with its cause, not as
  // unidentified.
  if (drive.error) {
    print_in(CON_ERROR, "access failed\n");
    print_win32_error(drive.error);
    return true;
  }
  if (!identified) {
    print_in(CON_ERROR, "identification failed\n");
    return true;
  }
  return false;
}

// Fills `table` from its start and returns the entries used. `n` counts stored drives and `number`
// counts drives seen, so the two part as soon as one is rejected.
int scan_hard_disks(const std::vector<HostDrive> &drives, DeviceDescriptor *table, int room) {
  int n = 0, number = 0;
  for (const HostDrive &drive : drives) {
    if (drive.cd) continue;
    if (n >= room || number >= MAX_DRIVES_OF_A_KIND) break;
    // The number is taken before the checks, so a rejected drive still uses it up: if hd0 fails,
    // hd1 lands in table[0] with drive_number 1.
    const int hd = number++;
    print_label("hd%d: ", hd);
    // The block size is judged only when there is no access error; otherwise drive_unusable below
    // reports that error.
    if (!drive.error && drive.block_size != 512) {
      set_console_color(CON_ERROR);
      std::printf("unsupported sector size (%d bytes)\n", int(drive.block_size));
      continue;
    }
    if (drive_unusable(drive, !drive.model.empty())) continue;

    DeviceDescriptor &d = table[n];
    d = DeviceDescriptor{};
    d.kind = DEV_HOST_HDD;
    d.drive_number = uint32_t(hd);
    // Larger disks are held at the 32-bit maximum instead of wrapping to a small count.
    d.sector_count = drive.sectors > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(drive.sectors);
    copy_text(d.path, sizeof d.path, host_drive_node(drive.name));
    // The usual translated geometry; the drive's own identify data replace
    // all of it when the drive is opened for emulation.
    const uint32_t lba = drive.sectors > LBA28_LIMIT ? LBA28_LIMIT : uint32_t(drive.sectors);
    // With 16 heads and 63 sectors a cylinder has 1,008 sectors, so a disk of 1,000,000 sectors
    // gets 992 cylinders. The cap of 16383 takes hold on bigger disks, whose full size shows only
    // in the LBA count.
    const uint32_t cylinders = lba / (16 * 63) > 16383 ? 16383 : lba / (16 * 63);
    fill_ata_identify(d.identify, drive.model.c_str(), drive.serial.c_str(), drive.revision.c_str(), cylinders, 16, 63,
                      lba);
    print_drive_identity(CON_VALUE, d, "");
    const uint64_t count = drive.sectors;
    set_console_color(CON_LABEL);
    // Two sectors make 1 K, 2,048 make 1 M and 2,097,152 make 1 G. The limits keep the K and M
    // figures to five digits: 1,000,000 sectors print as 488 Mb.
    if (count < 200000) std::printf("%8d %cb\n", int(count / 2), 'K');
    else if (count < 204800000) std::printf("%8d %cb\n", int(count / 2048), 'M');
    else std::printf("%8d %cb\n", int(count / 2097152), 'G');
    if (count > LBA28_LIMIT) {
      set_console_color(CON_WARNING);
      std::printf("     drive %d warning! LBA48 is not supported. only first 128GB visible\n", hd);
    }
    // Reads the model and serial back out of d.identify, so it has to follow the fill.
    make_device_name(d.display_name, sizeof d.display_name, d);
    ++n;
  }
  return n;
}

int scan_cdroms(const std::vector<HostDrive> &drives, DeviceDescriptor *table, int room) {
  int n = 0, number = 0;
  for (const HostDrive &drive : drives) {
    if (!drive.cd) continue;
    if (n >= room || number >= MAX_DRIVES_OF_A_KIND) break;
    const int cd = number++;
    print_label("cd%d: ", cd);
    if (drive_unusable(drive, !drive.model.empty() || !drive.vendor.empty())) continue;

    DeviceDescriptor &d = table[n];
    d = DeviceDescriptor{};
    d.kind = DEV_HOST_CD;
    d.drive_number = uint32_t(cd);
    copy_text(d.path, sizeof d.path, host_drive_node(drive.name));
    // The space goes in only when both parts are present, so a drive with just one of them gets no
    // stray blank in its name.
    const std::string model =
        drive.vendor.empty() || drive.model.empty() ? drive.vendor + drive.model : drive.vendor + " " + drive.model;
    fill_atapi_identify(d.identify, model.c_str(), drive.serial.c_str(), drive.revision.c_str());
    print_drive_identity(CON_VALUE, d, " ");
    set_console_color(CON_LABEL);
    std::printf("rev.%-4s\n", identify_string(d.identify, 23, 4).c_str());
    make_device_name(d.display_name, sizeof d.display_name, d);
    ++n;
  }
  set_console_color(CON_NORMAL);
  return n;
}

void close_disk(DiskHandles &h) {
  disk_file_close(h.fd);
  h.descriptor = DeviceDescriptor{};
}

void close_request(ScsiRequest &r) {
  disk_file_close(r.fd);
  r.descriptor = DeviceDescriptor{};
  // Left-over sense bytes would make atapi_packet answer the next REQUEST SENSE with the previous
  // drive's error.
  r.data_length = r.sense_length = 0;
}

// Opens a hard-disk image or drive node. A host block device (one named by
// its display name, or an image path that is a drive node) is refused while
// it or a partition of it is in use, and is then claimed exclusively.
int open_physical_drive(DiskHandles &h, const DeviceDescriptor &descriptor, bool read_only) {
  // Blanks h.descriptor before `descriptor` is copied, so the caller must not pass h.descriptor
  // itself.
  close_disk(h);
  h.descriptor = descriptor;
  // Empty for an ordinary image file, which then skips the in-use check and is opened without the
  // exclusive flag.
  const std::string drive = host_drive_of_path(descriptor.path);
  if (!drive.empty()) {
    std::string why;
    if (host_drive_in_use(drive, why)) {
      std::printf("drive in use: `%s', %s\n", descriptor.path, why.c_str());
      h.descriptor = DeviceDescriptor{};
      return EBUSY;
    }
  }
  int error = 0;
  const unsigned flags = (read_only ? unsigned(DISK_READ_ONLY) : 0u) | (drive.empty() ? 0u : unsigned(DISK_EXCLUSIVE));
  h.fd = disk_file_open(descriptor.path, flags, &error);
  if (h.fd < 0) {
    std::printf("can't open: `%s', %u\n", descriptor.path, unsigned(error));
    h.descriptor = DeviceDescriptor{};
    return error;
  }
  if (descriptor.kind == DEV_HOST_HDD) {
    uint8_t identify[512];
    // Read into a local block first, so a drive that does not answer keeps the identify data made
    // at the scan. The phys_devices entry is not touched, and its display name goes on matching
    // the settings.
    if (ata_identify_pass_through(h.fd, identify)) std::memcpy(h.descriptor.identify, identify, 512);
  }
  return 0;
}

// Opens a CD image (read only: an ISO may well be write-protected) or a host
// CD drive (without a disc in it, and read only where writing is refused).
int open_device_file(ScsiRequest &r, const DeviceDescriptor &descriptor) {
  close_request(r);
  r.descriptor = descriptor;
  int error = 0;
  if (descriptor.kind == DEV_CD_IMAGE) {
    r.fd = disk_file_open(descriptor.path, DISK_READ_ONLY, &error);
  } else {
    r.fd = disk_file_open(descriptor.path, DISK_NO_MEDIUM, &error);
    // Only a refusal of write access earns a second, read-only try; other errors go back to the
    // caller as they are.
    if (r.fd < 0 && (error == EACCES || error == EROFS || error == EPERM))
      r.fd = disk_file_open(descriptor.path, DISK_NO_MEDIUM | DISK_READ_ONLY, &error);
  }
  if (r.fd < 0) {
    r.descriptor = DeviceDescriptor{};
    return error;
  }
  return 0;
}

// Closes both sides, since a device may have been a CD before and be reopened as a hard disk.
void close_device(AtaDevice &dev) {
  close_request(dev.scsi);
  close_disk(dev.disk);
}

// Brings names to a common form for comparison: "<Foo Bar, 12>" becomes "<foobar,12>".
std::string without_spaces(const char *text) {
  std::string s;
  for (; *text; ++text)
    if (*text != ' ') s += char(std::tolower(static_cast<unsigned char>(*text)));
  return s;
}

}  // namespace

void fill_ata_identify(uint8_t out[512], const char *model, const char *serial, const char *firmware,
                       uint32_t cylinders, uint32_t heads, uint32_t sectors, uint32_t lba_count) {
  std::memset(out, 0, 512);
  put_word(out, 0, 0x045A);
  put_word(out, 1, cylinders);
  put_word(out, 3, heads);
  put_word(out, 6, sectors);
  put_string(out, 10, 10, serial);
  put_word(out, 20, 3);
  put_word(out, 21, 512);
  put_word(out, 22, 4);
  put_string(out, 23, 4, firmware);
  put_string(out, 27, 20, model);
  put_word(out, 49, 0x0200);  // LBA supported
  // The count is split low word first: 0x0FFFFFFF gives 0xFFFF in word 60 and 0x0FFF in word 61.
  put_word(out, 60, lba_count & 0xFFFF);
  put_word(out, 61, lba_count >> 16);
  put_word(out, 80, 0x003E);
  put_word(out, 81, 0x0013);
  put_word(out, 82, 0x0060);
  uint8_t sum = 0;
  // Must come after every other field is written. Since 0xA5 + 0x5B is 0x100, the last byte brings
  // the sum of all 512 bytes to 0 modulo 256: a sum of 0x30 gives 0x2B.
  for (unsigned i = 0; i < 510; ++i) sum = uint8_t(sum + out[i]);
  out[510] = 0xA5;
  out[511] = uint8_t(0x5B - sum);
}

void make_device_name(char *out, size_t size, const DeviceDescriptor &descriptor) {
  std::snprintf(out, size, "<%s,%s>", identify_string(descriptor.identify, 27, 20).c_str(),
                identify_string(descriptor.identify, 10, 10).c_str());
}

// Drives with the same model and serial cannot be told apart here; the first in the table wins.
int find_physical_device(const char *name) {
  const std::string wanted = without_spaces(name);
  for (int i = 0; i < phys_device_count; ++i)
    if (without_spaces(phys_devices[i].display_name) == wanted) return i;
  return -1;
}

void scan_physical_drives() {
  // Cleared before the SkipReal test, so the table is empty on that path too.
  for (DeviceDescriptor &d : phys_devices) d = DeviceDescriptor{};
  phys_device_count = 0;
  if (config.hdd_skip_real) return;
  if (config.cdrom_aspi) {
    set_console_color(CON_WARNING);
    std::printf("warning: there is no ASPI manager here, CD drives are reached through SG_IO\n");
    set_console_color(CON_NORMAL);
  }
  std::vector<HostDrive> drives;
  int error = 0;
  if (!list_host_drives(drives, error)) {
    set_console_color(CON_WARNING);
    std::printf("warning: the host drives cannot be listed\n");
    print_win32_error(error);
  }
  int n = scan_hard_disks(drives, phys_devices, MAX_PHYS_DEVICES);
  // CD drives follow directly after the hard disks and get only the room those left.
  n += scan_cdroms(drives, phys_devices + n, MAX_PHYS_DEVICES - n);
  phys_device_count = n;
  if (n == 0) print_error("HDD/CD emulator can't access physical drives");
  std::fflush(stdout);
}

// Puts the device into an idle state with the configured geometry, then attaches what the setting
// names. Each early return leaves it without an open file, which the register functions treat as
// absent.
void open_ata_device(AtaDevice &dev, HddDeviceConfig &settings) {
  close_device(dev);
  dev.cylinders = settings.cylinders;
  dev.heads = settings.heads;
  dev.sectors = settings.sectors;
  dev.lba_count = settings.lba;
  dev.read_only = settings.read_only;
  std::memset(dev.regs, 0, sizeof dev.regs);
  dev.device_control = dev.features = dev.intrq = 0;
  dev.atapi = 0;
  dev.phase = ATA_IDLE;
  // With the length at 0, this position is past the end, so data port accesses are ignored until a
  // command starts a transfer.
  dev.position = 0xFFFFFFFF;
  dev.length = 0;
  // The status must carry the ready bit 0x40, or ata_write_reg would ignore each command sent to a
  // hard disk.
  dev.regs[7] = 0x50;
  dev.host_device = -1;
  if (!settings.image[0]) return;

  DeviceDescriptor descriptor{};
  const int index = find_physical_device(settings.image);
  if (index >= 0) {
    descriptor = phys_devices[index];
  } else if (settings.image[0] == '<') {
    // A leading '<' marks a drive name, so one that matches nothing is an error and is not tried
    // as a file path.
    print_errorf("no physical device %s", settings.image);
    settings.image[0] = 0;
    return;
  } else {
    descriptor.kind = settings.cd ? DEV_CD_IMAGE : DEV_HDD_IMAGE;
    copy_text(descriptor.path, sizeof descriptor.path, settings.image);
  }
  descriptor.use = 1;

  int error;
  if (descriptor.kind == DEV_HDD_IMAGE || descriptor.kind == DEV_HOST_HDD) {
    error = open_physical_drive(dev.disk, descriptor, dev.read_only);
  } else {
    error = open_device_file(dev.scsi, descriptor);
    dev.atapi = 1;
  }
  if (error) {
    // Set before the result was known; an absent device must not go on showing the ATAPI
    // signature.
    dev.atapi = 0;
    print_errorf("failed to open %s", settings.image);
    print_win32_error(error);
    settings.image[0] = 0;
    return;
  }
  // Set only after a successful open. It stays -1 for images, which makes build_identify compose a
  // block and atapi_packet emulate the commands.
  dev.host_device = index;
  if (descriptor.kind == DEV_HOST_HDD) {
    // The geometry the drive gives (its own identify data once it answered).
    const uint8_t *id = dev.disk.descriptor.identify;
    dev.cylinders = identify_word(id, 1);
    dev.heads = identify_word(id, 3);
    dev.sectors = identify_word(id, 6);
    dev.lba_count = identify_word(id, 60) | identify_word(id, 61) << 16;
    // A drive that reports no LBA count gets one from its geometry: 992 cylinders, 16 heads and 63
    // sectors give 999,936.
    if (!dev.lba_count) dev.lba_count = dev.cylinders * dev.heads * dev.sectors;
  }
}

bool atapi_pass_through(ScsiRequest &request, uint8_t *data, uint32_t length) {
  // [HDD] CDROM=ASPI takes the same path: there is no ASPI manager here.
  std::memset(data, 0, length);
  ScsiOutcome outcome;
  // True means only that the command was carried out: the drive may still have failed it, which
  // the caller sees from a non-zero sense_length. On false both lengths keep their earlier values.
  if (!scsi_data_in(request.fd, request.cdb, 12, data, length, request.sense, sizeof request.sense, 10000, outcome))
    return false;
  request.data_length = outcome.transferred;
  request.sense_length = outcome.sense_length;
  return true;
}

// Registered with atexit by the channel's static set-up in ide.cpp, so it also runs when no device
// was ever opened.
void close_ide_devices() {
  close_device(ide[1]);
  close_device(ide[0]);
}
