// General Sound card state, ports, memory map and channels; see gs.h.
#include "sound/gs.h"

#include <x86intrin.h>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/memory.h"
#include "sound/gs_services.h"
#include "sound/gshlbass.h"
#include "sound/gsz80.h"
#include "sound/vs1001.h"
#include "storage/sdcard.h"

// Holds the card's registers and turns port cycles from the machine and from the card's CPU into
// changes of them. For a data, command or status access from the machine, the card is first run up
// to the present, so that both processors see the flags change in order. The card's memory goes
// through cached window pointers, so a new page or memory mode needs gs_map_pages after it. A new
// sample or volume goes through change_channel, which passes the new stereo levels to sound_gs at
// the current card time.
GeneralSound gs;
uint32_t gs_voltab[65];

namespace {

// One flag serves both directions: it is set when either side stores a data byte and cleared when
// either side reads one.
constexpr uint8_t DATA_FLAG = 0x80;
constexpr uint8_t COMMAND_FLAG = 0x01;

uint8_t tsc_low_byte() { return uint8_t(__rdtsc()); }
uint8_t (*noise_source)() = tsc_low_byte;

inline uint8_t* ram_page_of_card(unsigned n) { return gs_ram + n * PAGE_SIZE; }
// The page number wraps at 32 ROM pages, so page 0x25 gives page 5; the RAM version above takes
// its number unmasked.
inline uint8_t* rom_page_of_card(unsigned n) { return gs_rom + (n & 0x1F) * PAGE_SIZE; }

inline void set_flag(uint8_t flag, bool on) { gs.status = on ? uint8_t(gs.status | flag) : uint8_t(gs.status & ~flag); }

// The stereo pair of the four channels: 0-1 lean left, 2-3 right.
inline uint32_t left_level() {
  const uint32_t same = uint32_t(gs.outputs[0]) + uint32_t(gs.outputs[1]);
  const uint32_t other = uint32_t(gs.outputs[2]) + uint32_t(gs.outputs[3]);
  return (same + (other >> 1)) >> 1;
}
inline uint32_t right_level() {
  const uint32_t same = uint32_t(gs.outputs[2]) + uint32_t(gs.outputs[3]);
  const uint32_t other = uint32_t(gs.outputs[0]) + uint32_t(gs.outputs[1]);
  return (same + (other >> 1)) >> 1;
}

// Sample 128 is the middle and gives the bare offset at every volume. The offset, entry 33,
// outweighs the deepest swing, half of entry 63, so outputs stay non-negative and the unsigned
// sums of the stereo pair are valid.
inline void update_output(unsigned i) {
  gs.outputs[i] = (int32_t(gs.samples[i]) - 128) * int32_t(gs_voltab[gs.volumes[i]]) / 256 + int32_t(gs_voltab[33]);
}

// Average sample times volume, scaled to 0-15: four samples of 128 at volume 63 give 32256 / 4097
// = 7. The + 1 keeps the divisor above zero when nothing was latched, which gives level 0.
void publish_levels() {
  for (unsigned j = 0; j < 4; ++j) {
    gs_levels[j] = {gs.level_sums[j] * gs.volumes[j] / (gs.level_counts[j] * 1024 + 1), 15};
    gs.level_sums[j] = 0;
    gs.level_counts[j] = 0;
  }
}

// A channel's sample or volume changes: the indicators take what was
// latched up to now, then sound_gs takes the new pair at this card time.
template <class Change>
inline void change_channel(unsigned i, Change change) {
  const bool sound = !temp.sound_off;
  // This must precede change(), since the gathered sums are to be weighted with the volume they
  // were played at.
  if (sound) publish_levels();
  change();
  update_output(i);
  if (sound) set_levels_at(sound_gs, uint32_t(gs_card_now() - gs.frame_base), left_level(), right_level());
}

// Card port 0x00 / 0x10 value: rotated left by one bit, within the card's RAM.
inline uint8_t page_value(uint8_t value) { return uint8_t(((value << 1) | (value >> 7)) & gs.page_mask); }

// Card ports 0x1C-0x1F: the DMA address bytes and switch, while dma_mode is 1.
void write_dma_register(uint8_t port, uint8_t value) {
  if (gs.dma_mode != 1) return;
  switch (port) {
    case 0x1C: gs.gsdma = (gs.gsdma & 0x0FFFF) | uint32_t(value & 0x1F) << 16; break;
    case 0x1D: gs.gsdma = (gs.gsdma & 0x1F00FF) | uint32_t(value) << 8; break;
    case 0x1E: gs.gsdma = (gs.gsdma & 0x1FFF00) | value; break;
    default: gs.dma_on = value; break;
  }
}

uint8_t read_dma_register(uint8_t port) {
  if (gs.dma_mode != 1) return 0xFF;
  switch (port) {
    case 0x1C: return uint8_t((gs.gsdma >> 16) & 0x1F);
    case 0x1D: return uint8_t(gs.gsdma >> 8);
    case 0x1E: return uint8_t(gs.gsdma);
    default: return gs.dma_on;
  }
}

}  // namespace

