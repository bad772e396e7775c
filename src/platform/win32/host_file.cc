// Host files opened by DOS path on Windows.
//
// OPENS. Every file is opened deny-none (FILE_SHARE_READ | FILE_SHARE_WRITE |
// FILE_SHARE_DELETE), so a node that has a data file open is never refused
// by us, nor we by it, and a report may be moved while it is open.
//
// LOCKS. LockFileEx with LOCKFILE_FAIL_IMMEDIATELY on the handle the transfer
// uses. What Windows guarantees:
//   - A lock belongs to the handle and the process that took it; it conflicts
//     with every other handle's locks, ours included, as DOS SHARE's did.
//   - Locks are mandatory: a read or write through another handle of a
//     region locked exclusively fails with ERROR_LOCK_VIOLATION, so a node
//     that does not lock is still kept out of a record we hold.
//   - Closing the handle, or the process ending, releases its locks (the
//     release after a kill may come late, when the system gets to it).
//   - An unlock must name exactly a range that was locked.
// What it does not guarantee:
//   - Through a network redirector the server enforces the lock; an SMB
//     server that maps it to advisory POSIX locks lets a non-locking program
//     through. Under wine, wineserver turns the lock into a POSIX record lock
//     on the host, which Linux programs see and which sees theirs.
//   - A region past the end of the file can be locked and means nothing
//     about the data there.
#include "platform/host_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos_paths.h"
#include "platform/file_range.h"
#include "platform/file_words.h"
#include "platform/win32/win_text.h"

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Seconds between 1601-01-01 (FILETIME) and 1970-01-01.
constexpr int64_t FILETIME_UNIX_SECONDS = 11644473600LL;

struct OPEN_MODE {
  DWORD access = 0;
  DWORD disposition = 0;
  bool readable = false, writable = false, creates = false;
};

bool mode_of(const char* mode, OPEN_MODE& m) {
  if (mode == nullptr) return false;
  const DWORD rw = GENERIC_READ | GENERIC_WRITE;
  if (strcmp(mode, "rb") == 0) {
    m = {GENERIC_READ, OPEN_EXISTING, true, false, false};
  } else if (strcmp(mode, "r+b") == 0) {
    m = {rw, OPEN_EXISTING, true, true, false};
  } else if (strcmp(mode, "wb") == 0) {
    m = {rw, CREATE_ALWAYS, false, true, true};  // readable too, for a deny-write lock
  } else if (strcmp(mode, "xb") == 0) {
    m = {rw, CREATE_NEW, false, true, true};  // any name already there, a link too, refuses it
  } else if (strcmp(mode, "w+b") == 0) {
    m = {rw, CREATE_ALWAYS, true, true, true};
  } else if (strcmp(mode, "c+b") == 0) {
    m = {rw, OPEN_ALWAYS, true, true, true};
  } else {
    return false;
  }
  return true;
}

DWORD attributes_of(const std::string& host) { return GetFileAttributesW(wide_of(host).c_str()); }

FILE_KIND kind_of_attributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FILE_KIND::directory;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FILE_KIND::symlink;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FILE_KIND::device;
  return FILE_KIND::regular;
}

