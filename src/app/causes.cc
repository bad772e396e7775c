/*
 * Puts the cause of a failure into one line: the DOS path, the host path behind it and the
 * system's reason, with joiner choosing the words between them. For the BBS main directory,
 * bbs_dir_cause goes from the text of the setting through the drive and directory changes to the
 * missing marker, and the first cause that holds is the one told. It also looks at the current
 * drive and directory, so it has to be called before either is changed again.
 */
#include "app/causes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos_paths.h"
#include "platform/error_line.h"
#include "platform/near_dirs.h"
#include "platform/path_cause.h"

namespace {

const char BBS_DIR_WORDS[] = "I can't find your TRIBBS MAIN DIRECTORY";

// ", which is /host/path: reason" after a DOS path, or ": drive D: is not mapped".
const char* joiner(const char* explained) { return explained[0] == '/' ? ", which is " : ": "; }

// The && stops at the first byte that differs, so a text shorter than three bytes is not read past
// its NUL.
bool has_byte_order_mark(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  return p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
}

// The first byte no DOS path holds, or 0.
unsigned char control_byte(const char* text) {
  // Read as unsigned, so a CP437 letter from 0x80 up is not taken for a control byte; as a plain
  // char it could be negative and so below 0x20.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    if (*p < 0x20 || *p == 0x7F) return *p;
  return 0;
}

// A file of the program's own as a full DOS path, or as named.
void full_dos_name(const char* dos_name, char (&full)[DOS_PATH_CHARS + 1]) {
  if (dos_full_path(dos_name, full, sizeof full) != DOS_STATUS::ok)
    std::snprintf(full, sizeof full, "%s", dos_name);
}

}  // namespace

void say_file_cause(const char* words, const char* dos_name, int error, const char* advice) {
  char full[DOS_PATH_CHARS + 1];
  full_dos_name(dos_name, full);
  char explained[600];
  explain_dos_path(dos_name, error, explained, sizeof explained);
  error_line("%s: %s%s%s%s", words, full, joiner(explained), explained, advice);
}

void say_open_cause(const char* words, const char* dos_name, const HOST_FILE& failed,
                    const char* advice) {
  // For a regular file the kind explains nothing, so the errno of the open gives the reason; for
  // anything else the line says what stands there.
  if (failed.kind == FILE_KIND::regular) {
    say_file_cause(words, dos_name, failed.last_errno, advice);
    return;
  }
  char full[DOS_PATH_CHARS + 1];
  full_dos_name(dos_name, full);
  error_line("%s: %s, which is %s: %s; put a plain text file there and run Glimra again%s", words,
             full, host_path_for(dos_name).c_str(), host_failure_text(failed), advice);
}

std::string settings_elsewhere_advice() {
  // There, but not to be read: a cd would not help.
  if (dos_exists("GLIMRA.CFG")) return std::string();
  const std::string here = host_path_for(".");
  if (here.empty()) return std::string();
  const std::string there = host_dir_near(here, "GLIMRA.CFG");
  if (there.empty()) return std::string();
  return "; it is in " + there + ", not here: start Glimra there (cd " + there +
         " first; in a systemd unit, WorkingDirectory=" + there + ")";
}

void bbs_dir_cause(const RunContext& run, const ENTERED& entered, int marker_error, char* out,
                   size_t out_size) {
  const char* dir = run.bbs_dir;
  char explained[600];
  if (dir[0] == '\0') {
    std::snprintf(out, out_size,
                  "%s: line 1 of GLIMRA.CFG is empty; it must name the BBS main directory, "
                  "such as C:\\TRIBBS",
                  BBS_DIR_WORDS);
    return;
  }
  if (has_byte_order_mark(dir)) {
    std::snprintf(out, out_size,
                  "%s: GLIMRA.CFG was saved with a byte-order mark (bytes EF BB BF before "
                  "line 1); save it as plain text without one",
                  BBS_DIR_WORDS);
    return;
  }
  if (unsigned char c = control_byte(dir)) {
    std::snprintf(out, out_size,
                  "%s: line 1 of GLIMRA.CFG holds the control byte 0x%02X; it must be a DOS "
                  "path such as C:\\TRIBBS",
                  BBS_DIR_WORDS, c);
    return;
  }
  if (entered.drive != DOS_STATUS::ok) {
    explain_dos_path(run.bbs_drive, entered.error, explained, sizeof explained);
    std::snprintf(out, out_size, "%s: line 1 of GLIMRA.CFG names %s; %s", BBS_DIR_WORDS, dir,
                  explained);
    return;
  }
  if (entered.directory != DOS_STATUS::ok) {
    explain_dos_path(dir, entered.error, explained, sizeof explained);
    std::snprintf(out, out_size, "%s: line 1 of GLIMRA.CFG names %s%s%s", BBS_DIR_WORDS, dir,
                  joiner(explained), explained);
    return;
  }
  // Both changes can report ok while the run is on another drive: with "d:\TRIBBS" the directory
  // is set on D: but C: stays current, and the marker is then looked for on C:.
  const char drive = dos_path_drive(dir);
  if (drive != dos_current_drive()) {
    std::snprintf(out, out_size,
                  "%s: line 1 of GLIMRA.CFG names %s on drive %c:, but Glimra changes the drive "
                  "only for C:, D:, E: or F: written in capitals, so the current drive stayed %c:",
                  BBS_DIR_WORDS, dir, drive, dos_current_drive());
    return;
  }
  char current[DOS_PATH_CHARS + 1];
  if (dos_current_dir(current, sizeof current) != DOS_STATUS::ok)
    std::snprintf(current, sizeof current, "%s", dir);
  explain_dos_path(".", 0, explained, sizeof explained);
  // What is left is the missing marker. With a marker_error of 0 the line gives the words for
  // ENOENT, not those for "no error".
  std::snprintf(out, out_size,
                "%s: %s (%s) holds no TTPROT.EXE, the BBS's program: %s; line 1 of GLIMRA.CFG "
                "must name the BBS main directory",
                BBS_DIR_WORDS, current, explained,
                std::strerror(marker_error != 0 ? marker_error : ENOENT));
}

void say_bbs_dir_cause(const RunContext& run, const ENTERED& entered, int marker_error) {
  char text[1024];
  bbs_dir_cause(run, entered, marker_error, text, sizeof text);
  error_line("%s", text);
}
