// Where a DOS path leads on the host and why the host refused it: what a
// failure's line on standard error adds to the screen's words.
#pragma once

#include <cstddef>

// One text without a line end, for example
//   "/srv/bbs/TRIBBS/SYSDAT2.DAT: Read-only file system"
//   "/srv/bbs/OLD/SYSDAT1.DAT: No such file or directory (/srv/bbs has no OLD)"
//   "drive D: is not mapped to a host directory (set GLIMRA_DRIVE_D)"
// `error` is the errno of the call that failed, so the reason is that call's;
// 0 when there was none (the path is looked at now: an existing path gives
// its host path alone). For a missing path the text names the first
// component that is not there and the host directory it is missing from; a
// component that is a file where a directory is needed, or a directory that
// may not be entered, is named the same way.
void explain_dos_path(const char* dos_path, int error, char* out, size_t out_size);

// The drive letter a DOS path names ("D:\X" gives 'D'), else the current one.
char dos_path_drive(const char* dos_path);
