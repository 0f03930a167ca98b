// Frame presentation: locks what the render driver prepared (a surface, a
// texture or the GDI bitmap), lets the selected filter draw into it and shows
// the result (flip, blit, present or copy to the window).
#pragma once

#include <cstdint>

#include "screen/filters.h"

// present_frame() itself is declared in host/host_services.h.

// The renderer of the [VIDEO] VIDEO row.
RendererFn selected_renderer();

// The window's picture may be gone or other than the last one presented (a
// new mode, a move, a resize, an expose, a dialog over it): the next
// present_frame draws and shows all of it.
void forget_shown_picture();

// The client area outside the image black, and the GDI bitmap zeroed.
void clear_gdi_margins();

// The black a cleared overlay starts with: YUY2 black (Y 0, U and V 0x80)
// for a YUY2 overlay, 0 for the RGB layouts.
uint32_t overlay_clear_value(uint32_t pixel16);

// Fills `lines` lines from `surface` with the 32-bit `value`: each line
// `width` pixels of `bpp` bits, rounded up to whole 32-bit words. Nothing when
// either count is zero.
void fill_clear_area(uint8_t *surface, int32_t pitch, uint32_t width, uint32_t bpp, uint32_t lines, uint32_t value);
