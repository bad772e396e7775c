// DOS drives and directories over host directories.
//
// Each mapped drive keeps its host root and its current directory as a list
// of components in the host's spelling. Every resolution works on that list
// alone, so ".." can at most empty it: no DOS text names a place above its
// drive's root, and no host path is ever formed by string surgery on a DOS
// text. The host still follows symbolic links inside the drive, and those may
// lead anywhere (a sysop's MWORK on another disk): the opens that create,
// empty or replace a file refuse a link in the last component (host_file.cc).

#include "platform/dos_paths.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/utf8_to_cp437.h"

namespace {

struct DRIVE {
  bool mapped = false;
  std::string root;  // host directory, no trailing slash ("/" for the host root)
  std::vector<std::string> dir;  // current directory, host spelling
};

DRIVE drives[26];
char current_drive = 'C';
int last_errno = 0;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Upper case for a name: ASCII letters, and the code page's accented letters
// that have a capital in it (ö and Ö, å and Å ...), as DOS folds names.
char name_fold(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x80) return ascii_upper(c);
  const uint32_t code = cp437_code_point(byte);
  // Latin-1's small letters lie 0x20 above their capitals; 0xF7 is the sign ÷.
  if (code < 0xE0 || code > 0xFE || code == 0xF7) return c;
  const int upper = cp437_byte_of(code - 0x20);
  return upper < 0 ? c : static_cast<char>(upper);
}