HANDLE open_host(const std::string& host, DWORD access, DWORD disposition, DWORD flags) {
  return CreateFileW(wide_of(host).c_str(), access, SHARE_ALL, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

OVERLAPPED at(int64_t position) {
  OVERLAPPED o;
  memset(&o, 0, sizeof o);
  o.Offset = DWORD(uint64_t(position) & 0xFFFFFFFFu);
  o.OffsetHigh = DWORD(uint64_t(position) >> 32);
  return o;
}

// Length 0 is "to the end": every byte a signed 64-bit offset can name from
// there (a range past 2^63 is refused, by wine's POSIX locks among others).
void split_length(int64_t position, int64_t length, DWORD& low, DWORD& high) {
  const uint64_t n = length == 0 ? uint64_t(INT64_MAX - position) : uint64_t(length);
  low = DWORD(n & 0xFFFFFFFFu);
  high = DWORD(n >> 32);
}

}  // namespace

std::string host_dir_of(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 2 && path.size() > 1 && path[1] == ':') return path.substr(0, 3);
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

// Windows commits a directory entry with the file system's own journal;
// a directory handle cannot be flushed, so there is nothing to do.
bool host_sync_dir_of(const std::string&) { return true; }

OPEN_STATUS host_open(HOST_FILE& file, const char* dos_path, const char* mode) {
  file = HOST_FILE();
  OPEN_MODE m;
  if (!mode_of(mode, m)) {
    file.last_errno = EINVAL;
    return OPEN_STATUS::bad_path;
  }
  std::string host;
  if (dos_path == nullptr || dos_to_host(dos_path, host) != DOS_STATUS::ok) {
    file.last_errno = ENAMETOOLONG;
    return OPEN_STATUS::bad_path;
  }
  const DWORD before = attributes_of(host);
  if (before != INVALID_FILE_ATTRIBUTES && kind_of_attributes(before) != FILE_KIND::regular &&
      (m.creates || kind_of_attributes(before) != FILE_KIND::symlink)) {
    // A directory always; a link only where the open would write a new file
    // through it.
    file.kind = kind_of_attributes(before);
    file.last_errno = file.kind == FILE_KIND::directory ? EISDIR : EINVAL;
    return OPEN_STATUS::not_file;
  }
  HANDLE handle = open_host(host, m.access, m.disposition, 0);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    file.last_errno = errno_of(error);
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
      case ERROR_INVALID_NAME: return OPEN_STATUS::missing;
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION: return OPEN_STATUS::refused;
      default: return OPEN_STATUS::failed;
    }
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    file.kind = FILE_KIND::device;
    file.last_errno = EINVAL;
    CloseHandle(handle);
    return OPEN_STATUS::not_file;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle, &size)) {
    file.last_errno = last_errno_now();
    CloseHandle(handle);
    return OPEN_STATUS::failed;
  }
  file.opened_length = int64_t(size.QuadPart);
  file.fd = fd_of(handle);
  file.readable = m.readable;
  file.writable = m.writable;
  return OPEN_STATUS::ok;
}

const char* host_errno_words(int error) {
  switch (error) {
    case EAGAIN: return "the file is in use";
    case ENOLCK: return "the disk cannot lock records";
    case EXDEV: return "the file lies on another disk";
    default: return nullptr;
  }
}

int host_close(HOST_FILE& file) {
  if (file.fd < 0) return 0;
  HANDLE handle = handle_of(file.fd);
  bool ok = true;
  if (file.writable && !FlushFileBuffers(handle)) {
    file.last_errno = last_errno_now();
    ok = false;
  }
  if (!CloseHandle(handle) && ok) {
    file.last_errno = last_errno_now();
    ok = false;
  }
  file.fd = -1;
  file.readable = file.writable = false;
  return ok ? 0 : -1;
}

