// DOS paths on Windows are Windows paths: a drive letter is that drive, or
// the directory GLIMRA_DRIVE_x names for it. The file system matches names
// ignoring case itself, so a path is used as spelled; its CP437 bytes become
// UTF-8, and the wide calls take that. The current directory of each drive is
// kept here, as DOS keeps it; the current drive's is the process's too.
#include "platform/dos_paths.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/drive_words.h"
#include "platform/cp437.h"
#include "platform/utf8_to_cp437.h"
#include "platform/win32/win_text.h"

namespace {

struct DRIVE {
  // Empty only until forget_drives has run; resolve and dos_set_drive take an empty root as no
  // such drive.
  std::string root;                // "C:" or a mapped directory, no trailing separator
  bool mapped = false;             // by GLIMRA_DRIVE_x
  // Empty stands for the root directory.
  std::vector<std::string> dir;    // the current directory's parts (UTF-8)
};

// Indexed by letter - 'A', so a letter must be upper case and checked to be A to Z before it is
// used here.
DRIVE drives[26];
char current_drive = 'C';
// A success does not clear it, so it tells something only right after a call that the host
// refused.
int last_errno = 0;

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string printable(const char* value) {
  std::string out;
  // The cast keeps UTF-8 bytes from 80h up: as a signed char they would be negative and become
  // '?'.
  for (const char* p = value; *p != '\0'; ++p) out += (unsigned char)*p < 0x20 ? '?' : *p;
  return out;
}

std::string host_of(const DRIVE& drive, const std::vector<std::string>& parts) {
  std::string out = drive.root;
  // The separator is needed: to Windows a bare "C:" is the current directory of that drive, not
  // its root.
  if (parts.empty()) return out + "\\";
  for (const std::string& part : parts) out += "\\" + part;
  return out;
}

std::string utf8_part(const char* p, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = uint8_t(p[i]);
    if (byte < 0x80) {
      out += char(byte);
    } else {
      char glyph[4];
      // cp437_utf8 fills glyph while the arguments are evaluated, before append reads it; 94h
      // comes out as C3h B6h.
      out.append(glyph, cp437_utf8(byte, glyph));
    }
  }
  return out;
}

// Folds ASCII letters only; the bytes of longer UTF-8 sequences are compared as they are.
char fold(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

bool same_text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i] == '/' ? '\\' : a[i]) != fold(b[i] == '/' ? '\\' : b[i])) return false;
  return true;
}

// Works on the text alone and never asks the disk. With C: in \BBS, "..\DATA\X.TXT" gives the
// parts DATA and X.TXT. Both outputs are meaningful only when the status is ok.
DOS_STATUS resolve(const char* dos_path, int& drive, std::vector<std::string>& parts) {
  if (dos_path == nullptr) return DOS_STATUS::not_found;
  const char* p = dos_path;
  char letter = current_drive;
  if (p[0] != '\0' && p[1] == ':') {
    letter = ascii_upper(p[0]);
    if (letter < 'A' || letter > 'Z') return DOS_STATUS::no_drive;
    p += 2;
  }
  drive = letter - 'A';
  if (drives[drive].root.empty()) return DOS_STATUS::no_drive;
  if (is_separator(*p)) {
    parts.clear();
  } else {
    // A path without a leading separator starts from the named drive's own directory, so "D:X.TXT"
    // depends on where D: stands, whatever drive is current.
    parts = drives[drive].dir;
  }
  while (*p != '\0') {
    while (is_separator(*p)) ++p;
    const char* start = p;
    while (*p != '\0' && !is_separator(*p)) ++p;
    const size_t length = size_t(p - start);
    // Only separators were left, as at the end of "BBS\".
    if (length == 0) break;
    if (length == 1 && start[0] == '.') continue;
    if (length == 2 && start[0] == '.' && start[1] == '.') {
      // At the root ".." stays at the root, so a path cannot climb above a mapped directory by its
      // spelling.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(utf8_part(start, length));
  }
  return DOS_STATUS::ok;
}

DOS_STATUS copy_out(const std::string& text, char* out, size_t out_size) {
  // All or nothing: a text that does not fit with its terminator leaves out untouched.
  if (text.size() + 1 > out_size) return DOS_STATUS::too_long;
  memcpy(out, text.c_str(), text.size() + 1);
  return DOS_STATUS::ok;
}

DOS_STATUS format_dos(int drive, const std::vector<std::string>& parts, char* out, size_t out_size) {
  std::string text = std::string(1, char('A' + drive)) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string name;
    // False for plain ASCII too, which needs no conversion: the part's own bytes are then used.
    if (!host_name_to_cp437(parts[i], name)) name = parts[i];
    text += (i > 0 ? "\\" : "") + name;
  }
  return copy_out(text, out, out_size);
}

