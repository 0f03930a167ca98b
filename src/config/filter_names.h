// Choosing rows of the filter and render-driver tables by their INI keys
// ([VIDEO] Hide, VIDEO and driver). The tables belong to the video code; it
// lets load_config see them through the accessors below.
#pragma once

#include <cstddef>
#include <cstdint>

// The rows of `filters` before its end row, and of `render_drivers`.
size_t filter_row_count();
const char *filter_row_key(size_t row);
void remove_filter_row(size_t row);  // later rows (and the end row) move up
size_t render_driver_count();
const char *render_driver_key(size_t row);

// [VIDEO] Hide on a list of keys: removes from `keys` (and through
// `remove_row`, when given, from the real table) each row whose key appears in
// the value followed by a character that is neither letter nor digit. The
// value counts up to its first ';'. Returns the new row count.
size_t hide_named_rows(const char *value, const char **keys, size_t count, void (*remove_row)(size_t row));

// The last row whose key begins `value` (any case); 0 when none does. With
// `whole_word` the character behind the key must be neither letter nor digit.
uint32_t select_row_by_key(const char *value, const char *const *keys, size_t count, bool whole_word);
