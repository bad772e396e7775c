#include "app/report_names.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/host_file.h"
#include "reports/display_report.h"
#include "reports/plain_report.h"

namespace {

bool same_name(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = ascii_upper(*a), y = ascii_upper(*b);
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

// Letters, digits, the punctuation DOS allows in a name, and the bytes of
// code page 437 above 127.
bool dos_name_char(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// The files and directories the run opens or checks in the BBS main and data
// directories and under MWORK and NWORK: Glimra's directory may be any of them.
const char* const bbs_names[] = {
    "TTPROT.EXE", "SYSDAT1.DAT", "SYSDAT2.DAT", "NODE.DAT",   "USERS.DAT",   "USERS.IDX",
    "ALIAS.IDX",  "USERS.SPM",   "USERS.SPF",   "MCONF.DAT",  "NETWORK.DAT", "FAREA.DAT",
    "DOORS.TMP",  "WHOSON.DAT",  "MWORK",       "NWORK",      "DISPLAY",
};

// M0001.HDR, M12345.TXT: a conference's message files.
bool is_message_file(const char* name) {
  if (ascii_upper(name[0]) != 'M') return false;
  size_t digits = 0;
  const char* p = name + 1;
  for (; *p >= '0' && *p <= '9'; ++p) ++digits;
  return digits >= 4 && (same_name(p, ".HDR") || same_name(p, ".TXT"));
}

// The same host file as one of the BBS main directory's, however it is
// spelled or linked there.
bool is_bbs_main_file(const char* display_file, const char* bbs_dir) {
  if (bbs_dir == nullptr || bbs_dir[0] == '\0') return false;
  const size_t length = std::strlen(bbs_dir);
  const bool separator = bbs_dir[length - 1] == '\\' || bbs_dir[length - 1] == '/';
  for (const char* name : {"TTPROT.EXE", "SYSDAT2.DAT", "NODE.DAT", "SYSDAT1.DAT"}) {
    char path[128];
    int n = std::snprintf(path, sizeof path, "%s%s%s", bbs_dir, separator ? "" : "\\", name);
    if (n > 0 && size_t(n) < sizeof path && host_same_file(display_file, path)) return true;
  }
  return false;
}

// DOS opens these devices whatever the extension: a node showing CON.BBS
// would read the console.
bool is_device_name(const char* name) {
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  char base[9];
  size_t length = 0;
  for (; name[length] != '\0' && name[length] != '.'; ++length) {
    if (length + 1 >= sizeof base) return false;
    base[length] = ascii_upper(name[length]);
  }
  base[length] = '\0';
  for (const char* device : devices)
    if (std::strcmp(base, device) == 0) return true;
  return length == 4 && (std::strncmp(base, "COM", 3) == 0 || std::strncmp(base, "LPT", 3) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

bool is_dos_name(const char* name) {
  size_t base = 0, extension = 0;
  const char* p = name;
  for (; *p != '\0' && *p != '.'; ++p, ++base)
    if (!dos_name_char(static_cast<unsigned char>(*p))) return false;
  if (base < 1 || base > 8) return false;
  if (*p == '\0') return true;
  for (++p; *p != '\0'; ++p, ++extension)
    if (!dos_name_char(static_cast<unsigned char>(*p))) return false;
  return extension >= 1 && extension <= 3;
}

const char* display_name_refusal(const char* display_file, const char* plain_name,
                                 const char* bbs_dir) {
  // The BBS shows the file by this name: without one there is nothing to show.
  if (display_file[0] == '\0') return "is empty";
  if (std::strpbrk(display_file, ":\\/") != nullptr || same_name(display_file, ".") ||
      same_name(display_file, ".."))
    return "is not a plain file name";
  if (!is_dos_name(display_file)) return "is not a DOS file name the BBS's nodes could open";
  if (is_device_name(display_file))
    return "is a DOS device's name: a node opening it would get the device";
  // GLIMRA.$$$: the marker's new text before it is renamed into place; the
  // reports' likewise.
  static const char* const own_files[] = {"GLIMRA.CFG", "GLIMRA.DAT", "GLIMRA.TXT",
                                          "GLIMRA.$$$", DISPLAY_TEMP_NAME, PLAIN_TEMP_NAME};
  for (const char* own : own_files)
    if (same_name(display_file, own)) return "would overwrite Glimra's own file";
  if (same_name(display_file, plain_name)) return "is the plain report's name";
  for (const char* name : bbs_names)
    if (same_name(display_file, name)) return "is the name of one of the BBS's files";
  if (is_message_file(display_file) || is_bbs_main_file(display_file, bbs_dir))
    return "is the name of one of the BBS's files";
  return nullptr;
}

const char* run_display_name_refusal(const RunContext& run) {
  char plain_name[16];
  plain_report_name(run.month_name, run.year2, plain_name, sizeof plain_name);
  return display_name_refusal(run.display_file, plain_name, run.bbs_dir);
}