// With GSVol 100 and fx 63, entry 33 is 207900 >> 12 = 50. Outputs already computed keep the old
// table's values until their channel changes again.
void build_gs_voltab(uint32_t fx) {
  for (uint32_t i = 0; i < 65; ++i) gs_voltab[i] = (i * config.gs_vol * fx) >> 12;
}

uint8_t gs_noise_byte() { return noise_source(); }
void set_gs_noise_source(uint8_t (*source)()) { noise_source = source ? source : tsc_low_byte; }

void gs_map_pages() {
  const uint8_t cfg = gs.mem_config;
  uint8_t* const ram3 = ram_page_of_card(3);
  gs.read_map[1] = gs.write_map[1] = ram3;
  if (cfg & 1) {
    const bool protect = (cfg & 2) != 0;
    gs.read_map[0] = gs.write_map[0] = ram_page_of_card(0);
    gs.read_map[2] = ram_page_of_card(gs.page_lo);
    gs.read_map[3] = ram_page_of_card(gs.page_hi);
    // Protection covers writes through windows 2 and 3 only; reads still see the real page, and
    // window 0 stays writable.
    gs.write_map[2] = protect && gs.page_lo < 2 ? trash_page : gs.read_map[2];
    gs.write_map[3] = protect && gs.page_hi < 2 ? trash_page : gs.read_map[3];
  } else {
    gs.read_map[0] = rom_page_of_card(0);
    gs.read_map[2] = rom_page_of_card(gs.page_lo);
    gs.read_map[3] = rom_page_of_card(gs.page_hi);
    // Writes to ROM land in a spare page, so whoever writes through the map needs no test for it.
    gs.write_map[0] = gs.write_map[2] = gs.write_map[3] = trash_page;
  }
}

void gs_latch_sample(uint32_t address, uint8_t byte) {
  const unsigned i = (address >> 8) & 3;
  change_channel(i, [i, byte] { gs.samples[i] = byte; });
  // Added after change_channel, whose publish_levels clears the sums; before it, the new byte
  // would be counted with the old ones.
  gs.level_sums[i] += byte;
  gs.level_counts[i]++;
}

void gs_nmi() {
  GsCpu& c = gscpu;
  // A HALT is left, as by the interrupt: RETN comes back behind it.
  if (c.halted && *c.get_mem_ptr(c.pc.w) == 0x76) c.pc.w++;
  c.sp.w -= 2;
  const uint16_t low = c.sp.w;
  const uint16_t high = uint16_t(low + 1);
  // Each byte of the return address finds its own window, as the pair can straddle two: 0x7FFF and
  // 0x8000, for example.
  gs.write_map[low >> 14][low & 0x3FFF] = c.pc.l;
  gs.write_map[high >> 14][high & 0x3FFF] = c.pc.h;
  c.pc.w = 0x0066;
  c.halted = 0;
  // Only iff1 is cleared; RETN restores it from iff2.
  c.iff1 = 0;
}

void gs_write_port(uint8_t port, uint8_t value) {
  if (port == 0x33) {
    // Bit 7 wins, so 0xC0 resets without an NMI.
    if (value & 0x80) gs_reset();
    else if (value & 0x40) gs_nmi();
    else return;
    gs_catch_up();
    return;
  }
  // The card must first run up to this moment, or it would see the new byte and flag too early.
  // There is no queue: a second byte replaces one not yet read.
  gs_catch_up();
  if (port == 0xB3) {
    gs.data_in = value;
    set_flag(DATA_FLAG, true);
  } else if (port == 0xBB) {
    gs.command = value;
    set_flag(COMMAND_FLAG, true);
  }
}

uint8_t gs_read_port(uint32_t port) {
  if (config.gs_type == GS_BASS) return gs_hle_read_port(port);
  if (config.gs_type != GS_Z80) return 0xFF;
  gs_catch_up();
  switch (port & 0xFF) {
    case 0xB3: set_flag(DATA_FLAG, false); return gs.data_out;
    // Bits 1-6 read as ones: 0x7E when idle, 0xFE with data waiting, 0xFF with both flags set.
    case 0xBB: return gs.status | 0x7E;  // only the data and command flags carry anything
    default: return 0xFF;
  }
}

