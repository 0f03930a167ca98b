// What backs the emulated IDE devices: hard-disk images, CD images and the
// host's own hard disks and CD drives. At start-up the host drives are
// listed into `phys_devices` (from sysfs alone: no device node is opened
// then); a device's [HDD] "Image%d" names an image path or one of those
// drives by its display name "<model,serial>". Host CD drives answer ATAPI
// packets through SCSI pass-through. There is no ASPI manager and no volume
// locking here: [HDD] CDROM=ASPI takes the SG_IO path too, and a host disk
// in use (mounted, swap, held) is refused rather than taken from the host.
// The system calls are in platform/host_drives, platform/disk_file and
// platform/scsi_pass_through.
#pragma once

#include <cstddef>
#include <cstdint>

struct AtaDevice;
struct HddDeviceConfig;

// DeviceDescriptor::kind.
enum : uint32_t {
  DEV_NONE = 0,
  DEV_HDD_IMAGE = 1,  // a file of 512-byte sectors
  DEV_HOST_HDD = 2,   // a host hard disk ("/dev/sda")
  DEV_HOST_CD = 3,    // a host CD drive ("/dev/sr0"), packets through SG_IO
  DEV_ASPI_CD = 4,    // a CD drive by ASPI adapter and target: never made here (ASPI requests go through SG_IO)
  DEV_CD_IMAGE = 5,   // a file of 2,048-byte blocks (an ISO)
};

// One host drive or open image.
struct DeviceDescriptor {
  uint32_t kind;
  uint32_t use;           // 1 when opened for emulation, 0 in the start-up list
  uint32_t sector_count;  // host hard disk: its size in 512-byte sectors (at most 0xFFFFFFFF)
  uint32_t drive_number;  // the n of "hd%d: " or "cd%d: " in the start-up list
  uint32_t adapter;       // ASPI adapter and target: 0 here
  uint32_t target;
  uint8_t identify[512];   // ATA identify data: words 1, 3, 6 cylinders, heads, sectors; 60-61 LBA count
  char path[512];          // the node or image that is opened ("/dev/sda" below the host root)
  char display_name[512];  // "<model,serial>", as the [HDD] settings name the drive
};

// The host drives found at start-up: hard disks first, then CD drives.
// Filled once by scan_physical_drives and never changed afterwards; empty
// with [HDD] SkipReal.
constexpr int MAX_PHYS_DEVICES = 24;
extern DeviceDescriptor phys_devices[MAX_PHYS_DEVICES];
extern int phys_device_count;

// A hard disk's open image or drive node. A host disk is claimed with
// O_EXCL, which keeps the host's mounts off it while it is held.
struct DiskHandles {
  int fd = -1;
  DeviceDescriptor descriptor{};
};

// A CD's open image or drive node and the SCSI command in hand.
struct ScsiRequest {
  int fd = -1;
  DeviceDescriptor descriptor{};
  uint8_t cdb[16]{};         // the 12 packet bytes, then four that stay 0
  uint32_t data_length = 0;  // bytes the drive returned
  uint8_t sense[64]{};
  uint32_t sense_length = 0;  // stored sense bytes, kept for the next REQUEST SENSE
};

// Start-up: lists the host drives with one console line each (nothing with
// [HDD] SkipReal).
void scan_physical_drives();

// (Re)opens one IDE device from its settings; a failure is printed, the
// image setting cleared and the device left absent.
void open_ata_device(AtaDevice &dev, HddDeviceConfig &settings);

// The phys_devices entry whose display name equals `name` once both have
// their spaces removed, ignoring case; -1 when none does.
int find_physical_device(const char *name);

// "<model,serial>" from the trimmed identify strings.
void make_device_name(char *out, size_t size, const DeviceDescriptor &descriptor);

// Sends the request's packet to its host CD drive with `data` as the
// data-in area (cleared first). False when it could not be sent; otherwise
// data_length and sense_length tell what came back.
bool atapi_pass_through(ScsiRequest &request, uint8_t *data, uint32_t length);

// Exit: closes every image and drive of both devices (slave first).
void close_ide_devices();

// An ATA identify block: fixed words of a hard disk, the strings space-padded
// with the two characters of each word swapped, and the checksum in word 255.
void fill_ata_identify(uint8_t out[512], const char *model, const char *serial, const char *firmware,
                       uint32_t cylinders, uint32_t heads, uint32_t sectors, uint32_t lba_count);
