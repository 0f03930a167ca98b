// "GS high-level emulation" (dialog 128): the module and samples the
// high-level General Sound holds, with Play (toggles the module or previews
// a sample), Reset, and the commands its interpreter met but does not
// handle, with Clear.
#pragma once

#include <string>
#include <vector>

// The list's rows: the module's title and state (when one is loaded), then
// samples 1 onwards; the unhandled commands as "%02X " each.
std::vector<std::string> gs_dialog_rows();
std::string gs_unhandled_text();

// "mon.gs": a message box unless [SOUND] GSTYPE is BASS.
void open_gs_dialog();
