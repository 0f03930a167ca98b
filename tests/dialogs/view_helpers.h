// Test support for the dialog view on a real display: actions run from the
// view's frame hook by frame number, where the view drew a control, whether
// its place on the screen holds a picture, and a click injected on it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog_model.h"
#include "platform/dialog_view.h"

// What the frame hook does: actions by frame number, for the dialog on top.
inline std::map<unsigned, std::function<void(Dialog&)>> frame_actions;
inline void run_frame_actions(Dialog& top, unsigned frame) {
  auto it = frame_actions.find(frame);
  if (it != frame_actions.end()) it->second(top);
  if (frame > 600) top.end(-2);  // a stuck test ends instead of hanging
}

// What the frame hook does at every frame instead, for tests that wait for
// a state rather than a frame number.
inline std::function<void(Dialog&)> each_frame;
inline void run_each_frame(Dialog& top, unsigned frame) {
  if (each_frame) each_frame(top);
  if (frame > 600) top.end(-2);
}

inline const DialogViewRect* rect_of(int id) {
  for (const DialogViewRect& r : dialog_view_rects())
    if (r.id == id) return &r;
  return nullptr;
}

// A control is drawn when its place on the screenshot holds more than one
// colour (a frame, text, a filled button).
inline bool drawn(int id, const std::string& shot) {
  const DialogViewRect* r = rect_of(id);
  if (!r || r->w <= 0 || r->h <= 0) return false;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!dialog_view_capture(pixels, w, h)) return false;
  dialog_view_screenshot(shot.c_str());
  std::set<uint32_t> colours;
  for (int y = r->y; y < r->y + r->h && y < h; ++y)
    for (int x = r->x; x < r->x + r->w && x < w; ++x) colours.insert(pixels[size_t(y) * w + x] & 0xFFFFFF);
  return colours.size() > 1;
}

inline void click_on(int id) {
  const DialogViewRect* r = rect_of(id);
  ASSERT_TRUE(r) << "control " << id << " not drawn";
  dialog_view_inject_click(r->x + r->w / 2, r->y + r->h / 2);
}
