// Where a BBS lies: a host directory named on the command line, seen as DOS
// through the drive mapping in effect (GLIMRA_DRIVE_A .. Z, as the run sees it).
#pragma once

#include <cstddef>

#include "platform/dos_paths.h"

// A DOS path of the tool: up to DOS_PATH_CHARS, with room for a trailing "".
constexpr size_t TOOL_PATH_SIZE = DOS_PATH_SIZE + 1;

// Reads the drive mapping from the environment. Host paths are taken from
// any working directory, on a drive or not. Reports and returns false when
// a GLIMRA_DRIVE_x cannot be used.
[[nodiscard]] bool start_drive_mapping();

// The full DOS form of an existing host path ("C:\TRIBBS"). Reports the
// reason and returns false when it has none.
bool dos_form_of(const char* host_dir, char* out, size_t out_size);
// The same for a directory that may not exist yet, nor its parents: the
// nearest one that exists must lie on a drive.
bool dos_form_of_new(const char* host_dir, char* out, size_t out_size);

// The BBS main directory of the views, and its data directory.
struct BBS_PLACE {
  char main_dir[TOOL_PATH_SIZE];   // "C:\TRIBBS"
  char data_path[TOOL_PATH_SIZE];  // as SYSDAT2.DAT names it, or main_dir + "\"
                                   // (see locate_bbs)
};

// Proves host_dir a BBS main directory (TTPROT.EXE and a whole SYSDAT2.DAT)
// and finds its data directory: the one SYSDAT2.DAT names when it holds MWORK
// under the mapping in effect, else the main directory itself (the usual
// layout), with a note on standard error. Reports and returns false otherwise.
bool locate_bbs(const char* host_dir, BBS_PLACE& place);

// dest (TOOL_PATH_SIZE bytes) := dir, "\" unless dir ends in one, name;
// false (reported) when the result does not fit 80 characters.
bool join_dos(char* dest, const char* dir, const char* name);
