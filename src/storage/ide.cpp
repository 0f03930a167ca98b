// The two ATA/ATAPI devices of the IDE channel.
#include "storage/ide.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/console.h"
#include "platform/disk_file.h"

AtaDevice ide[2];

namespace {

enum : unsigned {
  REG_ERROR = 1,
  REG_COUNT = 2,
  REG_SECTOR = 3,
  REG_CYL_LOW = 4,
  REG_CYL_HIGH = 5,
  REG_DRIVE = 6,
  REG_STATUS = 7
};

// Status values.
enum : uint8_t {
  ST_READY = 0x50,     // DRDY, DSC
  ST_DATA_OUT = 0x58,  // ready with data to read
  ST_DATA_IN = 0x18,   // data requested for writing
  ST_PACKET = 0x08,    // ATAPI data or packet requested
  ST_ERROR = 0x51,
  ST_ADDRESS_ERROR = 0x61,
  ST_FAULT = 0x71,  // parameter or flush error
  ST_BUSY = 0x80,
  ST_DRDY = 0x40,
};

// Error values.
enum : uint8_t { ERR_ABORT = 0x04, ERR_NOT_FOUND = 0x14, ERR_WRITE = 0x40, ERR_READ = 0x50 };

enum SignatureReason { CHANNEL_RESET, DEVICE_RESET, SOFT_RESET };

constexpr uint16_t ATAPI_SIGNATURE = 0xEB14;

bool selected(const AtaDevice &dev) { return (dev.regs[REG_DRIVE] & 0x10) == dev.device_bit; }

bool lba_mode(const AtaDevice &dev) { return dev.regs[REG_DRIVE] & 0x40; }

uint32_t lba_address(const AtaDevice &dev) {
  return (uint32_t(dev.regs[3]) | uint32_t(dev.regs[4]) << 8 | uint32_t(dev.regs[5]) << 16 |
          uint32_t(dev.regs[6]) << 24) &
         0x0FFFFFFF;
}

uint32_t cylinder(const AtaDevice &dev) { return dev.regs[REG_CYL_LOW] | dev.regs[REG_CYL_HIGH] << 8; }

void set_cylinder(AtaDevice &dev, uint32_t value) {
  dev.regs[REG_CYL_LOW] = uint8_t(value);
  dev.regs[REG_CYL_HIGH] = uint8_t(value >> 8);
}

uint32_t big_endian(const uint8_t *p, unsigned bytes) {
  uint32_t v = 0;
  for (unsigned i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// Phase 0 with no transfer in hand: the common end of every command.
void go_idle(AtaDevice &dev, uint8_t status, uint8_t error) {
  dev.phase = ATA_IDLE;
  dev.position = 0xFFFFFFFF;
  dev.regs[REG_ERROR] = error;
  dev.regs[REG_STATUS] = status;
}

void complete(AtaDevice &dev) { go_idle(dev, ST_READY, 0); }

void complete_with_interrupt(AtaDevice &dev) {
  complete(dev);
  dev.intrq = 1;
}

// A failed command leaves no data phase behind.
void fail(AtaDevice &dev, uint8_t status, uint8_t error) { go_idle(dev, status, error); }

void start_phase(AtaDevice &dev, uint32_t phase, uint32_t words, uint8_t status) {
  dev.phase = phase;
  dev.position = 0;
  dev.length = words;
  dev.regs[REG_ERROR] = 0;
  dev.regs[REG_STATUS] = status;
}

// ATAPI data to the host: the byte count registers say how much.
void start_atapi_data_out(AtaDevice &dev, uint32_t bytes) {
  set_cylinder(dev, bytes);
  dev.regs[REG_COUNT] = 2;  // interrupt reason: data to the host
  start_phase(dev, ATAPI_DATA_OUT, (bytes + 1) / 2, ST_PACKET);
}

void reset_device(AtaDevice &dev) {
  dev.device_control = 0;
  dev.intrq = 0;
  complete(dev);
}

void set_signature(AtaDevice &dev, SignatureReason reason) {
  dev.regs[REG_ERROR] = 1;
  dev.regs[REG_COUNT] = 1;
  dev.regs[REG_SECTOR] = 1;
  set_cylinder(dev, dev.atapi ? ATAPI_SIGNATURE : 0);
  dev.regs[REG_DRIVE] = (dev.atapi && reason == DEVICE_RESET) ? dev.regs[REG_DRIVE] & 0x10 : 0;
  dev.regs[REG_STATUS] = (dev.atapi && reason != DEVICE_RESET) ? 0x00 : ST_READY;
}

// The address in the task file as a sector of the disk, checked against the
// geometry; a bad address ends the command with IDNF.
bool ata_seek(AtaDevice &dev) {
  bool ok;
  if (lba_mode(dev)) {
    dev.sector = lba_address(dev);
    ok = dev.sector < dev.lba_count;
  } else {
    const uint32_t c = cylinder(dev), h = dev.regs[REG_DRIVE] & 0x0F, s = dev.regs[REG_SECTOR];
    ok = c < dev.cylinders && h < dev.heads && s >= 1 && s <= dev.sectors;
    dev.sector = (uint64_t(c) * dev.heads + h) * dev.sectors + s - 1;
  }
  if (!ok) {
    fail(dev, ST_ADDRESS_ERROR, ERR_NOT_FOUND);
    dev.intrq = 1;
  }
  return ok;
}

void ata_next_sector(AtaDevice &dev) {
  if (lba_mode(dev)) {
    const uint32_t lba = (lba_address(dev) + 1) & 0x0FFFFFFF;
    dev.regs[3] = uint8_t(lba);
    dev.regs[4] = uint8_t(lba >> 8);
    dev.regs[5] = uint8_t(lba >> 16);
    dev.regs[REG_DRIVE] = uint8_t((dev.regs[REG_DRIVE] & 0xF0) | (lba >> 24));
    return;
  }
  if (dev.regs[REG_SECTOR] < dev.sectors) {
    ++dev.regs[REG_SECTOR];
    return;
  }
  dev.regs[REG_SECTOR] = 1;
  const unsigned head = (dev.regs[REG_DRIVE] & 0x0F) + 1;
  if (head < dev.heads) {
    dev.regs[REG_DRIVE] = uint8_t((dev.regs[REG_DRIVE] & 0xF0) | head);
    return;
  }
  dev.regs[REG_DRIVE] &= 0xF0;
  set_cylinder(dev, cylinder(dev) + 1);
}

void ata_read_sector(AtaDevice &dev) {
  dev.intrq = 1;
  if (!ata_seek(dev)) return;
  const long n = disk_file_read(dev.disk.fd, dev.sector * 512, dev.buffer, 512);
  if (n < 0) {
    fail(dev, ST_ERROR, ERR_READ);
    return;
  }
  std::memset(dev.buffer + n, 0, size_t(512 - n));  // past the end of the image
  start_phase(dev, ATA_READ_OUT, 256, ST_DATA_OUT);
}

void ata_write_sector(AtaDevice &dev) {
  dev.intrq = 1;
  if (!ata_seek(dev)) return;
  if (!disk_file_write(dev.disk.fd, dev.sector * 512, dev.buffer, 512)) {
    fail(dev, ST_ERROR, ERR_WRITE);
    return;
  }
  if (--dev.regs[REG_COUNT] == 0) {
    complete(dev);
    return;
  }
  ata_next_sector(dev);
  start_phase(dev, ATA_WRITE_IN, 256, ST_DATA_IN);
}

// READ VERIFY: the addresses are checked, nothing is read.
void ata_verify_sectors(AtaDevice &dev) {
  dev.intrq = 1;
  for (;;) {
    --dev.regs[REG_COUNT];  // 8 bits: 0 stands for 256 sectors
    if (!ata_seek(dev)) return;
    if (dev.regs[REG_COUNT] == 0) {
      complete(dev);
      return;
    }
    ata_next_sector(dev);
  }
}

void build_identify(AtaDevice &dev) {
  if (dev.host_device >= 0) {
    const DeviceDescriptor &d = dev.atapi ? dev.scsi.descriptor : dev.disk.descriptor;
    std::memcpy(dev.buffer, d.identify, 512);
  } else {
    // CD images get the hard-disk block as well.
    fill_ata_identify(dev.buffer, "VANTOR PLIMBY HARD DRIVE IMAGE", "0000", "0.37.6", dev.cylinders, dev.heads,
                      dev.sectors, dev.lba_count);
  }
  start_phase(dev, ATA_IDENTIFY_OUT, 256, ST_DATA_OUT);
  dev.intrq = 1;
}

// IDENTIFY DEVICE on a CD: ATAPI hosts look for the signature after the abort.
void atapi_signature_registers(AtaDevice &dev) {
  dev.regs[REG_COUNT] = 1;
  dev.regs[REG_SECTOR] = 1;
  set_cylinder(dev, ATAPI_SIGNATURE);
}

bool atapi_command(AtaDevice &dev, uint8_t cmd) {
  switch (cmd) {
    case 0x08:  // DEVICE RESET
      reset_device(dev);
      set_signature(dev, DEVICE_RESET);
      return true;
    case 0xA0:  // PACKET
      start_phase(dev, ATAPI_PACKET_IN, 6, ST_PACKET);
      dev.regs[REG_COUNT] = 1;  // interrupt reason: command
      return true;
    case 0xA1:  // IDENTIFY PACKET DEVICE
      build_identify(dev);
      return true;
    case 0xEC:  // IDENTIFY DEVICE
      atapi_signature_registers(dev);
      fail(dev, ST_ERROR, ERR_ABORT);
      dev.intrq = 1;
      return true;
    case 0x90: return false;
    default:
      std::printf("*** unknown atapi cmd %02X ***\n", cmd);
      atapi_signature_registers(dev);
      return false;
  }
}

bool ata_command(AtaDevice &dev, uint8_t cmd) {
  if (cmd == 0x90) {  // EXECUTE DEVICE DIAGNOSTIC
    dev.regs[REG_ERROR] = 1;
    dev.regs[REG_COUNT] = 1;
    dev.regs[REG_SECTOR] = 1;
    set_cylinder(dev, dev.atapi ? ATAPI_SIGNATURE : 0);
    dev.regs[REG_DRIVE] = dev.atapi ? dev.regs[REG_DRIVE] & 0x10 : 0;
    dev.regs[REG_STATUS] = ST_READY;
    return true;
  }
  if (dev.atapi) return false;
  switch (cmd) {
    case 0x91:  // INITIALIZE DEVICE PARAMETERS
      dev.sectors = dev.regs[REG_COUNT];
      dev.heads = (dev.regs[REG_DRIVE] & 0x0F) + 1u;
      if (dev.sectors) {
        dev.cylinders = dev.lba_count / dev.sectors / dev.heads;
        dev.regs[REG_STATUS] = ST_READY;
      } else {
        dev.regs[REG_STATUS] = ST_FAULT;
      }
      return true;
    case 0x20:
    case 0x21:  // READ SECTORS
      ata_read_sector(dev);
      return true;
    case 0x40:
    case 0x41:  // READ VERIFY SECTORS
      ata_verify_sectors(dev);
      return true;
    case 0x30:
    case 0x31:  // WRITE SECTORS
      if (dev.read_only) return false;
      if (ata_seek(dev)) start_phase(dev, ATA_WRITE_IN, 256, ST_DATA_IN);
      return true;
    case 0x10:  // RECALIBRATE
      dev.regs[REG_DRIVE] &= 0xF0;
      set_cylinder(dev, 0);
      dev.regs[REG_SECTOR] = lba_mode(dev) ? 0 : 1;
      complete_with_interrupt(dev);
      return true;
    case 0x50:  // FORMAT TRACK
      dev.regs[REG_SECTOR] = 1;
      if (ata_seek(dev)) start_phase(dev, ATA_FORMAT_IN, 256, ST_DATA_IN);
      return true;
    case 0x70:  // SEEK
      if (ata_seek(dev)) complete_with_interrupt(dev);
      return true;
    case 0xE7:  // FLUSH CACHE
      if (disk_file_flush(dev.disk.fd)) complete_with_interrupt(dev);
      else dev.regs[REG_STATUS] = ST_FAULT;
      return true;
    case 0xEC:  // IDENTIFY DEVICE
      build_identify(dev);
      return true;
    default: std::printf("*** unknown ata cmd %02X ***\n", cmd); return false;
  }
}

// A packet to a CD image.
void atapi_image_command(AtaDevice &dev) {
  const uint8_t *cdb = dev.scsi.cdb;
  switch (cdb[0]) {
    case 0x00:  // TEST UNIT READY
    case 0x1B:  // START STOP UNIT
    case 0xBB:  // SET CD SPEED
      complete(dev);
      return;
    case 0x28: {  // READ (10)
      const uint32_t blocks = big_endian(cdb + 7, 2), first = big_endian(cdb + 2, 4);
      const uint32_t bytes = blocks * 2048;
      if (bytes > 65535) {
        fail(dev, ST_ERROR, ERR_READ);
        return;
      }
      if (blocks == 0) {
        // Nothing to move: waiting for data that never comes would hang the
        // host's driver.
        complete_with_interrupt(dev);
        return;
      }
      const long n = disk_file_read(dev.scsi.fd, uint64_t(first) * 2048, dev.buffer, bytes);
      if (n < 0) {
        fail(dev, ST_ERROR, ERR_READ);
        return;
      }
      std::memset(dev.buffer + n, 0, size_t(bytes - uint32_t(n)));
      dev.intrq = 1;
      start_atapi_data_out(dev, bytes);
      return;
    }
    case 0x43: {  // READ TOC: one data track, whatever the image holds
      static const uint8_t toc[20] = {0x00, 0x12, 0x01, 0xAA, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x04, 0xAA, 0x00, 0x00, 0x00, 0x00, 0x00};
      std::memcpy(dev.buffer, toc, sizeof toc);
      start_atapi_data_out(dev, sizeof toc);
      return;
    }
    default:
      std::printf("*** unknown scsi cmd %02X ***\n", cdb[0]);
      fail(dev, ST_ERROR, 0);
      return;
  }
}

// The 12th byte of a packet has arrived.
void atapi_packet(AtaDevice &dev) {
  ScsiRequest &rq = dev.scsi;
  std::memcpy(rq.cdb, dev.buffer, 12);
  std::memset(rq.cdb + 12, 0, 4);
  if (dev.host_device < 0) {
    atapi_image_command(dev);
    return;
  }
  dev.intrq = 1;
  const uint8_t opcode = rq.cdb[0];
  if (opcode == 0x55) {  // MODE SELECT (10): the data stays here, the drive is not told
    uint32_t words = big_endian(rq.cdb + 7, 2);
    if (words > 32768) words = 32768;
    start_phase(dev, ATAPI_DATA_IN, words, ST_PACKET);
    dev.regs[REG_COUNT] = 0;
    return;
  }
  if (opcode == 0x03 && rq.sense_length) {  // REQUEST SENSE after a failed command
    std::memcpy(dev.buffer, rq.sense, rq.sense_length);
    rq.data_length = rq.sense_length;
    rq.sense_length = 0;
  } else {
    if (!atapi_pass_through(rq, dev.buffer, 65535)) {
      fail(dev, ST_ERROR, 0);
      return;
    }
    if (rq.sense_length) {
      fail(dev, ST_ERROR, uint8_t(rq.sense[2] << 4));  // the sense key
      return;
    }
  }
  if (opcode != 0x00 && rq.data_length) start_atapi_data_out(dev, rq.data_length);
  else complete(dev);
}

// The channel's static set-up: the slave answers to drive/head bit 4, and
// the images and drives are closed when the process ends.
struct IdeChannelSetup {
  IdeChannelSetup() {
    ide[1].device_bit = 0x10;
    ide_reset_channel();
    std::atexit(close_ide_devices);
  }
} ide_channel_setup;

}  // namespace

bool ata_device_absent(const AtaDevice &dev) { return dev.disk.fd < 0 && dev.scsi.fd < 0; }

void ata_write_reg(AtaDevice &dev, unsigned reg, uint8_t value) {
  if (ata_device_absent(dev)) return;
  if (reg == 1) {
    dev.features = value;
    return;
  }
  if (reg == REG_STATUS) {
    // EXECUTE DEVICE DIAGNOSTIC goes to both devices.
    if (!selected(dev) && value != 0x90) return;
    if (!(dev.regs[REG_STATUS] & ST_DRDY) && !dev.atapi) {
      set_console_color(CON_WARNING);
      std::printf("warning: hdd not ready cmd = %02X (ignored)\n", value);
      set_console_color(CON_NORMAL);
      return;
    }
    dev.regs[REG_ERROR] = 0;
    dev.intrq = 0;
    if (dev.atapi && atapi_command(dev, value)) return;
    if (!ata_command(dev, value)) {
      fail(dev, ST_ERROR, ERR_ABORT);
      dev.intrq = 1;
    }
    return;
  }
  if (reg == 8) dev.device_control = value;
  else if (reg >= 2 && reg <= 6) dev.regs[reg] = value;
  else return;
  if (dev.device_control & 0x04) {  // SRST
    reset_device(dev);
    set_signature(dev, SOFT_RESET);
  }
}

void ata_write_data(AtaDevice &dev, uint16_t word) {
  if (ata_device_absent(dev) || !selected(dev) || dev.position >= dev.length) return;
  dev.buffer[2 * dev.position] = uint8_t(word);
  dev.buffer[2 * dev.position + 1] = uint8_t(word >> 8);
  if (++dev.position < dev.length) return;
  switch (dev.phase) {
    case ATA_WRITE_IN: ata_write_sector(dev); break;
    case ATA_FORMAT_IN:  // the format writes nothing
      dev.intrq = 1;
      if (ata_seek(dev)) complete(dev);
      break;
    case ATAPI_PACKET_IN: atapi_packet(dev); break;
    default: break;
  }
}

uint8_t ata_read_reg(AtaDevice &dev, unsigned reg) {
  if (ata_device_absent(dev) || !selected(dev) || reg < 1 || reg > 8) return 0xFF;
  if (reg == REG_STATUS) {
    dev.intrq = 0;
    return dev.regs[REG_STATUS];
  }
  if (reg == 8 || (dev.regs[REG_STATUS] & ST_BUSY)) return dev.regs[REG_STATUS];
  return dev.regs[reg];
}

uint16_t ata_read_data(AtaDevice &dev) {
  if (ata_device_absent(dev) || !selected(dev) || dev.position >= dev.length) return 0xFFFF;
  const uint16_t word = uint16_t(dev.buffer[2 * dev.position] | dev.buffer[2 * dev.position + 1] << 8);
  if (++dev.position < dev.length) return word;
  switch (dev.phase) {
    case ATA_IDENTIFY_OUT:
    case ATAPI_DATA_OUT: complete(dev); break;
    case ATA_READ_OUT:
      if (--dev.regs[REG_COUNT] == 0) {
        complete(dev);
      } else {
        // The next sector is in the buffer at once.
        ata_next_sector(dev);
        ata_read_sector(dev);
      }
      break;
    default: break;
  }
  return word;
}

uint8_t ata_read_intrq(AtaDevice &dev) {
  if (ata_device_absent(dev) || !selected(dev) || (dev.device_control & 0x02)) return 0xFF;
  return dev.intrq ? 0xFF : 0x00;
}

void ide_reset_channel() {
  for (AtaDevice &dev : ide) {
    reset_device(dev);
    set_signature(dev, CHANNEL_RESET);
  }
}
