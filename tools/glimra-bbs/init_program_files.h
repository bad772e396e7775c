// TTPROT.EXE and the program directory's GLIMRA.CFG and GLIMRA.TXT of a sample BBS.
#pragma once

#include <cstdint>

// TTPROT.EXE, the program marker: an empty file. False (reported) on failure.
[[nodiscard]] bool write_program_marker(const char* main_dir);
// GLIMRA.CFG and GLIMRA.TXT in the program directory. False (reported) on failure.
[[nodiscard]] bool write_program_files(const char* program_dir, const char* main_dir,
                                       int16_t new_level);