DWORD attributes_of(const std::string& host) { return GetFileAttributesW(wide_of(host).c_str()); }

// Call it straight after the call that failed, before another one can change the error it picks
// up. Causes without a status of their own become host_error, with the errno kept for
// dos_last_errno.
DOS_STATUS refused_status() {
  last_errno = last_errno_now();
  if (last_errno == ENOENT) return DOS_STATUS::not_found;
  if (last_errno == ENOTDIR) return DOS_STATUS::not_directory;
  return DOS_STATUS::host_error;
}

// Gives every letter its plain drive at the root directory. Failed set-ups come back here as well,
// so that no half-read mapping stays in force.
void forget_drives() {
  for (int i = 0; i < 26; ++i) {
    drives[i] = DRIVE();
    drives[i].root = std::string(1, char('A' + i)) + ":";
  }
  current_drive = 'C';
}

bool read_mapping(std::string& message) {
  forget_drives();
  message.clear();
  for (int i = 0; i < 26; i++) {
    wchar_t name[] = L"GLIMRA_DRIVE_?";
    // Index 13 is the '?' in the name.
    name[13] = wchar_t(L'A' + i);
    wchar_t value[HOST_PATH_SIZE];
    // The result is the length when the value fits but the size needed when it does not; in that
    // case the buffer must not be read.
    const DWORD n = GetEnvironmentVariableW(name, value, DWORD(HOST_PATH_SIZE));
    if (n == 0 || n >= HOST_PATH_SIZE) continue;  // unset or empty
    std::string root = utf8_of(value, n);
    while (root.size() > 3 && is_separator(root.back())) root.pop_back();
    const DWORD attributes = attributes_of(root);
    // A drive letter needs its separator, since "D:" alone depends on that drive's current
    // directory. This is why the trimming above stops at three characters. The second form is a
    // network path, \\server\share.
    const bool absolute = (root.size() >= 3 && root[1] == ':' && is_separator(root[2])) ||
                          (root.size() >= 2 && is_separator(root[0]) && is_separator(root[1]));
    if (!absolute || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      // One bad mapping rejects them all. The message is made first, while root is at hand.
      message = bad_drive_message(char('A' + i), printable(root.c_str()));
      forget_drives();
      return false;
    }
    if (is_separator(root.back())) root.pop_back();  // "D:\" as "D:"
    drives[i].root = root;
    drives[i].mapped = true;
  }
  return true;
}

// The drive whose root is the longest prefix of an absolute host path; a
// mapped drive before the letter the path itself names.
bool drive_holding(const std::string& host, int& best, std::string& rest) {
  best = -1;
  size_t best_length = 0;
  for (int i = 0; i < 26; i++) {
    if (!drives[i].mapped) continue;
    const std::string& root = drives[i].root;
    // The root must end where a part ends: C:\BBS holds C:\BBS\X but not C:\BBS2. With C:\BBS\DATA
    // mapped as well, C:\BBS\DATA\X goes to that longer root and leaves "\X" as rest.
    if (host.size() >= root.size() && same_text(host.substr(0, root.size()), root) &&
        (host.size() == root.size() || is_separator(host[root.size()])) &&
        (best < 0 || root.size() > best_length)) {
      best = i;
      best_length = root.size();
    }
  }
  if (best < 0 && host.size() >= 2 && host[1] == ':') {
    const char letter = ascii_upper(host[0]);
    // A mapped letter no longer means the Windows drive of that name. With C: mapped to D:\OLD,
    // the host path C:\TEMP lies on no DOS drive unless another mapping holds it.
    if (letter >= 'A' && letter <= 'Z' && !drives[letter - 'A'].mapped) {
      best = letter - 'A';
      best_length = 2;
    }
  }
  if (best < 0) return false;
  rest = host.substr(best_length);
  return true;
}