size_t host_read_at(HOST_FILE& file, void* buffer, size_t size, int64_t position) {
  if (!range_usable(file, position)) return 0;
  char* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    OVERLAPPED o = at(position + int64_t(done));
    const DWORD want = DWORD(size - done > 0x40000000 ? 0x40000000 : size - done);
    DWORD got = 0;
    if (!ReadFile(handle_of(file.fd), bytes + done, want, &got, &o)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      file.last_errno = last_errno_now();
      break;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

size_t host_write_at(HOST_FILE& file, const void* buffer, size_t size, int64_t position) {
  if (!range_usable(file, position)) return 0;
  const char* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < size) {
    OVERLAPPED o = at(position + int64_t(done));
    const DWORD want = DWORD(size - done > 0x40000000 ? 0x40000000 : size - done);
    DWORD put = 0;
    if (!WriteFile(handle_of(file.fd), bytes + done, want, &put, &o)) {
      file.last_errno = last_errno_now();
      break;
    }
    if (put == 0) {
      file.last_errno = ENOSPC;
      break;
    }
    done += put;
  }
  return done;
}

bool host_length(HOST_FILE& file, int64_t& length) {
  LARGE_INTEGER size;
  if (file.fd < 0 || !GetFileSizeEx(handle_of(file.fd), &size)) {
    file.last_errno = file.fd < 0 ? EBADF : last_errno_now();
    return false;
  }
  length = int64_t(size.QuadPart);
  return true;
}

bool host_truncate(HOST_FILE& file, int64_t length) {
  if (file.fd < 0 || length < 0) return false;
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = length;
  if (SetFileInformationByHandle(handle_of(file.fd), FileEndOfFileInfo, &end, sizeof end)) return true;
  file.last_errno = last_errno_now();
  return false;
}

bool host_flush(HOST_FILE& file) {
  if (file.fd < 0) {
    file.last_errno = EBADF;
    return false;
  }
  if (FlushFileBuffers(handle_of(file.fd))) return true;
  file.last_errno = last_errno_now();
  return false;
}

LOCK_STATUS host_lock(HOST_FILE& file, int64_t position, int64_t length, bool exclusive) {
  if (!range_usable(file, position, length)) return LOCK_STATUS::failed;
  OVERLAPPED o = at(position);
  DWORD low = 0, high = 0;
  split_length(position, length, low, high);
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(handle_of(file.fd), flags, 0, low, high, &o)) return LOCK_STATUS::locked;
  const DWORD error = GetLastError();
  file.last_errno = errno_of(error);
  switch (error) {
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
    case ERROR_IO_PENDING: return LOCK_STATUS::busy;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_PARAMETER: return LOCK_STATUS::unsupported;
    default: return LOCK_STATUS::failed;
  }
}

bool host_unlock(HOST_FILE& file, int64_t position, int64_t length) {
  if (!range_usable(file, position, length)) return false;
  OVERLAPPED o = at(position);
  DWORD low = 0, high = 0;
  split_length(position, length, low, high);
  if (UnlockFileEx(handle_of(file.fd), 0, low, high, &o)) return true;
  file.last_errno = last_errno_now();
  return false;
}

