// The host's hard disks and CD drives as the kernel describes them under
// /sys/block, read without opening any device node, and the checks made
// before a drive is handed to the emulation: whether it (or one of its
// partitions) is mounted, used as swap or held by another block device.
//
// Every path is taken below a root folder, the system's "/" unless the
// environment variable VANTOR_HOST_ROOT names another; the tests build a
// fake sys/, proc/, dev/ and run/udev/ tree there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostDrive {
  std::string name;           // the kernel's name: "sda", "nvme0n1", "sr0"
  bool cd = false;            // SCSI peripheral type 5 (device/type)
  uint64_t sectors = 0;       // size in 512-byte units, as sysfs counts it
  uint32_t block_size = 512;  // logical block size
  std::string vendor;         // CD drives: the INQUIRY vendor
  std::string model;          // udev's model when udev knows the drive (sysfs cuts SCSI models to 16 characters)
  std::string serial;
  std::string revision;
  int error = 0;  // errno when the drive's size could not be read
};

// The root folder: "" for the system's own.
std::string host_root();

// The whole disks and CD drives in name order; loop, RAM, zram, device
// mapper and software RAID devices are left out. False (with errno in
// `error`) when the block folder cannot be read.
bool list_host_drives(std::vector<HostDrive> &drives, int &error);

// The device node of a drive: "<root>/dev/<name>".
std::string host_drive_node(const std::string &name);

// The kernel name of the block device `path` stands for: a block special
// file, or a node of the root's dev folder that sysfs knows. Empty for an
// ordinary file.
std::string host_drive_of_path(const char *path);

// True when the drive or one of its partitions is mounted, is swap space or
// has holders; `why` then says which. A mount table that cannot be read
// counts as in use: the drive might be mounted.
bool host_drive_in_use(const std::string &name, std::string &why);
