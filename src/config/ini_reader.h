// Our reader of INI files, following the Windows private-profile rules that
// the settings code relies on:
// - section and key names are compared without regard to case;
// - the first section of a name and, in it, the first key of a name win;
// - a key with an empty value is present (it gives "", not the default);
// - values are trimmed, and a value in matching quotes loses them;
// - lines beginning with ';' are comments; a ';' later in a line is text;
// - a whole-section read returns every non-blank line of the section as
//   NUL-ended texts followed by an empty text.
// Files are parsed once and kept until they change on disk. Nothing here
// writes a file.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the value of [section] key into `buffer` (at most size - 1
// characters and a NUL), or `default_value` when the file, section or key is
// missing. Returns the number of characters copied.
size_t ini_read_string(const char *section, const char *key, const char *default_value, char *buffer, size_t size,
                       const char *path);

// The integer value of [section] key: the default when the key is missing or
// its value is empty; otherwise the value as a number (leading blanks, an
// optional sign, decimal digits or a "0x" hexadecimal prefix; reading stops
// at the first other character, so "12abc" is 12 and "abc" is 0). Negative
// values wrap to their unsigned 32-bit form, as the Windows call returns them.
uint32_t ini_read_int(const char *section, const char *key, int32_t default_value, const char *path);

// The whole section: each line as a NUL-ended text ("key=value" with both
// sides trimmed, or the trimmed line as it is), then one more NUL. Only whole
// lines that fit are copied. Returns the number of bytes used, excluding the
// final NUL. An empty or missing section gives two NULs.
size_t ini_read_section(const char *section, char *buffer, size_t size, const char *path);

// Every section name, as ini_read_section lays out its lines.
size_t ini_read_section_names(char *buffer, size_t size, const char *path);

// Forgets the parsed copy of a file (tests rewrite files within one second).
void ini_forget(const char *path);
