// The POKE dialog: a cheat list of decimal address/value pairs, checked as a
// whole and only then written into memory as the CPU sees it.
#pragma once

#include <cstddef>
#include <string>

class Dialog;
struct DialogEvent;

// Handler of "main.pokedialog" and "mon.pokedialog".
void open_poke_dialog();
intptr_t poke_dialog_proc(Dialog& dialog, const DialogEvent& event);

// The list parser. The checking pass (apply false) answers true when every
// pair is valid; otherwise false with `*error_pos` at the caret position the
// dialog shows. The writing pass stores the values through the main CPU's
// current paging.
bool parse_poke_list(const std::string& text, bool apply, size_t* error_pos = nullptr);

// Longest list read from the edit box.
inline constexpr size_t POKE_TEXT_MAX = 1228800;
