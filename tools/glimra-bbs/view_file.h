// Read-only access to a BBS file for the views: opened "rb" with deny-none
// sharing, so the BBS's nodes keep working and nothing is ever created or
// written; a length that is not a whole number of records is damage.
#pragma once

#include <cstdint>
#include <cstring>

#include "bbs_place.h"
#include "bbsdata/io_shared.h"
#include "tool_errors.h"

enum class VIEW_OPEN {
  ok,
  missing,
  failed,  // already reported
};

template <typename T>
struct VIEW_FILE {
  STREAM stream;
  char path[TOOL_PATH_SIZE] = {};
  int32_t length = 0;
  int32_t count = 0;
  VIEW_FILE() = default;
  VIEW_FILE(const VIEW_FILE&) = delete;
  VIEW_FILE& operator=(const VIEW_FILE&) = delete;
  ~VIEW_FILE() { stream_close(stream); }
};

// Opens and measures the file; reports a damaged or unreadable one.
// A missing file is left to the caller, who knows whether that is damage.
template <typename T>
VIEW_OPEN view_open(VIEW_FILE<T>& file, const char* dos_path) {
  std::snprintf(file.path, sizeof file.path, "%s", dos_path);
  OPEN_STATUS status = shared_open(file.stream, dos_path, "rb", SHARE_DENY_NONE);
  if (status == OPEN_STATUS::missing) return VIEW_OPEN::missing;
  if (status != OPEN_STATUS::ok) {
    tool_fail("cannot open %s for reading (%s)", dos_path,
              status == OPEN_STATUS::bad_path ? "the path cannot be formed on this host"
                                              : host_failure_text(file.stream.file));
    return VIEW_OPEN::failed;
  }
  file.length = file_length(file.stream);
  if (file.length < 0) {
    tool_fail("cannot measure %s", dos_path);
    return VIEW_OPEN::failed;
  }
  if (file.length % int32_t(sizeof(T)) != 0) {
    tool_fail("%s is damaged: its %ld bytes are not a whole number of %zu-byte records",
              dos_path, long(file.length), sizeof(T));
    return VIEW_OPEN::failed;
  }
  file.count = file.length / int32_t(sizeof(T));
  return VIEW_OPEN::ok;
}

// Record n (1-based) into `record`; reports a failed read.
template <typename T>
bool view_read(VIEW_FILE<T>& file, int32_t n, T& record) {
  if (n < 1 || n > file.count) {
    tool_fail("%s has no record %ld", file.path, long(n));
    return false;
  }
  if (!stream_seek(file.stream, int64_t(n - 1) * int64_t(sizeof(T))) ||
      locked_read(&record, sizeof(T), 1, file.stream) != 1) {
    tool_fail("cannot read record %ld of %s (locked by another program, or a read error)",
              long(n), file.path);
    return false;
  }
  return true;
}