// Names are compared ignoring ASCII case, and with code_page the case of the
// code page's letters too (never for UTF-8 bytes, whose values mean other
// letters).
bool same_ignoring_case(const std::string& a, const std::string& b, bool code_page) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (code_page ? name_fold(a[i]) != name_fold(b[i]) : ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

bool has_high_bytes(const std::string& name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The host spelling of a name that does not exist yet: its CP437 letters as
// UTF-8, the host's own character set (and Samba's default one), so the
// sysop's tools and the share's DOS clients both see the letters. A name
// that is UTF-8 already (a host name CP437 has no form for) stays as it is.
std::string new_host_name(const std::string& dos_name) {
  if (!has_high_bytes(dos_name) || is_utf8_text(dos_name.data(), dos_name.size()))
    return dos_name;
  std::string host;
  for (char c : dos_name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      host += c;
      continue;
    }
    char glyph[4];
    host.append(glyph, cp437_utf8(byte, glyph));
  }
  return host;
}

// The DOS spelling of a host name: CP437 when the name is UTF-8 that
// converts without loss, else its own bytes (which still lead back to it).
std::string dos_name_of(const std::string& host_name) {
  std::string dos;
  return host_name_to_cp437(host_name, dos) ? dos : host_name;
}

std::string join_host(const std::string& root, const std::vector<std::string>& parts) {
  std::string path = root;
  for (const std::string& part : parts) {
    if (path.empty() || path.back() != '/') path += '/';
    path += part;
  }
  return path;
}

// Strips trailing slashes and doubled ones; keeps "/" for the root.
std::string tidy_host_dir(const char* value) {
  std::string out;
  for (const char* p = value; *p; p++) {
    if (*p == '/' && !out.empty() && out.back() == '/') continue;
    out += *p;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The host's real path of a directory, or empty.
std::string real_path(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string out = real;
  free(real);
  return out;
}

// A value from the environment, fit for a one-line message.
std::string printable(const char* value) {
  std::string out;
  for (const char* p = value; *p && out.size() < 120; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    out += (c < 32 || c == 127) ? '?' : char(c);
  }
  return out;
}

// The name of `wanted` in host directory `dir`: the exact name when it exists,
// else an entry whose CP437 form is exactly `wanted`, else one equal to it
// ignoring case (as it is or in CP437); the first in byte order wins within
// each kind. Empty when there is none, or when `dir` cannot be listed.
std::string match_component(const std::string& dir, const std::string& wanted) {
  std::string exact = join_host(dir, {wanted});
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) return wanted;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return std::string();
  const bool by_code_page = has_high_bytes(wanted);
  std::string best;
  int best_kind = 3;
  while (struct dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    int kind = 3;
    std::string converted;
    if (by_code_page && host_name_to_cp437(name, converted)) {
      if (converted == wanted)
        kind = 1;
      else if (same_ignoring_case(converted, wanted, true))
        kind = 2;
    }
    // A host name that is not UTF-8 holds CP437 bytes itself (copied from DOS).
    if (kind == 3 && same_ignoring_case(name, wanted, !is_utf8_text(name.data(), name.size())))
      kind = 2;
    if (kind == 3) continue;
    if (kind < best_kind || (kind == best_kind && name < best)) {
      best = name;
      best_kind = kind;
    }
  }
  closedir(listing);
  return best;
}

enum class STEP { name, end, too_long };

// The next name of a DOS path: empty components and "." are skipped, ".."
// climbs out of the last of `parts`. `p` moves past the name and its
// separators.
STEP next_name(const char*& p, std::vector<std::string>& parts, std::string& name) {
  while (*p != '\0') {
    const char* start = p;
    while (*p != '\0' && !is_separator(*p)) p++;
    name.assign(start, p);
    while (is_separator(*p)) p++;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    return name.size() > NAME_MAX ? STEP::too_long : STEP::name;
  }
  return STEP::end;
}

// The rest of a DOS path taken as spelled, after `parts`: the parts and the
// host path, without asking the disk.
DOS_STATUS spelled_path(const DRIVE& drive, std::vector<std::string>& spelled, const char* p,
                        std::string& path) {
  std::string name;
  for (STEP step; (step = next_name(p, spelled, name)) != STEP::end;) {
    if (step == STEP::too_long) return DOS_STATUS::too_long;
    spelled.push_back(name);
  }
  path = join_host(drive.root, spelled);
  return path.size() >= PATH_MAX ? DOS_STATUS::too_long : DOS_STATUS::ok;
}

// The path as spelled, parts extended by it, when that host path exists;
// otherwise `parts` and `host` are left as they came.
DOS_STATUS exact_path(const DRIVE& drive, std::vector<std::string>& parts, const char* p,
                      std::string& host) {
  std::vector<std::string> spelled = parts;
  std::string path;
  if (DOS_STATUS status = spelled_path(drive, spelled, p, path); status != DOS_STATUS::ok) return status;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return DOS_STATUS::host_error;
  parts = std::move(spelled);
  host = std::move(path);
  return DOS_STATUS::ok;
}

// The drive of a DOS path and the parts it starts from (the drive's current
// directory for a relative path); `p` moves past the drive and the root.
DOS_STATUS path_start(const char* dos_path, int& drive_index, std::vector<std::string>& parts,
                      const char*& p) {
  if (dos_path == nullptr) {
    last_errno = EINVAL;
    return DOS_STATUS::host_error;
  }
  p = dos_path;
  char letter = current_drive;
  if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') {
    letter = ascii_upper(p[0]);
    p += 2;
  }
  drive_index = letter - 'A';
  const DRIVE& drive = drives[drive_index];
  if (!drive.mapped) return DOS_STATUS::no_drive;

  parts.clear();
  if (is_separator(*p)) {
    p++;
  } else {
    parts = drive.dir;
  }
  return DOS_STATUS::ok;
}

// Resolves a DOS path to its drive and its components in host spelling.
DOS_STATUS resolve(const char* dos_path, int& drive_index, std::vector<std::string>& parts,
                   std::string& host) {
  const char* p = nullptr;
  if (DOS_STATUS status = path_start(dos_path, drive_index, parts, p); status != DOS_STATUS::ok)
    return status;
  const DRIVE& drive = drives[drive_index];

  // A path that exists exactly as spelled resolves to itself: every prefix of
  // it then exists as spelled too, which is what the matching below would
  // find one lstat at a time.
  const char* const rest = p;
  if (exact_path(drive, parts, rest, host) == DOS_STATUS::ok) return DOS_STATUS::ok;
  p = rest;

  // Components before the first missing one are matched against the disk;
  // from there on nothing exists to match, so they are taken as spelled.
  bool matching = true;
  std::string name;
  for (STEP step; (step = next_name(p, parts, name)) != STEP::end;) {
    if (step == STEP::too_long) return DOS_STATUS::too_long;
    if (matching) {
      std::string found = match_component(join_host(drive.root, parts), name);
      if (found.empty()) {
        matching = false;
      } else {
        name = found;
      }
    }
    if (!matching) {
      name = new_host_name(name);
      if (name.size() > NAME_MAX) return DOS_STATUS::too_long;
    }
    parts.push_back(name);
  }

  host = join_host(drive.root, parts);
  if (host.size() >= PATH_MAX) return DOS_STATUS::too_long;
  return DOS_STATUS::ok;
}

DOS_STATUS format_dos(char letter, const std::vector<std::string>& parts, char* out,
                      size_t out_size) {
  std::string text;
  text += letter;
  text += ":\\";
  for (size_t i = 0; i < parts.size(); i++) {
    if (i > 0) text += '\\';
    text += dos_name_of(parts[i]);
  }
  if (out == nullptr || text.size() + 1 > out_size) return DOS_STATUS::too_long;
  memcpy(out, text.c_str(), text.size() + 1);
  return DOS_STATUS::ok;
}

std::vector<std::string> split_host(const std::string& rest) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < rest.size()) {
    size_t slash = rest.find('/', i);
    if (slash == std::string::npos) slash = rest.size();
    if (slash > i) parts.push_back(rest.substr(i, slash - i));
    i = slash + 1;
  }
  return parts;
}

