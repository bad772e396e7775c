// Directory operations init needs from the platform, which does not offer
// them yet: the DOS MKDIR of one directory, and whether a directory is empty.
// Declared weak so the tool still links without them; init then refuses with
// one clear line instead of writing anything.
#pragma once

#include "platform/dos_paths.h"

__attribute__((weak)) DOS_STATUS dos_make_dir(const char* dos_path);
// ok with `empty` set; not_found, not_directory or host_error otherwise.
__attribute__((weak)) DOS_STATUS dos_dir_empty(const char* dos_path, bool& empty);

inline bool platform_makes_dirs() { return dos_make_dir != nullptr && dos_dir_empty != nullptr; }