std::vector<std::string> split_host(const std::string& rest) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && is_separator(rest[i])) ++i;
    size_t j = i;
    while (j < rest.size() && !is_separator(rest[j])) ++j;
    // Leading, doubled and trailing separators give no empty parts, so "\BBS\\DATA\" splits into
    // BBS and DATA.
    if (j > i) parts.push_back(rest.substr(i, j - i));
    i = j;
  }
  return parts;
}

bool working_dir(std::string& cwd) {
  wchar_t buffer[HOST_PATH_SIZE];
  const DWORD n = GetCurrentDirectoryW(DWORD(HOST_PATH_SIZE), buffer);
  if (n == 0 || n >= HOST_PATH_SIZE) return false;
  cwd = utf8_of(buffer, n);
  return true;
}

// Only the drive that holds cwd gets a directory; the others stay at their roots. Needs the
// mapping read first, and changes nothing when it returns false.
bool start_at(const std::string& cwd) {
  int best = -1;
  std::string rest;
  if (!drive_holding(cwd, best, rest)) return false;
  drives[best].dir = split_host(rest);
  current_drive = char('A' + best);
  return true;
}

}  // namespace

bool dos_init(std::string& message) {
  if (!read_mapping(message)) return false;
  std::string cwd;
  if (!working_dir(cwd)) {
    message = unreadable_cwd_message(last_errno_now());
    forget_drives();
    return false;
  }
  if (!start_at(cwd)) {
    // Collected before forget_drives, which wipes the roots the message lists.
    std::vector<MAPPED_DRIVE> mapped;
    for (int i = 0; i < 26; i++)
      if (drives[i].mapped) mapped.push_back({char('A' + i), drives[i].root});
    message = cwd_off_drives_message(cwd, printable(cwd.c_str()), mapped);
    forget_drives();
    return false;
  }
  return true;
}

bool dos_init_mapping(std::string& message) {
  if (!read_mapping(message)) return false;
  std::string cwd;
  // Unlike dos_init, an unreadable directory or one on no drive is accepted: C: then stays
  // current, at its root.
  if (working_dir(cwd)) (void)start_at(cwd);
  return true;
}

DOS_STATUS dos_to_host(const char* dos_path, char* host_path, size_t host_size) {
  std::string host;
  const DOS_STATUS status = dos_to_host(dos_path, host);
  if (status != DOS_STATUS::ok) return status;
  return copy_out(host, host_path, host_size);
}

DOS_STATUS dos_to_host(const char* dos_path, std::string& host_path) {
  int drive = 0;
  std::vector<std::string> parts;
  const DOS_STATUS status = resolve(dos_path, drive, parts);
  if (status != DOS_STATUS::ok) return status;
  std::string host = host_of(drives[drive], parts);
  // The same limit holds here as for the fixed buffers in this file, even though a string could
  // take more.
  if (host.size() + 1 > HOST_PATH_SIZE) return DOS_STATUS::too_long;
  host_path = host;
  return DOS_STATUS::ok;
}

DOS_STATUS dos_spelled_host(const char* dos_path, char* host_path, size_t host_size) {
  return dos_to_host(dos_path, host_path, host_size);
}

DOS_STATUS dos_full_path(const char* dos_path, char* out, size_t out_size) {
  int drive = 0;
  std::vector<std::string> parts;
  const DOS_STATUS status = resolve(dos_path, drive, parts);
  if (status != DOS_STATUS::ok) return status;
  // The path need not exist: it is only made absolute, with "." and ".." taken out.
  return format_dos(drive, parts, out, out_size);
}

char dos_current_drive() { return current_drive; }

DOS_STATUS dos_set_drive(char letter) {
  letter = ascii_upper(letter);
  if (letter < 'A' || letter > 'Z' || drives[letter - 'A'].root.empty()) return DOS_STATUS::no_drive;
  const DRIVE& drive = drives[letter - 'A'];
  // The process moves first and current_drive follows only on success, so after a refusal the two
  // still agree.
  if (!SetCurrentDirectoryW(wide_of(host_of(drive, drive.dir)).c_str())) {
    last_errno = last_errno_now();
    return DOS_STATUS::host_error;
  }
  current_drive = letter;
  return DOS_STATUS::ok;
}