// A refused host call in DOS terms; its errno is kept for dos_last_errno.
DOS_STATUS refused_status() {
  last_errno = errno;
  if (errno == ENOENT) return DOS_STATUS::not_found;
  if (errno == ENOTDIR) return DOS_STATUS::not_directory;
  return DOS_STATUS::host_error;
}

void forget_drives() {
  for (DRIVE& drive : drives) drive = DRIVE();
  current_drive = 'C';
}

// The drive whose root (as a real path) is the longest prefix of a real host
// path; ties go to the earlier letter. -1 when no drive holds it.
void drive_holding(const std::string& real_host, int& best, std::string& best_rest) {
  best = -1;
  size_t best_length = 0;
  for (int i = 0; i < 26; i++) {
    if (!drives[i].mapped) continue;
    std::string root = real_path(drives[i].root);
    if (root.empty()) continue;
    bool holds = false;
    std::string rest;
    if (root == "/") {
      holds = true;
      rest = real_host;
    } else if (real_host.compare(0, root.size(), root) == 0 &&
               (real_host.size() == root.size() || real_host[root.size()] == '/')) {
      holds = true;
      rest = real_host.substr(root.size());
    }
    if (holds && (best < 0 || root.size() > best_length)) {
      best = i;
      best_length = root.size();
      best_rest = rest;
    }
  }
}

}  // namespace

namespace {

// GLIMRA_DRIVE_A .. Z into `drives`, or C: as the host's root when none is set.
bool read_mapping(std::string& message) {
  forget_drives();
  message.clear();

  bool any = false;
  for (int i = 0; i < 26; i++) {
    char name[] = "GLIMRA_DRIVE_?";
    name[13] = char('A' + i);
    const char* value = getenv(name);
    if (value == nullptr || value[0] == '\0') continue;  // empty counts as unset
    struct stat st;
    if (value[0] != '/' || stat(value, &st) != 0 || !S_ISDIR(st.st_mode)) {
      message = std::string(name) + " is \"" + printable(value) +
                "\", which is not an absolute path to an existing directory.";
      forget_drives();
      return false;
    }
    drives[i].mapped = true;
    drives[i].root = tidy_host_dir(value);
    any = true;
  }
  if (!any) {
    drives['C' - 'A'].mapped = true;
    drives['C' - 'A'].root.assign(1, '/');
  }
  return true;
}

// The working directory's real path, or empty.
std::string working_dir() {
  char cwd_buffer[PATH_MAX];
  if (getcwd(cwd_buffer, sizeof cwd_buffer) == nullptr) return std::string();
  std::string cwd = real_path(cwd_buffer);
  return cwd.empty() ? std::string(cwd_buffer) : cwd;
}

// The current drive and directory at the working directory; false when no
// drive holds it.
bool start_at(const std::string& cwd) {
  int best = -1;
  std::string best_rest;
  drive_holding(cwd, best, best_rest);
  if (best < 0) return false;
  current_drive = char('A' + best);
  drives[best].dir = split_host(best_rest);
  return true;
}

}  // namespace

bool dos_init(std::string& message) {
  if (!read_mapping(message)) return false;
  std::string cwd = working_dir();
  if (cwd.empty()) {
    message = std::string("Glimra cannot read its working directory: ") + strerror(errno) + ".";
    forget_drives();
    return false;
  }
  if (!start_at(cwd)) {
    message = "Glimra's directory " + printable(cwd.c_str()) +
              " lies on no drive: set GLIMRA_DRIVE_C (or another drive) to a directory that "
              "holds it.";
    forget_drives();
    return false;
  }
  return true;
}

bool dos_init_mapping(std::string& message) {
  if (!read_mapping(message)) return false;
  std::string cwd = working_dir();
  if (!cwd.empty()) (void)start_at(cwd);
  return true;
}

DOS_STATUS dos_to_host(const char* dos_path, std::string& host_path) {
  int drive = 0;
  std::vector<std::string> parts;
  std::string host;
  DOS_STATUS status = resolve(dos_path, drive, parts, host);
  if (status == DOS_STATUS::ok) host_path = host;
  return status;
}

