// Files written in full before they replace another: a temporary file in
// the same folder, renamed over the target once everything is written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Creates and opens (for writing) a new file beside `path`, named after it,
// with the permissions `path` has, or those a new file would get. Answers
// null with errno set when it cannot; `temp_path` gets the file's name.
std::FILE* create_file_beside(const std::string& path, std::string& temp_path);

// Writes `size` bytes as the whole of `path` through a file beside it, which
// replaces `path` only once every byte reached the disk. False with errno
// set (and `path` as it was) when anything failed.
bool replace_file_with(const std::string& path, const void* data, size_t size);
