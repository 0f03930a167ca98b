// The Beta 128 interface's WD1793 floppy controller and its four drives:
// the five registers as the port decoders reach them, the request lines
// (INTRQ, DRQ) seen on the system port, and the 16-state machine that runs
// the commands byte by byte on the raw tracks in emulated time. The
// controller has no timer: every port access first runs it up to "now"
// (comp.frame_start_t + cpu.t), where it stops at the first point that would
// have to wait beyond now. Device time is always counted at 3.5 MHz.
#pragma once

#include <cstdint>

#include "storage/wd93trk.h"

enum : uint8_t { FDC_INTRQ = 0x80, FDC_DRQ = 0x40 };

// Status bits (type I meaning / type II-III meaning).
enum : uint8_t {
  WDS_NOT_READY = 0x80,
  WDS_WRITE_PROTECT = 0x40,
  WDS_HEAD_LOADED = 0x20,  // RECORD TYPE (deleted mark) for types II, III
  WDS_NOT_FOUND = 0x10,    // SEEK ERROR for type I
  WDS_CRC_ERROR = 0x08,
  WDS_TRACK0 = 0x04,  // LOST DATA for types II, III
  WDS_LOST_DATA = 0x04,
  WDS_INDEX = 0x02,  // DRQ for types II, III
  WDS_DRQ = 0x02,
  WDS_BUSY = 0x01,
};

enum FdcState : uint32_t {
  FDC_IDLE,
  FDC_WAIT,
  FDC_PRE_DELAY,
  FDC_COMMAND,
  FDC_SEARCH_ID,
  FDC_READ_START,
  FDC_READ_BYTE,
  FDC_WRITE_START,
  FDC_WRITE_BYTE,
  FDC_FORMAT_START,
  FDC_FORMAT_BYTE,
  FDC_TYPE1_START,
  FDC_STEP,
  FDC_SEEK_INIT,
  FDC_SEEK_COMPARE,
  FDC_VERIFY,
};

constexpr uint64_t FDC_NO_IDLE_END = 0x7FFFFFFFFFFFFFFFull;

struct FloppyController {
  uint64_t next_t = 0;
  uint64_t now_t = 0;
  uint64_t idle_end_t = FDC_NO_IDLE_END;
  FloppyDrive* drive = nullptr;  // the selected drive (drives[drive_no])
  uint32_t rotation_phase = 0;
  uint32_t state = FDC_IDLE, next_state = FDC_IDLE;
  uint8_t cmd = 0, data = 0, track = 0, sector = 0;
  uint8_t rqs = 0;  // bit 7 INTRQ, bit 6 DRQ
  uint8_t status = 0;
  uint32_t drive_no = 0, side = 0;
  int8_t step_dir = 0;
  uint8_t system = 0;
  uint32_t idle_count = 0;
  uint64_t search_end_t = 0;
  int32_t found = -1;
  uint32_t rw_offset = 0;
  int32_t rw_count = 0;
  uint32_t crc_start = 0;
  FloppyDrive drives[4];

  FloppyController();
};

extern FloppyController fdc;

// Register code: 0x1F command/status, 0x3F track, 0x5F sector, 0x7F data;
// a code with bit 7 set is the system register; other codes are ignored
// (reads give 0xFF).
void fdc_port_write(uint8_t port, uint8_t value);
uint8_t fdc_port_read(uint8_t port);
// Runs the state machine up to now.
void fdc_run();
// Puts the controller back into its start-up state (drives keep their disks).
void fdc_reset_state();
// The current device time the controller runs up to.
uint64_t fdc_now();