namespace {

HANDLE probe_open(const std::string& host, bool writable) {
  HANDLE h = open_host(host, GENERIC_READ | (writable ? GENERIC_WRITE : 0), OPEN_EXISTING, 0);
  if (h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// One attempt on the probe byte; 0 when locked, else the Win32 error.
DWORD probe_lock(HANDLE h, bool exclusive) {
  OVERLAPPED o = at(LOCK_PROBE_BYTE);
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(h, flags, 0, 1, 0, &o) ? 0 : GetLastError();
}

bool is_conflict(DWORD error) { return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING; }

}  // namespace

LOCK_PROBE host_probe_locks(const char* dos_path, int& error) {
  error = 0;
  std::string host;
  if (dos_path == nullptr || dos_to_host(dos_path, host) != DOS_STATUS::ok) return LOCK_PROBE::not_tried;
  bool writable = true;
  HANDLE first = probe_open(host, true);
  if (first == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    writable = false;
    first = probe_open(host, false);
  }
  if (first == INVALID_HANDLE_VALUE) return LOCK_PROBE::not_tried;
  HANDLE second = probe_open(host, writable);
  if (second == INVALID_HANDLE_VALUE) {
    CloseHandle(first);
    return LOCK_PROBE::not_tried;
  }
  LOCK_PROBE result = LOCK_PROBE::works;
  const DWORD got = probe_lock(first, writable);
  if (got == 0) {
    if (writable) {
      const DWORD other = probe_lock(second, true);
      if (other == 0) {
        result = LOCK_PROBE::not_enforced;
      } else if (!is_conflict(other)) {
        result = LOCK_PROBE::refused;
        error = errno_of(other);
      }
    }
  } else if (!is_conflict(got)) {
    result = LOCK_PROBE::refused;
    error = errno_of(got);
  }
  CloseHandle(second);  // closing each handle releases what it locked
  CloseHandle(first);
  return result;
}

bool host_get_time(HOST_FILE& file, HOST_TIME& time) {
  FILETIME written;
  if (file.fd < 0 || !GetFileTime(handle_of(file.fd), nullptr, nullptr, &written)) {
    file.last_errno = file.fd < 0 ? EBADF : last_errno_now();
    return false;
  }
  const int64_t ticks = int64_t((uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime);
  time.seconds = ticks / 10000000 - FILETIME_UNIX_SECONDS;
  time.nanoseconds = (ticks % 10000000) * 100;
  return true;
}

bool host_set_time(HOST_FILE& file, const HOST_TIME& time) {
  if (file.fd < 0 || time.nanoseconds < 0 || time.nanoseconds > 999999999) {
    file.last_errno = file.fd < 0 ? EBADF : EINVAL;
    return false;
  }
  const uint64_t ticks = uint64_t((time.seconds + FILETIME_UNIX_SECONDS) * 10000000 + time.nanoseconds / 100);
  FILETIME written;
  written.dwLowDateTime = DWORD(ticks & 0xFFFFFFFFu);
  written.dwHighDateTime = DWORD(ticks >> 32);
  if (SetFileTime(handle_of(file.fd), nullptr, nullptr, &written)) return true;
  file.last_errno = last_errno_now();
  return false;
}

bool host_remove(const char* dos_path) {
  std::string host;
  if (dos_to_host(dos_path, host) != DOS_STATUS::ok) return false;
  return DeleteFileW(wide_of(host).c_str()) != 0;
}

bool host_move(const char* from_dos, const char* to_dos, char* reason, size_t reason_size) {
  std::string from, to;
  if (!move_paths(from_dos, to_dos, from, to, reason, reason_size)) return false;
  const DWORD source = attributes_of(from);
  if (source == INVALID_FILE_ATTRIBUTES) {
    const int error = last_errno_now();
    set_reason(reason, reason_size, error == ENOENT ? "the file does not exist" : errno_text(error));
    return false;
  }
  if (kind_of_attributes(source) != FILE_KIND::regular) {
    HOST_FILE shown;
    shown.kind = kind_of_attributes(source);
    set_reason(reason, reason_size, host_failure_text(shown));
    return false;
  }
  const DWORD target = attributes_of(to);
  if (target != INVALID_FILE_ATTRIBUTES && kind_of_attributes(target) != FILE_KIND::regular) {
    set_reason(reason, reason_size, in_the_way_text(kind_of_attributes(target)));
    return false;
  }
  // Across volumes MoveFileEx copies and removes (MOVEFILE_COPY_ALLOWED);
  // write-through returns only when the move is on the disk.
  if (!MoveFileExW(wide_of(from).c_str(), wide_of(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    set_reason(reason, reason_size, errno_text(last_errno_now()));
    return false;
  }
  return true;
}

bool host_same_file(const char* dos_a, const char* dos_b) {
  std::string a, b;
  if (dos_to_host(dos_a, a) != DOS_STATUS::ok || dos_to_host(dos_b, b) != DOS_STATUS::ok) return false;
  HANDLE ha = open_host(a, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  HANDLE hb = open_host(b, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  bool same = false;
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (ha != INVALID_HANDLE_VALUE && hb != INVALID_HANDLE_VALUE && GetFileInformationByHandle(ha, &ia) &&
      GetFileInformationByHandle(hb, &ib))
    same = ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
  if (ha != INVALID_HANDLE_VALUE) CloseHandle(ha);
  if (hb != INVALID_HANDLE_VALUE) CloseHandle(hb);
  return same;
}
