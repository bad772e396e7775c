// The lock probe for a look that must change nothing, on Windows: LockFileEx
// needs read access only, for a shared lock and for an exclusive one, so two
// read-only handles show whether one's lock keeps the other out.
#include "platform/lock_probe_at.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32/win_text.h"

namespace {

HANDLE open_read(const std::string& host) {
  return CreateFileW(wide_of(host).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD try_lock(HANDLE h, DWORD flags) {
  OVERLAPPED o;
  memset(&o, 0, sizeof o);
  o.Offset = DWORD(LOCK_PROBE_BYTE);
  return LockFileEx(h, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o) ? 0 : GetLastError();
}

}  // namespace

LOCK_PROBE host_probe_locks_read_only_at(const std::string& host, int& errno_out) {
  HANDLE first = open_read(host);
  if (first == INVALID_HANDLE_VALUE) {
    errno_out = last_errno_now();
    return LOCK_PROBE::not_tried;
  }
  HANDLE second = open_read(host);
  if (second == INVALID_HANDLE_VALUE) {
    errno_out = last_errno_now();
    CloseHandle(first);
    return LOCK_PROBE::not_tried;
  }
  LOCK_PROBE result = LOCK_PROBE::works;
  const DWORD shared = try_lock(first, 0);
  if (shared != 0) {
    errno_out = errno_of(shared);
    // Another program holding this very byte is no reason to doubt locks.
    result = shared == ERROR_LOCK_VIOLATION ? LOCK_PROBE::works : LOCK_PROBE::refused;
  } else {
    const DWORD exclusive = try_lock(second, LOCKFILE_EXCLUSIVE_LOCK);
    if (exclusive == 0) {
      result = LOCK_PROBE::not_enforced;
    } else if (exclusive != ERROR_LOCK_VIOLATION) {
      errno_out = errno_of(exclusive);
      result = LOCK_PROBE::refused;
    }
  }
  CloseHandle(second);  // each close releases what that handle locked
  CloseHandle(first);
  return result;
}
