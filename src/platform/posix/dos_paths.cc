// DOS drives and directories over host directories.
//
// Each mapped drive keeps its host root and its current directory as a list
// of components in the host's spelling. Every resolution works on that list
// alone, so ".." can at most empty it: no DOS text names a place above its
// drive's root, and no host path is ever formed by string surgery on a DOS
// text. The host still follows symbolic links inside the drive, and those may
// lead anywhere (a sysop's MWORK on another disk): the opens that create,
// empty or replace a file refuse a link in the last component (host_file.cc).
//
// A path is resolved in fixed storage (PARTS, DIR_LISTING): the run opens
// files per posting, and none of those opens touches the heap. A path that
// does not fit is too_long, never cut.

#include "platform/dos_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/drive_words.h"
#include "platform/cp437.h"
#include "platform/utf8_to_cp437.h"
#include "platform/posix/system_calls.h"

static_assert(HOST_PATH_SIZE == PATH_MAX, "HOST_PATH_SIZE is the host's PATH_MAX");

namespace {

// A host path as a drive's root and the components below it: the text is the
// root, then "/name" for each part (no slash added after a root of "/").
// The counts come first: a short path touches one page of it.
struct PARTS {
  size_t length = 0;
  size_t root_length = 0;
  size_t count = 0;
  char text[PATH_MAX] = "";
  uint16_t before[PATH_MAX / 2] = {};  // the length before part i was added
};

// A name of at most NAME_MAX bytes, with its NUL.
struct NAME {
  char text[NAME_MAX + 1];
  size_t length = 0;
};

void set_root(PARTS& parts, const char* root, size_t length) {
  memcpy(parts.text, root, length);
  parts.text[length] = '\0';
  parts.length = parts.root_length = length;
  parts.count = 0;
}

// Back to the root alone.
void root_only(PARTS& parts) {
  parts.length = parts.root_length;
  parts.text[parts.length] = '\0';
  parts.count = 0;
}

void copy_parts(PARTS& to, const PARTS& from) {
  memcpy(to.text, from.text, from.length + 1);
  to.length = from.length;
  to.root_length = from.root_length;
  to.count = from.count;
  memcpy(to.before, from.before, from.count * sizeof from.before[0]);
}

// False when the host path would not fit.
[[nodiscard]] bool push_part(PARTS& parts, const char* name, size_t length) {
  const bool slash = parts.length == 0 || parts.text[parts.length - 1] != '/';
  if (parts.length + (slash ? 1 : 0) + length >= sizeof parts.text) return false;
  parts.before[parts.count++] = static_cast<uint16_t>(parts.length);
  if (slash) parts.text[parts.length++] = '/';
  memcpy(parts.text + parts.length, name, length);
  parts.length += length;
  parts.text[parts.length] = '\0';
  return true;
}

void pop_part(PARTS& parts) {
  if (parts.count == 0) return;
  parts.length = parts.before[--parts.count];
  parts.text[parts.length] = '\0';
}

// Part i, in host spelling: where it starts in the text and its length.
const char* part_at(const PARTS& parts, size_t i, size_t& length) {
  size_t start = parts.before[i];
  if (parts.text[start] == '/') start++;
  const size_t end = i + 1 < parts.count ? parts.before[i + 1] : parts.length;
  length = end - start;
  return parts.text + start;
}

struct DRIVE {
  bool mapped = false;
  PARTS dir;  // the host root, then the current directory in host spelling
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
bool same_ignoring_case(const char* a, size_t a_length, const char* b, size_t b_length,
                        bool code_page) {
  if (a_length != b_length) return false;
  for (size_t i = 0; i < a_length; i++) {
    if (code_page ? name_fold(a[i]) != name_fold(b[i]) : ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

bool has_high_bytes(const char* name, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (static_cast<unsigned char>(name[i]) >= 0x80) return true;
  return false;
}

// The host spelling of a name that does not exist yet: its CP437 letters as
// UTF-8, the host's own character set (and Samba's default one), so the
// sysop's tools and the share's DOS clients both see the letters. A name
// that is UTF-8 already (a host name CP437 has no form for) stays as it is.
// False when that spelling is longer than a host name may be.
[[nodiscard]] bool new_host_name(const char* dos_name, size_t length, NAME& host) {
  host.length = 0;
  const bool as_spelled = !has_high_bytes(dos_name, length) || is_utf8_text(dos_name, length);
  for (size_t i = 0; i < length; i++) {
    const auto byte = static_cast<unsigned char>(dos_name[i]);
    char glyph[4] = {dos_name[i]};
    const size_t n = as_spelled || byte < 0x80 ? 1 : cp437_utf8(byte, glyph);
    if (host.length + n > NAME_MAX) return false;
    memcpy(host.text + host.length, glyph, n);
    host.length += n;
  }
  host.text[host.length] = '\0';
  return true;
}

// The DOS spelling of a host name: CP437 when the name is UTF-8 that
// converts without loss, else its own bytes (which still lead back to it).
// `out` holds at least `length` bytes; the DOS name is never longer.
size_t dos_name_of(const char* host_name, size_t length, char* out) {
  size_t converted = 0;
  if (host_name_to_cp437(host_name, length, out, converted)) return converted;
  memcpy(out, host_name, length);
  return length;
}

// Strips trailing slashes and doubled ones; keeps "/" for the root. False
// when it is longer than a host path may be.
[[nodiscard]] bool tidy_host_dir(const char* value, PARTS& parts) {
  size_t n = 0;
  for (const char* p = value; *p; p++) {
    if (*p == '/' && n > 0 && parts.text[n - 1] == '/') continue;
    if (n + 1 >= sizeof parts.text) return false;
    parts.text[n++] = *p;
  }
  while (n > 1 && parts.text[n - 1] == '/') n--;
  parts.root_length = n;
  root_only(parts);
  return true;
}

// The host's real path of a directory into `out` (PATH_MAX bytes), or false.
bool real_path(const char* path, char* out) { return sys_realpath(path, out) != nullptr; }

// A value from the environment, fit for a one-line message.
std::string printable(const char* value) {
  std::string out;
  for (const char* p = value; *p && out.size() < 120; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    out += (c < 32 || c == 127) ? '?' : char(c);
  }
  return out;
}

// The entries of a host directory, read in fixed storage (opendir would take
// its buffer from the heap).
struct DIR_LISTING {
  int fd = -1;
  alignas(struct dirent64) char buffer[16384];
  size_t size = 0, at = 0;
};

bool open_listing(DIR_LISTING& listing, const char* dir) {
  listing.fd = sys_open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  listing.size = listing.at = 0;
  return listing.fd >= 0;
}

// The next entry's name, "." and ".." left out; null at the end (or when the
// directory can no longer be read).
const char* next_entry(DIR_LISTING& listing) {
  for (;;) {
    if (listing.at >= listing.size) {
      const ssize_t n = sys_getdents64(listing.fd, listing.buffer, sizeof listing.buffer);
      if (n <= 0) return nullptr;
      listing.size = size_t(n);
      listing.at = 0;
    }
    const auto* entry = reinterpret_cast<const struct dirent64*>(listing.buffer + listing.at);
    listing.at += entry->d_reclen;
    const char* name = entry->d_name;
    if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) return name;
  }
}

void close_listing(DIR_LISTING& listing) {
  if (listing.fd >= 0) sys_close(listing.fd);
  listing.fd = -1;
}

// One listing at a time, and one resolution (the program has one thread):
// `scratch` is the path being resolved, `spelled` its form as spelled.
DIR_LISTING listing;
PARTS scratch, spelled;

enum class MATCH { found, none, too_long };

// The name of `wanted` in the host directory `parts` names, added to parts:
// the exact name when it exists, else an entry whose CP437 form is exactly
// `wanted`, else one equal to it ignoring case (as it is or in CP437); the
// first in byte order wins within each kind. none (parts as they came) when
// there is none, or when the directory cannot be listed.
MATCH match_component(PARTS& parts, const char* wanted, size_t wanted_length) {
  if (!push_part(parts, wanted, wanted_length)) return MATCH::too_long;
  struct stat st;
  if (sys_lstat(parts.text, &st) == 0) return MATCH::found;
  pop_part(parts);
  if (!open_listing(listing, parts.text)) return MATCH::none;
  const bool by_code_page = has_high_bytes(wanted, wanted_length);
  NAME best;
  best.length = 0;
  int best_kind = 3;
  while (const char* name = next_entry(listing)) {
    const size_t length = strlen(name);
    int kind = 3;
    NAME converted;
    if (by_code_page && length <= NAME_MAX &&
        host_name_to_cp437(name, length, converted.text, converted.length)) {
      if (converted.length == wanted_length && memcmp(converted.text, wanted, wanted_length) == 0)
        kind = 1;
      else if (same_ignoring_case(converted.text, converted.length, wanted, wanted_length, true))
        kind = 2;
    }
    // A host name that is not UTF-8 holds CP437 bytes itself (copied from DOS).
    if (kind == 3 && same_ignoring_case(name, length, wanted, wanted_length, !is_utf8_text(name, length)))
      kind = 2;
    if (kind == 3 || length > NAME_MAX) continue;
    if (kind < best_kind || (kind == best_kind && strcmp(name, best.text) < 0)) {
      memcpy(best.text, name, length + 1);
      best.length = length;
      best_kind = kind;
    }
  }
  close_listing(listing);
  if (best_kind == 3) return MATCH::none;
  return push_part(parts, best.text, best.length) ? MATCH::found : MATCH::too_long;
}

enum class STEP { name, end, too_long };

// The next name of a DOS path: empty components and "." are skipped, ".."
// climbs out of the last of `parts`. `p` moves past the name and its
// separators; `name` points into the DOS path.
STEP next_name(const char*& p, PARTS& parts, const char*& name, size_t& length) {
  while (*p != '\0') {
    name = p;
    while (*p != '\0' && !is_separator(*p)) p++;
    length = size_t(p - name);
    while (is_separator(*p)) p++;
    if (length == 0 || (length == 1 && name[0] == '.')) continue;
    if (length == 2 && name[0] == '.' && name[1] == '.') {
      pop_part(parts);
      continue;
    }
    return length > NAME_MAX ? STEP::too_long : STEP::name;
  }
  return STEP::end;
}

// The rest of a DOS path taken as spelled, added to `parts`, without asking
// the disk.
DOS_STATUS spelled_path(PARTS& parts, const char* p) {
  const char* name = nullptr;
  size_t length = 0;
  for (STEP step; (step = next_name(p, parts, name, length)) != STEP::end;) {
    if (step == STEP::too_long || !push_part(parts, name, length)) return DOS_STATUS::too_long;
  }
  return DOS_STATUS::ok;
}

// The path as spelled, parts extended by it, when that host path exists;
// otherwise `parts` are left as they came.
DOS_STATUS exact_path(PARTS& parts, const char* p) {
  copy_parts(spelled, parts);
  if (DOS_STATUS status = spelled_path(spelled, p); status != DOS_STATUS::ok) return status;
  struct stat st;
  if (sys_lstat(spelled.text, &st) != 0) return DOS_STATUS::host_error;
  copy_parts(parts, spelled);
  return DOS_STATUS::ok;
}

// The drive of a DOS path and the parts it starts from (the drive's current
// directory for a relative path); `p` moves past the drive and the root.
DOS_STATUS path_start(const char* dos_path, int& drive_index, PARTS& parts, const char*& p) {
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

  if (is_separator(*p)) {
    p++;
    set_root(parts, drive.dir.text, drive.dir.root_length);
  } else {
    copy_parts(parts, drive.dir);
  }
  return DOS_STATUS::ok;
}

// Resolves a DOS path to its drive and its components in host spelling.
DOS_STATUS resolve(const char* dos_path, int& drive_index, PARTS& parts) {
  const char* p = nullptr;
  if (DOS_STATUS status = path_start(dos_path, drive_index, parts, p); status != DOS_STATUS::ok)
    return status;

  // A path that exists exactly as spelled resolves to itself: every prefix of
  // it then exists as spelled too, which is what the matching below would
  // find one lstat at a time.
  if (exact_path(parts, p) == DOS_STATUS::ok) return DOS_STATUS::ok;

  // Components are matched against the disk while every part before them
  // exists; below a missing one nothing exists to match, so they are taken
  // as spelled, until ".." climbs back onto parts that exist.
  size_t existing = parts.count;
  const char* name = nullptr;
  size_t length = 0;
  for (STEP step; (step = next_name(p, parts, name, length)) != STEP::end;) {
    if (step == STEP::too_long) return DOS_STATUS::too_long;
    if (parts.count < existing) existing = parts.count;
    if (parts.count == existing) {
      const MATCH match = match_component(parts, name, length);
      if (match == MATCH::too_long) return DOS_STATUS::too_long;
      if (match == MATCH::found) {
        existing = parts.count;
        continue;
      }
    }
    NAME host;
    if (!new_host_name(name, length, host) || !push_part(parts, host.text, host.length))
      return DOS_STATUS::too_long;
  }
  return DOS_STATUS::ok;
}

[[nodiscard]] DOS_STATUS copy_out(const char* text, size_t length, char* out, size_t out_size) {
  if (out == nullptr || length + 1 > out_size) return DOS_STATUS::too_long;
  memcpy(out, text, length);
  out[length] = '\0';
  return DOS_STATUS::ok;
}

// Out untouched unless the whole DOS form fits.
DOS_STATUS format_dos(char letter, const PARTS& parts, char* out, size_t out_size) {
  // Each name is no longer in DOS form than in the host's; three more for "C:\".
  static char text[sizeof parts.text + 3];
  size_t n = 0;
  text[n++] = letter;
  text[n++] = ':';
  text[n++] = '\\';
  for (size_t i = 0; i < parts.count; i++) {
    size_t length = 0;
    const char* name = part_at(parts, i, length);
    if (i > 0) text[n++] = '\\';
    n += dos_name_of(name, length, text + n);
  }
  return copy_out(text, n, out, out_size);
}

// The components of a host path below a drive's root, added to parts.
[[nodiscard]] bool push_host_parts(PARTS& parts, const char* rest) {
  while (*rest != '\0') {
    const char* slash = strchr(rest, '/');
    const size_t length = slash == nullptr ? strlen(rest) : size_t(slash - rest);
    if (length > 0 && !push_part(parts, rest, length)) return false;
    rest += length;
    if (*rest == '/') rest++;
  }
  return true;
}

// A refused host call in DOS terms; its errno is kept for dos_last_errno.
DOS_STATUS refused_status() {
  last_errno = errno;
  if (errno == ENOENT) return DOS_STATUS::not_found;
  if (errno == ENOTDIR) return DOS_STATUS::not_directory;
  return DOS_STATUS::host_error;
}

// An unmapped drive's parts are never read (and never touched, so its
// pages stay unused).
void forget_drives() {
  for (DRIVE& drive : drives) {
    if (!drive.mapped) continue;
    drive.mapped = false;
    set_root(drive.dir, "", 0);
  }
  current_drive = 'C';
}

// The drive whose root (as a real path) is the longest prefix of a real host
// path; ties go to the earlier letter. -1 when no drive holds it; `rest` is
// then what lies below that root.
void drive_holding(const char* real_host, int& best, const char*& best_rest) {
  best = -1;
  size_t best_length = 0;
  best_rest = real_host;
  for (int i = 0; i < 26; i++) {
    if (!drives[i].mapped) continue;
    const PARTS& dir = drives[i].dir;
    char as_mapped[PATH_MAX], root[PATH_MAX];
    memcpy(as_mapped, dir.text, dir.root_length);
    as_mapped[dir.root_length] = '\0';
    if (!real_path(as_mapped, root)) continue;
    const size_t length = strlen(root);
    const char* rest = nullptr;
    if (strcmp(root, "/") == 0) {
      rest = real_host;
    } else if (strncmp(real_host, root, length) == 0 &&
               (real_host[length] == '\0' || real_host[length] == '/')) {
      rest = real_host + length;
    }
    if (rest != nullptr && (best < 0 || length > best_length)) {
      best = i;
      best_length = length;
      best_rest = rest;
    }
  }
}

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
    if (value[0] != '/' || sys_stat(value, &st) != 0 || !S_ISDIR(st.st_mode) ||
        !tidy_host_dir(value, drives[i].dir)) {
      message = bad_drive_message(char('A' + i), printable(value));
      forget_drives();
      return false;
    }
    drives[i].mapped = true;
    any = true;
  }
  if (!any) {
    drives['C' - 'A'].mapped = true;
    set_root(drives['C' - 'A'].dir, "/", 1);
  }
  return true;
}

// The working directory's real path into `cwd` (PATH_MAX bytes), or false.
bool working_dir(char* cwd) {
  char cwd_buffer[PATH_MAX];
  if (sys_getcwd(cwd_buffer, sizeof cwd_buffer) == nullptr) return false;
  if (!real_path(cwd_buffer, cwd)) memcpy(cwd, cwd_buffer, strlen(cwd_buffer) + 1);
  return true;
}

// The current drive and directory at the working directory; false when no
// drive holds it.
bool start_at(const char* cwd) {
  int best = -1;
  const char* rest = nullptr;
  drive_holding(cwd, best, rest);
  if (best < 0) return false;
  PARTS& dir = drives[best].dir;
  root_only(dir);
  if (!push_host_parts(dir, rest)) {
    root_only(dir);
    return false;
  }
  current_drive = char('A' + best);
  return true;
}

}  // namespace

bool dos_init(std::string& message) {
  if (!read_mapping(message)) return false;
  char cwd[PATH_MAX];
  if (!working_dir(cwd)) {
    message = unreadable_cwd_message(errno);
    forget_drives();
    return false;
  }
  if (!start_at(cwd)) {
    std::vector<MAPPED_DRIVE> mapped;
    for (int i = 0; i < 26; i++) {
      const PARTS& root = drives[i].dir;
      if (drives[i].mapped) mapped.push_back({char('A' + i), std::string(root.text, root.root_length)});
    }
    message = cwd_off_drives_message(cwd, printable(cwd), mapped);
    forget_drives();
    return false;
  }
  return true;
}

bool dos_init_mapping(std::string& message) {
  if (!read_mapping(message)) return false;
  char cwd[PATH_MAX];
  if (working_dir(cwd)) (void)start_at(cwd);
  return true;
}

DOS_STATUS dos_to_host(const char* dos_path, char* host_path, size_t host_size) {
  int drive = 0;
  DOS_STATUS status = resolve(dos_path, drive, scratch);
  if (status != DOS_STATUS::ok) return status;
  return copy_out(scratch.text, scratch.length, host_path, host_size);
}

DOS_STATUS dos_to_host(const char* dos_path, std::string& host_path) {
  int drive = 0;
  DOS_STATUS status = resolve(dos_path, drive, scratch);
  if (status == DOS_STATUS::ok) host_path.assign(scratch.text, scratch.length);
  return status;
}

DOS_STATUS dos_spelled_host(const char* dos_path, char* host_path, size_t host_size) {
  int drive = 0;
  const char* p = nullptr;
  DOS_STATUS status = path_start(dos_path, drive, scratch, p);
  if (status == DOS_STATUS::ok) status = spelled_path(scratch, p);
  if (status != DOS_STATUS::ok) return status;
  return copy_out(scratch.text, scratch.length, host_path, host_size);
}

DOS_STATUS dos_full_path(const char* dos_path, char* out, size_t out_size) {
  int drive = 0;
  DOS_STATUS status = resolve(dos_path, drive, scratch);
  if (status != DOS_STATUS::ok) return status;
  return format_dos(char('A' + drive), scratch, out, out_size);
}

char dos_current_drive() { return current_drive; }

DOS_STATUS dos_set_drive(char letter) {
  letter = ascii_upper(letter);
  if (letter < 'A' || letter > 'Z') return DOS_STATUS::no_drive;
  DRIVE& drive = drives[letter - 'A'];
  if (!drive.mapped) return DOS_STATUS::no_drive;
  if (sys_chdir(drive.dir.text) != 0) {
    last_errno = errno;
    return DOS_STATUS::host_error;
  }
  current_drive = letter;
  return DOS_STATUS::ok;
}

DOS_STATUS dos_change_dir(const char* dos_path) {
  int drive = 0;
  DOS_STATUS status = resolve(dos_path, drive, scratch);
  if (status != DOS_STATUS::ok) return status;
  struct stat st;
  if (sys_stat(scratch.text, &st) != 0) return refused_status();
  if (!S_ISDIR(st.st_mode)) {
    last_errno = ENOTDIR;
    return DOS_STATUS::not_directory;
  }
  if (char('A' + drive) == current_drive && sys_chdir(scratch.text) != 0) {
    last_errno = errno;
    return DOS_STATUS::host_error;
  }
  copy_parts(drives[drive].dir, scratch);
  return DOS_STATUS::ok;
}

DOS_STATUS dos_current_dir(char* out, size_t out_size) {
  const DRIVE& drive = drives[current_drive - 'A'];
  if (!drive.mapped) return DOS_STATUS::no_drive;
  return format_dos(current_drive, drive.dir, out, out_size);
}

bool dos_exists(const char* dos_path) {
  int drive = 0;
  if (resolve(dos_path, drive, scratch) != DOS_STATUS::ok) {
    last_errno = 0;  // no host call failed
    return false;
  }
  struct stat st;
  if (sys_stat(scratch.text, &st) == 0) return true;
  last_errno = errno;
  return false;
}

DOS_STATUS dos_make_dir(const char* dos_path) {
  int drive = 0;
  DOS_STATUS status = resolve(dos_path, drive, scratch);
  if (status != DOS_STATUS::ok) return status;
  if (scratch.count == 0) return DOS_STATUS::ok;  // a drive's root always exists
  if (sys_mkdir(scratch.text, 0777) == 0) return DOS_STATUS::ok;
  if (errno == EEXIST) {
    last_errno = errno;
    struct stat st;
    return sys_stat(scratch.text, &st) == 0 && S_ISDIR(st.st_mode) ? DOS_STATUS::ok
                                                               : DOS_STATUS::not_directory;
  }
  return refused_status();
}

DOS_STATUS dos_dir_empty(const char* dos_path, bool& empty) {
  int drive = 0;
  DOS_STATUS status = resolve(dos_path, drive, scratch);
  if (status != DOS_STATUS::ok) return status;
  if (!open_listing(listing, scratch.text)) return refused_status();
  empty = next_entry(listing) == nullptr;
  close_listing(listing);
  return DOS_STATUS::ok;
}

DOS_STATUS dos_from_host(const char* host_path, char* out, size_t out_size) {
  char real[PATH_MAX];
  if (!real_path(host_path, real)) {
    last_errno = errno;
    return DOS_STATUS::not_found;
  }
  int drive = -1;
  const char* rest = nullptr;
  drive_holding(real, drive, rest);
  if (drive < 0) return DOS_STATUS::no_drive;
  set_root(scratch, "", 0);
  if (!push_host_parts(scratch, rest)) return DOS_STATUS::too_long;
  return format_dos(char('A' + drive), scratch, out, out_size);
}

int dos_last_errno() { return last_errno; }
