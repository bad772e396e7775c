// Whether this process could write a file, asked without writing: a file is
// opened for writing with no data access change (nothing is written, and
// the open of an existing file never empties it); a new file's directory is
// asked by opening it for adding files. The owner is left empty: Windows
// rights are lists, not a mode, and the advice names the running user.
#include "platform/write_access.h"

#include <windows.h>

#include <cerrno>

#include "platform/dos_paths.h"
#include "platform/win32/win_text.h"

namespace {

// With less sharing, the probe would fail against a handle another process already holds for
// writing or deleting, and would block such opens while it is held itself.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The order of the tests decides names that carry several bits: a junction or a link to a
// directory has both the directory and the reparse bit and counts as a directory, so symlink is
// left for reparse points that are not directories.
FILE_KIND kind_of(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FILE_KIND::directory;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FILE_KIND::symlink;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FILE_KIND::device;
  return FILE_KIND::regular;
}

// 0 when the open is allowed, else the errno.
int try_open(const std::string& host, DWORD access, DWORD flags) {
  // OPEN_EXISTING neither creates nor empties, so a successful open leaves the file as it was.
  // Windows gives a handle on a directory only with FILE_FLAG_BACKUP_SEMANTICS, so callers asking
  // about one must pass it in flags.
  HANDLE h = CreateFileW(wide_of(host).c_str(), access, SHARE_ALL, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_errno_now();
  CloseHandle(h);
  return 0;
}

// A name directly under a drive root keeps its separator: "C:\A.TXT" gives "C:\", because "C:"
// alone would mean the current directory of that drive. "C:\BBS\A.TXT" gives "C:\BBS", and a bare
// name gives ".".
std::string dir_of(const std::string& host) {
  const size_t slash = host.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 2 && host[1] == ':') return host.substr(0, 3);
  return host.substr(0, slash);
}

}  // namespace

// Judges the name itself when it exists and the directory that would hold it otherwise. Apart from
// the failed path lookup, host_path stays filled in on every return, so the caller can name the
// file in its message.
WRITE_ACCESS host_write_access(const char* dos_path, WRITE_KIND kind) {
  WRITE_ACCESS access;
  if (dos_to_host(dos_path, access.host_path) != DOS_STATUS::ok) {
    access.host_path.clear();
    access.error = ENOENT;
    return access;
  }
  const DWORD attributes = GetFileAttributesW(wide_of(access.host_path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    access.exists = true;
    const FILE_KIND found = kind_of(attributes);
    if (found == FILE_KIND::directory) {
      access.is_directory = true;
      access.error = try_open(access.host_path, FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
      access.writable = access.error == 0 && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
      return access;
    }
    // An update passes through the link, as the open in try_open follows it. The other two kinds
    // must not write through a link, so for them it is reported as an obstacle with EINVAL.
    if (found == FILE_KIND::symlink && kind != WRITE_KIND::update) {
      access.stands = "a symbolic link";
      access.error = EINVAL;
      return access;
    }
    if (found == FILE_KIND::device) {
      access.stands = "a device";
      access.error = EINVAL;
      return access;
    }
    // A replace renames a new file over the name, which changes the directory's entries. The
    // question therefore goes to the directory, and the old file is not opened.
    if (kind == WRITE_KIND::replace) {
      access.error = try_open(dir_of(access.host_path), FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
    } else {
      // The read-only attribute is answered as EACCES without an open; otherwise opening the
      // existing file for writing gives the verdict.
      access.error = (attributes & FILE_ATTRIBUTE_READONLY) ? EACCES
                                                            : try_open(access.host_path, GENERIC_WRITE, 0);
    }
    access.writable = access.error == 0;
    return access;
  }
  const std::string dir = dir_of(access.host_path);
  const DWORD dir_attributes = GetFileAttributesW(wide_of(dir).c_str());
  if (dir_attributes == INVALID_FILE_ATTRIBUTES || (dir_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // Separates a directory that is not there (ENOENT) from a path whose parent is something else,
    // such as a file (ENOTDIR).
    access.error = dir_attributes == INVALID_FILE_ATTRIBUTES ? ENOENT : ENOTDIR;
    return access;
  }
  access.error = try_open(dir, FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
  access.writable = access.error == 0;
  return access;
}

// Looks at the name first, then opens a handle with no access rights where the attributes are not
// enough: for a link's target and for the hard link count.
PATH_FACTS host_path_facts(const char* dos_path) {
  PATH_FACTS facts;
  if (dos_to_host(dos_path, facts.host_path) != DOS_STATUS::ok) {
    facts.host_path.clear();
    return facts;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide_of(facts.host_path).c_str(), GetFileExInfoStandard, &data)) {
    const int error = last_errno_now();
    // A missing name is an ordinary answer: exists stays false and error stays 0. Other failures
    // are kept, since they leave open whether the name is there.
    if (error != ENOENT && error != ENOTDIR) facts.error = error;
    return facts;
  }
  facts.exists = true;
  facts.kind = kind_of(data.dwFileAttributes);
  // A name that is not a link is its own target. For a link these two values are provisional and
  // are settled by the open below.
  facts.target_exists = true;
  facts.target_kind = facts.kind == FILE_KIND::symlink ? FILE_KIND::regular : facts.kind;
  if (facts.kind == FILE_KIND::symlink) {
    // What the link leads to, asked of the target itself.
    HANDLE h = CreateFileW(wide_of(facts.host_path).c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    // The open follows the link, so a failure here is taken as a target that is not there. The
    // handle is tested first because info may be queried only through a valid one.
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) {
      facts.target_exists = false;
    } else {
      facts.target_kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FILE_KIND::directory
                                                                             : FILE_KIND::regular;
      // The high half is widened before the shift, since shifting a 32-bit value by 32 is
      // undefined. High 1 and low 5 give 4294967301.
      facts.size = int64_t((uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    }
    // The query can fail on a handle that did open, so the close is decided by the handle and not
    // by target_exists.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return facts;
  }
  facts.size = int64_t((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  if (facts.kind == FILE_KIND::regular) {
    // Its names (hard links): asked of the file's handle.
    HANDLE h = CreateFileW(wide_of(facts.host_path).c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                           0, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    // The attribute data read above holds no link count. If the open or the query fails, links
    // keeps its default of 1 and no error is set.
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info))
      facts.links = int64_t(info.nNumberOfLinks);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  return facts;
}

std::string host_running_user() {
  wchar_t name[256];
  DWORD size = 256;
  if (!GetUserNameW(name, &size) || size == 0) return "this user";
  // On success size counts the terminator too: for "ANN" it is 4, and 3 characters are converted.
  return utf8_of(name, size - 1);
}
