// Binds the port decoders' device table to the devices' entry points.
#include "machine/port_devices.h"

#include "machine/cmos.h"
#include "machine/machine_state.h"
#include "screen/ray.h"
#include "sound/ay_chip.h"
#include "sound/gs.h"
#include "sound/gshlbass.h"
#include "sound/saa1099.h"
#include "sound/sound_sources.h"
#include "storage/ide.h"
#include "storage/modem.h"
#include "storage/sdcard.h"
#include "storage/tape_player.h"
#include "storage/wd1793.h"

namespace {

// Runs the controller first, because the request lines are only as recent as its last run and a
// program polling them would otherwise see an old state.
uint8_t fdc_lines_now() {
  fdc_run();
  return fdc.rqs;
}

// Both conditions are needed: a running tape must not be started again, and without a loaded
// stream there is nothing to play.
bool tape_can_start_now() { return !tape_is_playing() && tape_stream_loaded(); }

uint8_t nvram_data_out_now() { return nvram_state.data_out; }

// Designated initialisers must keep the declaration order of PortDevices. An entry left out would
// be a null pointer, and the decoders call through the table without testing, so a new member
// needs its line here too.
constexpr PortDevices kDeviceEntryPoints{
    .paint_ray = paint_ray,
    .floating_bus = read_floating_bus,
    .update_dac_levels = update_dac_levels,
    .ay_write = ay_write,
    .saa_write_address = saa_write_address,
    .saa_write_data = saa_write_data,
    .gs_write_port = gs_write_port,
    .gs_hle_command = gs_hle_command,
    .gs_read_port = gs_read_port,
    .sd_spi_write = sd_spi_write,
    .sd_spi_read = sd_spi_read,
    .uart_write_reg = uart_write_reg,
    .uart_read_reg = uart_read_reg,
    .fdc_port_write = fdc_port_write,
    .fdc_port_read = fdc_port_read,
    .fdc_request_lines = fdc_lines_now,
    .ata_write_reg = ata_write_reg,
    .ata_write_data = ata_write_data,
    .ata_read_reg = ata_read_reg,
    .ata_read_data = ata_read_data,
    .ata_read_intrq = ata_read_intrq,
    .ide_reset_channel = ide_reset_channel,
    .tape_can_start = tape_can_start_now,
    .play_tape = play_tape,
    .sample_tape_level = sample_tape_level,
    .read_cmos = read_cmos,
    .write_cmos = write_cmos,
    .write_nvram_port = write_nvram_port,
    .nvram_data_out = nvram_data_out_now,
};

}  // namespace

// Returns a copy, so a caller that has rebound entries in `port_devices` can assign this to
// restore them all.
PortDevices default_port_devices() { return kDeviceEntryPoints; }

// Constant-initialised, so it is bound before any static constructor runs.
constinit PortDevices port_devices = kDeviceEntryPoints;
