/*
 * Turns a DOS path into a host path and passes it to the host's read-only lock probe.
 */
#include "platform/lock_probe.h"

#include <cerrno>
#include <string>

#include "platform/dos_paths.h"
#include "platform/lock_probe_at.h"

LOCK_PROBE host_probe_locks_read_only(const char* dos_path, int& errno_out) {
  errno_out = 0;
  std::string host;
  if (dos_to_host(dos_path, host) != DOS_STATUS::ok) {
    // Any failed resolution, an unmapped drive included, is reported as ENOENT.
    errno_out = ENOENT;
    return LOCK_PROBE::not_tried;
  }
  return host_probe_locks_read_only_at(host, errno_out);
}
