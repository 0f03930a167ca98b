// SG_IO requests.
#include "platform/scsi_pass_through.h"

#include <sys/ioctl.h>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint8_t STATUS_GOOD = 0x00;
constexpr uint8_t STATUS_CHECK_CONDITION = 0x02;
constexpr uint16_t DRIVER_SENSE_BIT = 0x08;  // the driver status "sense data present"

int system_sg_io(int fd, sg_io_hdr_t *request) { return ioctl(fd, SG_IO, request) < 0 ? errno : 0; }

}  // namespace

int (*sg_io_call)(int fd, sg_io_hdr_t *request) = system_sg_io;

bool scsi_data_in(int fd, const uint8_t *cdb, unsigned cdb_length, uint8_t *data, uint32_t length, uint8_t *sense,
                  unsigned sense_room, unsigned timeout_ms, ScsiOutcome &outcome) {
  outcome = ScsiOutcome{};
  if (fd < 0) return false;
  sg_io_hdr_t request;
  std::memset(&request, 0, sizeof request);
  request.interface_id = 'S';
  request.cmd_len = uint8_t(cdb_length);
  request.cmdp = const_cast<uint8_t *>(cdb);
  request.dxfer_direction = length ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
  request.dxfer_len = length;
  request.dxferp = data;
  request.mx_sb_len = uint8_t(sense_room > 255 ? 255 : sense_room);
  request.sbp = sense;
  request.timeout = timeout_ms;
  if (sg_io_call(fd, &request) != 0) return false;

  const int resid = request.resid < 0 ? 0 : request.resid;
  outcome.transferred = uint32_t(resid) >= length ? 0 : length - uint32_t(resid);
  if ((request.status & 0x3E) == STATUS_CHECK_CONDITION) {
    // A drive that ended the command with an error says why in its sense
    // bytes; without them there is nothing to report but the failure.
    if (request.sb_len_wr == 0) return false;
    outcome.sense_length = request.sb_len_wr;
    return true;
  }
  return request.status == STATUS_GOOD && request.host_status == 0 && (request.driver_status & ~DRIVER_SENSE_BIT) == 0;
}

bool ata_identify_pass_through(int fd, uint8_t identify[512]) {
  // PIO data-in, one 512-byte block counted in the sector count field.
  const uint8_t cdb[16] = {0x85, 4 << 1, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xA0, 0xEC, 0};
  uint8_t data[512] = {};
  uint8_t sense[32] = {};
  ScsiOutcome outcome;
  if (!scsi_data_in(fd, cdb, sizeof cdb, data, sizeof data, sense, sizeof sense, 10000, outcome)) return false;
  if (outcome.sense_length || outcome.transferred != sizeof data) return false;
  bool any = false;
  for (uint8_t b : data) any |= b != 0;
  if (!any) return false;
  std::memcpy(identify, data, sizeof data);
  return true;
}
