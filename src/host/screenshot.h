// Screenshots and video capture: "main.screenshot" saves the shown picture
// once, "main.savevideo" starts and stops saving one picture per emulated
// frame, as [VIDEO] ScrShot says: the raw ZX screen (scr), a 24-bit bitmap
// (bmp) or PNG through libpng loaded at run time. For bmp and png the
// selected filter draws the picture once more into memory, and the
// screenshot converter of the video mode turns it into 24-bit rows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

extern uint32_t screenshot_counter;
extern uint32_t video_counter;
extern uint8_t video_capture_on;

void save_screenshot();       // "main.screenshot"
void toggle_video_capture();  // "main.savevideo"
void capture_video_frame();
// capture_nothing, video_capture_hook and load_libpng: host/host_services.h.
void free_libpng();

// 24-bit rows: temp.out_width pixels of blue, green, red; stride 3 x width
// rounded to 4 bytes.
uint32_t rgb24_stride();

void convert_pal8_to_rgb24(uint8_t *rgb, const uint8_t *source, int32_t pitch);
void convert_rgb32_to_rgb24(uint8_t *rgb, const uint8_t *source, int32_t pitch);
void convert_rgb565_to_rgb24(uint8_t *rgb, const uint8_t *source, int32_t pitch);
void convert_rgb555_to_rgb24(uint8_t *rgb, const uint8_t *source, int32_t pitch);
void convert_yuy2_to_rgb24(uint8_t *rgb, const uint8_t *source, int32_t pitch);

// Write temp.out_width x temp.out_height of 24-bit rows to an open file.
// False when the file could not take them all.
bool write_bmp(std::FILE *file, const uint8_t *rgb);
bool write_png(std::FILE *file, const uint8_t *rgb);

// The picture of the current frame in 24-bit rows, drawn by the selected
// filter (rgb24_stride() x temp.out_height bytes).
std::string render_rgb24();
