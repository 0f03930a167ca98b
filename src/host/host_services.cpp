// The null host: nothing to show, nothing to read, nothing that blocks.
#include "host/host_services.h"

void (*video_capture_hook)() = capture_nothing;
char dropped_file_name[512];

void init_host() {}
void release_host() {}
void present_frame() {}
bool poll_input(ZxInput&) { return false; }
void stop_sound() {}
void capture_nothing() {}
bool load_libpng() { return true; }
void open_kbd_led_device() {}
void close_kbd_led_device() {}
