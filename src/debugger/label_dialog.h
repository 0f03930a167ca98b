// "Jump to Label" (dialog 135): the labels of the pages the machine maps in
// its four windows, narrowed by a filter typed into the list; OK moves the
// disassembly panel's cursor to the chosen label.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/labels.h"

inline constexpr size_t LABEL_FILTER_MAX = 63;

// One "%04X name" row per label in table order, window by window, whose
// byte lies in the 16K page at windows[w] and whose name holds `filter`
// anywhere (case ignored). A page in two windows lists its labels twice.
std::vector<std::string> label_rows(const LabelTable &table, const uint8_t *const windows[4],
                                    const std::string &filter);

// "mon.labels".
void open_label_dialog();