DOS_STATUS dos_change_dir(const char* dos_path) {
  int drive = 0;
  std::vector<std::string> parts;
  const DOS_STATUS status = resolve(dos_path, drive, parts);
  if (status != DOS_STATUS::ok) return status;
  const std::string host = host_of(drives[drive], parts);
  const DWORD attributes = attributes_of(host);
  if (attributes == INVALID_FILE_ATTRIBUTES) return refused_status();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    last_errno = ENOTDIR;
    return DOS_STATUS::not_directory;
  }
  // For another drive the directory is only remembered; the process goes there when dos_set_drive
  // selects that drive.
  if (char('A' + drive) == current_drive && !SetCurrentDirectoryW(wide_of(host).c_str())) {
    last_errno = last_errno_now();
    return DOS_STATUS::host_error;
  }
  drives[drive].dir = parts;
  return DOS_STATUS::ok;
}

DOS_STATUS dos_current_dir(char* out, size_t out_size) {
  const DRIVE& drive = drives[current_drive - 'A'];
  if (drive.root.empty()) return DOS_STATUS::no_drive;
  return format_dos(current_drive - 'A', drive.dir, out, out_size);
}

bool dos_exists(const char* dos_path) {
  std::string host;
  if (dos_to_host(dos_path, host) != DOS_STATUS::ok) {
    // Zero tells a path that did not resolve from one the host was asked about and refused.
    last_errno = 0;
    return false;
  }
  if (attributes_of(host) != INVALID_FILE_ATTRIBUTES) return true;
  last_errno = last_errno_now();
  return false;
}

DOS_STATUS dos_make_dir(const char* dos_path) {
  int drive = 0;
  std::vector<std::string> parts;
  const DOS_STATUS status = resolve(dos_path, drive, parts);
  if (status != DOS_STATUS::ok) return status;
  // The root directory is there already, so there is nothing to create.
  if (parts.empty()) return DOS_STATUS::ok;
  const std::string host = host_of(drives[drive], parts);
  if (CreateDirectoryW(wide_of(host).c_str(), nullptr)) return DOS_STATUS::ok;
  // An existing directory counts as success; a file of that name does not.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    last_errno = EEXIST;
    const DWORD attributes = attributes_of(host);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
               ? DOS_STATUS::ok
               : DOS_STATUS::not_directory;
  }
  return refused_status();
}

DOS_STATUS dos_dir_empty(const char* dos_path, bool& empty) {
  std::string host;
  const DOS_STATUS status = dos_to_host(dos_path, host);
  if (status != DOS_STATUS::ok) return status;
  const DWORD attributes = attributes_of(host);
  if (attributes == INVALID_FILE_ATTRIBUTES) return refused_status();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    last_errno = ENOTDIR;
    return DOS_STATUS::not_directory;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide_of(host + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return refused_status();
  empty = true;
  do {
    // Every directory may list "." and "..", so they do not count; the first other entry ends the
    // search.
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) empty = false;
  } while (empty && FindNextFileW(search, &found));
  FindClose(search);
  return DOS_STATUS::ok;
}

DOS_STATUS dos_from_host(const char* host_path, char* out, size_t out_size) {
  wchar_t full[HOST_PATH_SIZE];
  // Completes a relative path from the process's directory, by text only, so whether it exists is
  // asked separately below.
  const DWORD n = GetFullPathNameW(wide_of(host_path).c_str(), DWORD(HOST_PATH_SIZE), full, nullptr);
  if (n == 0 || n >= HOST_PATH_SIZE) return DOS_STATUS::too_long;
  const std::string host = utf8_of(full, n);
  if (attributes_of(host) == INVALID_FILE_ATTRIBUTES) {
    last_errno = last_errno_now();
    return DOS_STATUS::not_found;
  }
  int drive = -1;
  std::string rest;
  if (!drive_holding(host, drive, rest)) return DOS_STATUS::no_drive;
  return format_dos(drive, split_host(rest), out, out_size);
}

int dos_last_errno() { return last_errno; }
