// The beam schedule of a frame (`raster_table`) and the ray painter that
// brings `video_buffer` up to "now" before anything visible changes.
//
// Callers in the machine core call paint_ray() at the current CPU time BEFORE
// the change takes effect:
//  - a port FE write whose border index differs from comp.border_attr;
//  - a port 7FFD write that changes bit 3 (displayed page);
//  - a memory write of a changed byte inside the first 6912 bytes of
//    temp.paint_page (see screen_write_is_visible);
//  - a port FF read with [ULA] PortFF on: read_floating_bus() paints itself;
//  - a write into the ATM 3 text font.
#pragma once

#include <cstdint>

struct RasterRecord {
  uint32_t t_end;         // t-state at which the segment ends
  uint8_t* dest;          // first cell of the segment (unused in gaps)
  uint32_t next_or_attr;  // border record: next mode (0 gap, 2 paper); paper record: attribute offset
  uint32_t pixel_offset;  // paper record: offset of the row's pixel bytes
  uint32_t cells;         // the segment's length in cells (0 in gaps)
};

// 1 + 2 x 108 border rows + 4 x 192 paper rows, and one spare record for
// the cursor that the last gap leaves behind it.
inline constexpr unsigned RASTER_TABLE_SIZE = 986;
extern RasterRecord raster_table[RASTER_TABLE_SIZE];

enum : uint32_t { RAY_GAP = 0, RAY_BORDER = 1, RAY_PAPER = 2 };
inline constexpr uint32_t RAY_OFF = 0xFFFFFFFFu;  // ray.painted_t while painting is off

struct RayState {
  const uint32_t* attr_table;  // attr_offsets or mc_attr_offsets
  uint32_t painted_t;          // painted up to here; RAY_OFF = not this frame
  uint32_t mode;               // RAY_GAP, RAY_BORDER, RAY_PAPER
  RasterRecord* cursor;        // segment being painted (in a gap: the awaited gap)
};
extern RayState ray;

// Rebuilds the table, the border geometry in temp, the indicator cells and the
// 4TBorder / EvenM1 fields; clamps [ULA] Frame and Line. Sets clear_frames.
void build_raster_table();
// Before each presentation: rebuilds when port EFF7 bit 5 (hardware
// multicolour) differs from the copy kept at the last rebuild.
void refresh_raster_table();

// Paints up to (cpu.t + temp.ray_ahead) & temp.ray_mask.
void paint_ray();
// The same with a given CPU time in place of cpu.t (frame finish, tests).
void paint_ray_to(uint32_t cpu_t);

// Port FF read with the floating bus on: paints, then the attribute byte being
// fetched while the beam is in a paper segment, else 0xFF.
uint8_t read_floating_bus();

// A memory write at host address p must paint first (when the byte changes).
inline bool screen_write_is_visible(const uint8_t* p, const uint8_t* paint_page) {
  return paint_page && p >= paint_page && p < paint_page + 6912;
}

// Frames whose whole surface the presenter clears first (after a layout
// change). The host platform reads and counts it down.
extern uint8_t clear_frames;
