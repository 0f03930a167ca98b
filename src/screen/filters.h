// The display filter table and the render flags; apply_video_filter makes the
// configured row active.
#pragma once

#include <cstdint>

enum : uint32_t {
  RF_3X = 0x1,
  RF_CHUNKY = 0x2,
  RF_640X480 = 0x4,
  RF_USE_DRIVER = 0x8,
  RF_D3D = 0x10,
  RF_GDI = 0x20,
  RF_BLT = 0x40,
  RF_OVERLAY = 0x80,
  RF_2X = 0x100,
  RF_4X = 0x200,
  RF_64X48 = 0x400,
  RF_128X96 = 0x800,
  RF_RESAMPLER = 0x1000,
  RF_TV = 0x2000,
  RF_16BPP = 0x4000,
  RF_32BPP = 0x8000,
  RF_CHUNKY_SURFACE = 0x10000,
  RF_CHUNKY_OVERLAY = 0x20000,
  RF_TEXT64 = 0x40000,
  RF_LEVEL_PALETTE = 0x80000,
  RF_MACHINE_PALETTE = 0x100000,
  RF_GREY_PALETTE = 0x200000,
};

// A renderer draws the picture at `surface` (top-left output pixel), rows
// `pitch` bytes apart (signed).
using RendererFn = void (*)(uint8_t* surface, int32_t pitch);

struct FilterRecord {
  const char* title;
  RendererFn renderer;
  const char* key;  // [VIDEO] VIDEO value
  uint32_t flags;   // RF_*
};

inline constexpr unsigned FILTER_COUNT = 15;
// 15 rows and an all-zero end row; [VIDEO] Hide may remove rows (later rows
// move up), so a row is known by its renderer.
extern FilterRecord filters[FILTER_COUNT + 1];

// Applies row config.filter_index: render flags, video mode, palette,
// resampler tables, raster table.
void apply_video_filter();

// The video mode set-up that apply_video_filter runs: the host's
// set_video_mode; tools and tests that draw into plain memory put
// set_headless_video_mode (screen/headless_video.h) in its place.
extern void (*video_mode_setter)();

// Anti-Text64's font trie (filters/font_trie.h), which every raster table
// build remakes while that filter is selected, and the Font Searcher
// (filters/font_searcher.h) that the VIDEO page opens.
void build_font_trie();
void run_font_searcher();

// True when the picture `renderer` draws now follows from the cells of
// video_buffer, the colour tables and the video mode alone: the plain
// Normal, Double, Triple and Quad pictures. Not with NoFlic (a second
// picture takes part) nor in the modes whose renderers read video memory
// themselves (Pentagon 16 colours and 512 x 192, Profi, ATM). The presenter
// need not draw such a picture again while its cells stay the same.
bool picture_follows_cells(RendererFn renderer);

// The renderers of rows 4-14 (display filters).
void render_anti_text64(uint8_t* surface, int32_t pitch);
void render_frame_resampler(uint8_t* surface, int32_t pitch);
void render_tv_emulation(uint8_t* surface, int32_t pitch);
void render_bilinear(uint8_t* surface, int32_t pitch);
void render_vector_scaling(uint8_t* surface, int32_t pitch);
void render_advmame(uint8_t* surface, int32_t pitch);
void render_chunky_overlay(uint8_t* surface, int32_t pitch);
void render_chunky_hw32(uint8_t* surface, int32_t pitch);
void render_chunky16_lowres(uint8_t* surface, int32_t pitch);
void render_chunky16_hires(uint8_t* surface, int32_t pitch);
void render_chunky4x4_truecolor(uint8_t* surface, int32_t pitch);
