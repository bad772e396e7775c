// What a path names, from its st_mode, for the seam's own files.
#pragma once

#include <sys/stat.h>

#include "platform/host_file.h"

inline FILE_KIND file_kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FILE_KIND::regular;
  if (S_ISDIR(mode)) return FILE_KIND::directory;
  if (S_ISFIFO(mode)) return FILE_KIND::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FILE_KIND::device;
  if (S_ISSOCK(mode)) return FILE_KIND::socket;
  if (S_ISLNK(mode)) return FILE_KIND::symlink;
  return FILE_KIND::other;
}
