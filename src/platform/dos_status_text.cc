/*
 * Gives each DOS_STATUS a fixed phrase to set into a longer message; the strings are literals, so
 * the caller frees nothing.
 */
#include "platform/dos_paths.h"

const char* dos_status_text(DOS_STATUS status) {
  switch (status) {
    case DOS_STATUS::ok: return "done";
    case DOS_STATUS::no_drive: return "the drive is not mapped to a host directory";
    case DOS_STATUS::too_long: return "the path is too long";
    case DOS_STATUS::not_found: return "the directory does not exist";
    case DOS_STATUS::not_directory: return "the path names a file, not a directory";
    case DOS_STATUS::host_error: return "the host refused the request";
  }
  // Reached only by a value that is none of the enumerators.
  return "unknown status";
}
