// The General Sound card (NeoGS kind) at the Z80 level: its state `gs`, the
// machine's side of its command, data and status ports (0x33, 0xB3, 0xBB),
// the card's own ports, its memory map over gs_rom / gs_ram, and the four
// 8-bit sample channels that feed sound_gs.
//
// The card's CPU, its memory accessors and the catch-up that runs it are in
// gsz80; start-up, reset and the card's frame in gs_services. The card's
// ports reach the NGS SD card (sdcard) and the MP3 decoder (vs1001). The
// high-level model (GSTYPE BASS) is gshlbass; its reads come through
// gs_read_port too.
#pragma once

#include <cstdint>

struct GeneralSound {
  uint8_t status = 0;         // bit 7 data flag, bit 0 command flag
  uint8_t command = 0;        // last command byte from the machine (port 0xBB)
  uint8_t data_in = 0;        // last data byte from the machine (port 0xB3)
  uint8_t data_out = 0;       // last data byte from the card
  uint8_t page_lo = 0;        // page in card window 2 (0x8000)
  uint8_t page_hi = 0;        // page in card window 3 (0xC000)
  uint8_t mem_config = 0;     // card port 0x0F: bit 0 RAM mode, 1 protect pages 0-1, 3 split pages
  uint8_t page_mask = 0;      // highest card RAM page, from [NGS] RamSize
  uint8_t mp3_ctrl = 0;       // card port 0x11
  uint8_t mp3_status = 0;     // card port 0x12
  uint8_t sd_rx = 0xFF;       // byte the last SPI write brought back
  uint8_t sd_rx_prev = 0xFF;  // what the next read of card port 0x13 gives
  uint8_t sd_rx_ready = 0;    // sd_rx not yet read through card port 0x14
  uint8_t samples[4] = {};
  uint8_t volumes[4] = {};  // 6 bits each
  int32_t outputs[4] = {};
  uint32_t level_sums[4] = {};
  uint32_t level_counts[4] = {};
  uint8_t dma_mode = 0;  // card port 0x1B; the DMA registers answer only while it is 1
  uint32_t gsdma = 0;    // 21-bit card RAM address of the machine's DMA window
  uint8_t dma_on = 0;    // non-zero opens the DMA window on the machine's side
  uint8_t* read_map[4] = {};
  uint8_t* write_map[4] = {};

  // Card time in 24 MHz ticks: time_base (finished 640-tick periods) plus
  // gscpu.t. frame_base is the card time at the start of the emulated frame.
  uint32_t ticks_per_frame = 0;  // 24,000,000 / [ULA] int
  uint64_t time_base = 0;
  uint64_t frame_base = 0;
  // The card time that the machine's frame start stands for, kept exact
  // over frames (with the remainder of the ticks-per-frame division), so
  // that the card's overshoot past a catch-up never adds up.
  uint64_t sync_base = 0;
  uint32_t sync_rem = 0;
};

extern GeneralSound gs;

constexpr uint32_t GS_PERIOD = 640;         // card ticks between interrupts
constexpr uint32_t GS_DMA_MASK = 0x1FFFFF;  // the DMA address wraps at 2 MB

// 65 volume steps: entry i = (i x fx x [SOUND] GSVol) >> 12, fx 63 but for
// the high-level model's sample volume; 33 is also the channels' output
// offset.
extern uint32_t gs_voltab[65];
void build_gs_voltab(uint32_t fx = 63);

// Machine side (the port decoders): a write to port 0x33, 0xB3 or 0xBB (low
// byte), and a read of 0xB3 or 0xBB.
void gs_write_port(uint8_t port, uint8_t value);
uint8_t gs_read_port(uint32_t port);

// Card side: the card CPU's port cycles (low byte of the port address).
uint8_t gs_port_in(uint8_t port);
void gs_port_out(uint8_t port, uint8_t value);

// Recomputes read_map / write_map from mem_config and the page registers.
void gs_map_pages();

// A card read of 0x6000-0x7FFF (instruction fetches too): the byte becomes
// channel ((address >> 8) & 3)'s sample.
void gs_latch_sample(uint32_t address, uint8_t byte);

// Card NMI (machine port 0x33 bit 6).
void gs_nmi();

// The byte whose low bits the reset puts into mp3_status and mp3_ctrl: the
// low byte of the host's time-stamp counter unless a test set a source.
uint8_t gs_noise_byte();
void set_gs_noise_source(uint8_t (*source)());
