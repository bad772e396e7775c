// The start-up directory and the BBS main directory. Drive and directory change directly through the
// platform: no command interpreter is ever started.
#pragma once

#include <cstddef>

#include "platform/dos_paths.h"

// The first step of enter_bbs_dir that did not take effect, for the cause of
// a BBS main directory that was not reached.
struct ENTERED {
  DOS_STATUS drive = DOS_STATUS::ok;      // changing to bbs_drive
  DOS_STATUS directory = DOS_STATUS::ok;  // changing into bbs_dir
  int error = 0;                          // errno of the step that failed, or 0
};

// home_dir: 81 bytes, home_drive: 4 bytes. Anything but ok (a directory whose
// DOS path does not fit 80 characters) leaves both empty: the run cannot
// return there, and must not start.
[[nodiscard]] DOS_STATUS capture_home_dir(char* home_dir, char* home_drive);
[[nodiscard]] ENTERED enter_bbs_dir(const char* bbs_drive, const char* bbs_dir);
void return_home(const char* home_drive, const char* home_dir);
