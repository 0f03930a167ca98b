// Files written in full before they replace another: a temporary file in
// the same folder, renamed over the target once everything is written.
#pragma once

#include <cstdio>
#include <string>

// Creates and opens (for writing) a new file beside `path`, named after it,
// with the permissions `path` has, or those a new file would get. Answers
// null with errno set when it cannot; `temp_path` gets the file's name.
std::FILE* create_file_beside(const std::string& path, std::string& temp_path);