// Many of these reads have side effects, so a port can't be read just to inspect it. Port 0x03,
// for one, acts as a write of 0xFF.
uint8_t gs_port_in(uint8_t port) {
  switch (port) {
    case 0x01: return gs.command;
    case 0x02: set_flag(DATA_FLAG, false); return gs.data_in;
    case 0x03:
      set_flag(DATA_FLAG, true);
      gs.data_out = 0xFF;
      return 0xFF;
    case 0x04: return gs.status;
    case 0x05: set_flag(COMMAND_FLAG, false); return 0xFF;
    case 0x0A: set_flag(DATA_FLAG, gs.page_lo & 1); return 0xFF;
    case 0x0B: set_flag(COMMAND_FLAG, gs.volumes[0] & 0x20); return 0xFF;
    case 0x0F: return gs.mem_config;
    case 0x11: return gs.mp3_ctrl;
    case 0x12: gs.mp3_status = uint8_t((gs.mp3_status & 0xFE) | (vs_fifo_room() & 1)); return gs.mp3_status;
    case 0x13: {
      // Reads run one byte behind: the first after an SPI write gives the earlier byte, the second
      // the one that write brought back.
      const uint8_t value = gs.sd_rx_prev;
      gs.sd_rx_prev = gs.sd_rx;
      return value;
    }
    case 0x14:
      // The byte fetched by the last write to port 0x13 is handed out once; later reads each ask
      // the SD card for a new one.
      if (gs.sd_rx_ready) {
        gs.sd_rx_ready = 0;
        return gs.sd_rx;
      }
      return sd_spi_read(sd_ngs);
    case 0x15: return vs_read_sci();
    case 0x1B: return gs.dma_mode;
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F: return read_dma_register(port);
    default: return 0xFF;
  }
}

void gs_port_out(uint8_t port, uint8_t value) {
  switch (port) {
    case 0x00:
      if (gs.mem_config & 8) {
        gs.page_lo = page_value(value);
      } else {
        // Without split pages, one write selects an even and odd pair: 0x02 rotates to 4 and gives
        // pages 4 and 5.
        gs.page_lo = page_value(value) & 0xFE;
        gs.page_hi = page_value(value) | 1;
      }
      gs_map_pages();
      break;
    case 0x02: set_flag(DATA_FLAG, false); break;
    case 0x03:
      gs.data_out = value;
      set_flag(DATA_FLAG, true);
      break;
    case 0x05: set_flag(COMMAND_FLAG, false); break;
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09: {
      const unsigned i = port - 6u;
      // Six bits keep the volume within gs_voltab's 65 entries.
      change_channel(i, [i, value] { gs.volumes[i] = value & 0x3F; });
      break;
    }
    case 0x0A: set_flag(DATA_FLAG, gs.page_lo & 1); break;
    case 0x0B: set_flag(COMMAND_FLAG, gs.volumes[0] & 0x20); break;
    case 0x0F:
      gs.mem_config = value & 0x3F;
      gs_map_pages();
      break;
    case 0x10:
      gs.page_hi = page_value(value);
      gs_map_pages();
      break;
    case 0x11:
      // Bit 7 chooses between setting and clearing the low bits that are ones: 0x84 sets bit 2,
      // 0x04 clears it. The decoder is reset on every write that leaves bit 2 clear, not just when
      // it changes.
      if (value & 0x80) gs.mp3_ctrl |= value & 0x0F;
      else gs.mp3_ctrl &= uint8_t(~(value & 0x0F));
      if (!(gs.mp3_ctrl & 4)) vs_reset();
      vs_set_select((gs.mp3_ctrl >> 1) & 1);
      break;
    case 0x13:
      sd_spi_write(sd_ngs, value);
      // The byte that comes back is fetched at once and kept for ports 0x13 and 0x14.
      gs.sd_rx = sd_spi_read(sd_ngs);
      gs.sd_rx_ready = 1;
      break;
    case 0x14: vs_write_data(value); break;
    case 0x15: vs_sci_write(value); break;
    // Leaving mode 1 hides the DMA registers but keeps the address and switch as they were.
    case 0x1B: gs.dma_mode = value; break;
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F: write_dma_register(port, value); break;
    default: break;
  }
}
