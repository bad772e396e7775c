#include "app/preflight.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "bbsdata/data_places.h"
#include "bbsdata/io_shared.h"
#include "msgbase/message_body.h"
#include "platform/dos_paths.h"
#include "platform/host_file.h"
#include "platform/text_file.h"
#include "platform/write_access.h"
#include "reports/display_move.h"
#include "reports/display_report.h"
#include "reports/plain_report.h"

namespace {

// The message files' lengths are 32-bit offsets in the headers and counts.
constexpr int64_t MESSAGE_FILE_LIMIT = INT32_MAX;
constexpr int64_t HEADER_SIZE = 1024;

// A text too long for its field is cut, and says so: it is only ever shown,
// never opened.
void mark_cut(char* text, size_t size) {
  if (size > 4) std::memcpy(text + size - 4, "...", 4);
}

// The screen gets the program's words; the line the system's reason
// (strerror) when a call failed, as every cause line does.
void add(PREFLIGHT& found, const char* dos_path, const char* host_path, const char* reason,
         const char* advice, int error = 0) {
  if (found.count++ >= PREFLIGHT_KEPT) return;
  PREFLIGHT_PROBLEM& p = found.problems[found.count - 1];
  if (std::snprintf(p.words, sizeof p.words, "%s: %s", dos_path, reason) >= int(sizeof p.words))
    mark_cut(p.words, sizeof p.words);
  const char* why = error != 0 ? std::strerror(error) : reason;
  const int length =
      host_path != nullptr && host_path[0] != '\0'
          ? std::snprintf(p.line, sizeof p.line, "%s: %s: %s; %s", dos_path, host_path, why, advice)
          : std::snprintf(p.line, sizeof p.line, "%s: %s; %s", dos_path, why, advice);
  if (length >= int(sizeof p.line)) mark_cut(p.line, sizeof p.line);
}

const char* kind_text(FILE_KIND kind) {
  HOST_FILE shown;
  shown.kind = kind;
  return host_failure_text(shown);
}

// The file at dos_path is written, or created when missing. `room` is what
// one more use adds; a file that cannot take it is refused.
// A link is followed only where the run's open follows it (the message
// files'); Glimra's own files are made anew, never through a link.
void check_writable_file(PREFLIGHT& found, const char* dos_path, int64_t room,
                         const char* missing_advice, bool follow_link = true) {
  const PATH_FACTS facts = host_path_facts(dos_path);
  const char* host = facts.host_path.c_str();
  if (facts.host_path.empty()) {
    add(found, dos_path, nullptr, "the path cannot be used on this host",
        "give the BBS a shorter path");
    return;
  }
  if (facts.error != 0) {
    add(found, dos_path, host, errno_text(facts.error), "let the user Glimra runs as reach it",
        facts.error);
    return;
  }
  if (facts.exists && !follow_link && facts.kind != FILE_KIND::regular) {
    add(found, dos_path, host, kind_text(facts.kind), missing_advice);
    return;
  }
  if (facts.exists && !facts.target_exists) {
    add(found, dos_path, host, "it is a symbolic link that leads nowhere",
        "remove the link or make it lead to the file");
    return;
  }
  if (facts.exists && facts.target_kind != FILE_KIND::regular) {
    add(found, dos_path, host, kind_text(facts.target_kind), missing_advice);
    return;
  }
  const WRITE_ACCESS access = host_write_access(dos_path);
  if (!access.writable) {
    const int error = access.error != 0 ? access.error : EACCES;
    char reason[200];
    std::snprintf(reason, sizeof reason, "%s%s", facts.exists ? "" : "it cannot be created: ",
                  errno_text(error));
    char advice[240];
    std::snprintf(advice, sizeof advice, "let %s write it%s%s%s",
                  host_running_user().c_str(), access.owner.empty() ? "" : " (",
                  access.owner.c_str(), access.owner.empty() ? "" : ")");
    add(found, dos_path, host, reason, advice, facts.exists ? error : 0);
    return;
  }
  if (facts.exists && room > 0 && facts.size > MESSAGE_FILE_LIMIT - room) {
    char advice[160];
    std::snprintf(advice, sizeof advice,
                  "it holds %" PRId64 " bytes; let the BBS's message maintenance make it smaller",
                  facts.size);
    add(found, dos_path, host, "it is too large for one more message (2 GB at most)", advice);
  }
}

void check_message_files(const RunContext& run, PREFLIGHT& found) {
  const int64_t text_room = int64_t(message_body != nullptr ? std::strlen(message_body) : 0) + 1;
  static const struct {
    const char* extension;
    int64_t room;
  } files[] = {{"TXT", 0}, {"HDR", HEADER_SIZE}};
  for (const auto& file : files) {
    char name[32];
    std::snprintf(name, sizeof name, "MWORK\\M%04d.%s", run.conference, file.extension);
    char path[DOS_PATH_SIZE];
    join_path(path, data_places.data_path, name);
    if (path[0] == '\0') continue;  // too long: join_path has said so through error_hook
    check_writable_file(found, path, file.room != 0 ? file.room : text_room,
                        "put the BBS's message file back in its place (a missing one is created)");
  }
}

// In Glimra's own directory, wherever the run stands now.
void own_path(const RunContext& run, const char* name, char* out, size_t out_size) {
  const size_t length = std::strlen(run.home_dir);
  const bool separator = length > 0 && run.home_dir[length - 1] == '\\';
  std::snprintf(out, out_size, "%s%s%s", run.home_dir, separator ? "" : "\\", name);
}

// The move is made after the return to the start-up directory: DISPLAY is
// found from there, not from the BBS main directory the pre-flight stands
// in. Only the start-up's drive is returned to; another drive keeps the
// directory the entry into the BBS gave it, for the move as now.
void display_dir_from_home(const RunContext& run, char* out, size_t out_size) {
  char dir[DOS_PATH_CHARS + 16];
  display_dir_of(run.bbs_dir, dir, sizeof dir);
  const bool has_drive = std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':';
  const char* rest = has_drive ? dir + 2 : dir;
  const char home_letter = run.home_dir[0];
  const bool on_home_drive =
      !has_drive || std::toupper(static_cast<unsigned char>(dir[0])) ==
                        std::toupper(static_cast<unsigned char>(home_letter));
  char joined[2 * DOS_PATH_CHARS + 24];
  if (!on_home_drive) {
    std::snprintf(joined, sizeof joined, "%s", dir);
  } else if (rest[0] == '\\' || rest[0] == '/') {
    std::snprintf(joined, sizeof joined, "%c:%s", home_letter, rest);
  } else {
    own_path(run, rest, joined, sizeof joined);
  }
  if (dos_full_path(joined, out, out_size) != DOS_STATUS::ok)
    std::snprintf(out, out_size, "%s", joined);
}

void check_display_place(const RunContext& run, PREFLIGHT& found) {
  if (run.move_display == 0 || run.display_file[0] == '\0') return;
  char dir[2 * DOS_PATH_CHARS + 24];
  display_dir_from_home(run, dir, sizeof dir);
  const PATH_FACTS facts = host_path_facts(dir);
  const char* host = facts.host_path.c_str();
  const char* advice_off = "or set GLIMRA.CFG line 6 to N to leave the report where it is made";
  char advice[sizeof dir + 160];
  if (!facts.target_exists) {
    std::snprintf(advice, sizeof advice, "make the directory %s, %s", dir, advice_off);
    add(found, dir, host,
        facts.exists ? "it is a symbolic link that leads nowhere" : "the BBS has no DISPLAY directory",
        advice);
    return;
  }
  if (facts.target_kind != FILE_KIND::directory) {
    std::snprintf(advice, sizeof advice, "the BBS's display files belong in a directory there, %s",
                  advice_off);
    add(found, dir, host, "it is not a directory", advice);
    return;
  }
  const WRITE_ACCESS access = host_write_access(dir);
  if (!access.writable) {
    std::snprintf(advice, sizeof advice, "let %s write there, %s", host_running_user().c_str(),
                  advice_off);
    const int error = access.error != 0 ? access.error : EACCES;
    add(found, dir, host, errno_text(error), advice, error);
    return;
  }
  char target[sizeof dir + 16];
  std::snprintf(target, sizeof target, "%s\\%s", dir, run.display_file);
  const PATH_FACTS there = host_path_facts(target);
  if (there.exists && there.kind != FILE_KIND::regular)
    add(found, target, there.host_path.c_str(), kind_text(there.kind),
        "remove it: the move puts the display report there as a file of its own");
}

const char* const OWN_ADVICE =
    "Glimra makes this file anew in its own directory: remove what stands there";

// GLIMRA.DAT is replaced by renaming GLIMRA.$$$ over it, and put back the
// same way: only the directory must be writable, and neither name a directory.
void check_marker(const RunContext& run, PREFLIGHT& found) {
  char path[DOS_PATH_CHARS + 20];
  const WRITE_ACCESS home = host_write_access(run.home_dir);
  if (!home.writable)
    add(found, run.home_dir, home.host_path.c_str(),
        errno_text(home.error != 0 ? home.error : EACCES),
        "GLIMRA.DAT is replaced there: let the user Glimra runs as write in its directory",
        home.error != 0 ? home.error : EACCES);
  for (const char* name : {"GLIMRA.DAT", "GLIMRA.$$$"}) {
    own_path(run, name, path, sizeof path);
    const PATH_FACTS facts = host_path_facts(path);
    if (facts.exists && facts.kind == FILE_KIND::directory)
      add(found, path, facts.host_path.c_str(), kind_text(facts.kind), OWN_ADVICE);
  }
}

// A report is made anew and renamed over its name: a file that has other
// names as well (a hard link another user may have planted) would be parted
// from them, so the run will not take it.
void check_no_other_names(PREFLIGHT& found, const char* dos_path) {
  const PATH_FACTS facts = host_path_facts(dos_path);
  if (facts.exists && facts.kind == FILE_KIND::regular && facts.links > 1)
    add(found, dos_path, facts.host_path.c_str(), HARD_LINK_TEXT, OWN_ADVICE);
}

void check_reports(const RunContext& run, PREFLIGHT& found) {
  char path[DOS_PATH_CHARS + 20];
  char plain[16];
  plain_report_name(run.month_name, run.year2, plain, sizeof plain);
  for (const char* name : {static_cast<const char*>(run.display_file), static_cast<const char*>(plain)}) {
    if (name[0] == '\0') continue;
    own_path(run, name, path, sizeof path);
    check_writable_file(found, path, 0, OWN_ADVICE, false);
    check_no_other_names(found, path);
  }
  // The names they are written under until they are put in place.
  for (const char* name : {PLAIN_TEMP_NAME, DISPLAY_TEMP_NAME}) {
    own_path(run, name, path, sizeof path);
    const PATH_FACTS facts = host_path_facts(path);
    if (facts.exists && facts.kind == FILE_KIND::directory)
      add(found, path, facts.host_path.c_str(), kind_text(facts.kind), OWN_ADVICE);
  }
}

}  // namespace

void preflight(const RunContext& run, PREFLIGHT& found) {
  found.count = 0;
  check_marker(run, found);
  check_reports(run, found);
  check_message_files(run, found);
  check_display_place(run, found);
}

void preflight_marker(const RunContext& run, PREFLIGHT& found) {
  found.count = 0;
  check_marker(run, found);
}
