// SCSI commands sent to a host drive through the kernel's SG_IO request:
// the ATAPI packets of an emulated CD drive, and the ATA IDENTIFY DEVICE of a
// host hard disk wrapped in an ATA PASS-THROUGH (16) command block.
#pragma once

#include <cstdint>

#include <scsi/sg.h>

// The SG_IO call itself: 0, or the errno value of a failed call. Tests put a
// fake drive here.
extern int (*sg_io_call)(int fd, sg_io_hdr_t *request);

struct ScsiOutcome {
  uint32_t transferred = 0;   // bytes the drive returned
  uint32_t sense_length = 0;  // sense bytes stored; only after CHECK CONDITION
};

// Sends `cdb` with a data-in area of `length` bytes. False when the request
// could not be sent or the transfer failed without CHECK CONDITION sense;
// true otherwise, with the sense of a CHECK CONDITION in `sense`.
bool scsi_data_in(int fd, const uint8_t *cdb, unsigned cdb_length, uint8_t *data, uint32_t length, uint8_t *sense,
                  unsigned sense_room, unsigned timeout_ms, ScsiOutcome &outcome);

// The drive's own 512 identify bytes; false when it does not answer (not an
// ATA disk behind a SCSI translation layer, or no SG_IO on the node).
bool ata_identify_pass_through(int fd, uint8_t identify[512]);