DOS_STATUS dos_spelled_host(const char* dos_path, std::string& host_path) {
  int drive = 0;
  std::vector<std::string> parts;
  const char* p = nullptr;
  DOS_STATUS status = path_start(dos_path, drive, parts, p);
  if (status == DOS_STATUS::ok) status = spelled_path(drives[drive], parts, p, host_path);
  return status;
}

DOS_STATUS dos_full_path(const char* dos_path, char* out, size_t out_size) {
  int drive = 0;
  std::vector<std::string> parts;
  std::string host;
  DOS_STATUS status = resolve(dos_path, drive, parts, host);
  if (status != DOS_STATUS::ok) return status;
  return format_dos(char('A' + drive), parts, out, out_size);
}

char dos_current_drive() { return current_drive; }

DOS_STATUS dos_set_drive(char letter) {
  letter = ascii_upper(letter);
  if (letter < 'A' || letter > 'Z') return DOS_STATUS::no_drive;
  DRIVE& drive = drives[letter - 'A'];
  if (!drive.mapped) return DOS_STATUS::no_drive;
  std::string host = join_host(drive.root, drive.dir);
  if (chdir(host.c_str()) != 0) {
    last_errno = errno;
    return DOS_STATUS::host_error;
  }
  current_drive = letter;
  return DOS_STATUS::ok;
}

DOS_STATUS dos_change_dir(const char* dos_path) {
  int drive = 0;
  std::vector<std::string> parts;
  std::string host;
  DOS_STATUS status = resolve(dos_path, drive, parts, host);
  if (status != DOS_STATUS::ok) return status;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return refused_status();
  if (!S_ISDIR(st.st_mode)) {
    last_errno = ENOTDIR;
    return DOS_STATUS::not_directory;
  }
  if (char('A' + drive) == current_drive && chdir(host.c_str()) != 0) {
    last_errno = errno;
    return DOS_STATUS::host_error;
  }
  drives[drive].dir = parts;
  return DOS_STATUS::ok;
}

DOS_STATUS dos_current_dir(char* out, size_t out_size) {
  const DRIVE& drive = drives[current_drive - 'A'];
  if (!drive.mapped) return DOS_STATUS::no_drive;
  return format_dos(current_drive, drive.dir, out, out_size);
}

bool dos_exists(const char* dos_path) {
  std::string host;
  if (dos_to_host(dos_path, host) != DOS_STATUS::ok) {
    last_errno = 0;  // no host call failed
    return false;
  }
  struct stat st;
  if (stat(host.c_str(), &st) == 0) return true;
  last_errno = errno;
  return false;
}

DOS_STATUS dos_make_dir(const char* dos_path) {
  int drive = 0;
  std::vector<std::string> parts;
  std::string host;
  DOS_STATUS status = resolve(dos_path, drive, parts, host);
  if (status != DOS_STATUS::ok) return status;
  if (parts.empty()) return DOS_STATUS::ok;  // a drive's root always exists
  if (mkdir(host.c_str(), 0777) == 0) return DOS_STATUS::ok;
  if (errno == EEXIST) {
    last_errno = errno;
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? DOS_STATUS::ok
                                                               : DOS_STATUS::not_directory;
  }
  return refused_status();
}

DOS_STATUS dos_dir_empty(const char* dos_path, bool& empty) {
  int drive = 0;
  std::vector<std::string> parts;
  std::string host;
  DOS_STATUS status = resolve(dos_path, drive, parts, host);
  if (status != DOS_STATUS::ok) return status;
  DIR* listing = opendir(host.c_str());
  if (listing == nullptr) return refused_status();
  empty = true;
  while (struct dirent* entry = readdir(listing)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(listing);
  return DOS_STATUS::ok;
}

DOS_STATUS dos_from_host(const char* host_path, char* out, size_t out_size) {
  std::string real = real_path(host_path);
  if (real.empty()) {
    last_errno = errno;
    return DOS_STATUS::not_found;
  }
  int drive = -1;
  std::string rest;
  drive_holding(real, drive, rest);
  if (drive < 0) return DOS_STATUS::no_drive;
  return format_dos(char('A' + drive), split_host(rest), out, out_size);
}

int dos_last_errno() { return last_errno; }

const char* dos_status_text(DOS_STATUS status) {
  switch (status) {
    case DOS_STATUS::ok: return "done";
    case DOS_STATUS::no_drive: return "the drive is not mapped to a host directory";
    case DOS_STATUS::too_long: return "the path is too long";
    case DOS_STATUS::not_found: return "the directory does not exist";
    case DOS_STATUS::not_directory: return "the path names a file, not a directory";
    case DOS_STATUS::host_error: return "the host refused the request";
  }
  return "unknown status";
}
