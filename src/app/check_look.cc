/*
 * Goes through what the monthly run would do and gathers problems, warnings and facts in one
 * CHECK_REPORT. look_at_start_up sets look_only and puts collect_fatal in error_hook, so a failure
 * that would end the run is listed and ends only the look step in hand. The order of the looks
 * matters, since later ones use what earlier ones left in run_context, data_places and the current
 * directory. Findings are written through the collecting pointer, which is set only while
 * look_at_start_up is at work.
 */
#include "app/check_look.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/anniversary_pass.h"
#include "app/bbs_entry.h"
#include "app/calendar.h"
#include "app/causes.h"
#include "app/identity.h"
#include "app/preflight.h"
#include "app/report_names.h"
#include "app/resume_look.h"
#include "app/run_context.h"
#include "app/run_marker.h"
#include "app/settings.h"
#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "bbsdata/error_hook.h"
#include "bbsdata/io_causes.h"
#include "bbsdata/io_shared.h"
#include "bbsdata/system_files.h"
#include "msgbase/message_body.h"
#include "msgbase/conference.h"
#include "msgbase/message_files.h"
#include "platform/dos_paths.h"
#include "platform/env_notices.h"
#include "platform/printf_format.h"
#include "platform/host.h"
#include "platform/lock_probe.h"
#include "platform/pause.h"
#include "platform/run_lock.h"
#include "platform/text_file.h"
#include "reports/display_move.h"
#include "reports/plain_report.h"
#include "reports/work_dirs.h"

namespace {

// Null again once look_at_start_up returns. The helpers below use it without a test, so none of
// them may be called outside that time.
CHECK_REPORT* collecting = nullptr;
// The step under which problem and collect_fatal file their lines. A look sets it before its first
// finding, or the line would be listed under the step before.
const char* current_step = "";
// The value of look_waits.not_waited at the last held record counted. Only a rise above it tells
// that a new failure is a record that was not waited for.
int not_waited_seen = 0;
constexpr size_t HELD_NAMED = 3;  // records named of those not waited for

// Line ends are cut before the comparison, so the same finding with and without a newline counts
// as one. The step of the first finding stays, and the later one is dropped.
void add_problem(const char* step, const char* text) {
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // A transfer that fails is tried again and said again, and the marker's
  // findings are the pre-flight's too: once is enough.
  for (const CHECK_PROBLEM& p : collecting->problems)
    if (p.text == line) return;
  collecting->problems.push_back({step, line});
}

// Whether a listed problem names this host path (and not only a path below it).
bool already_named(const std::string& host) {
  // An empty path would be found in every text, so it counts as not named.
  if (host.empty()) return false;
  for (const CHECK_PROBLEM& p : collecting->problems) {
    for (size_t at = p.text.find(host); at != std::string::npos; at = p.text.find(host, at + 1)) {
      // The character after the match decides. For /srv/bbs, the text "/srv/bbs: Permission
      // denied" names it, while "/srv/bbs/MWORK" and "/srv/bbs2" name other paths and the search
      // goes on. A match at the very end of the text counts as followed by a blank.
      const char next = at + host.size() < p.text.size() ? p.text[at + host.size()] : ' ';
      if (next != '/' && next != '.' && next != '_' && next != '-' &&
          !std::isalnum(static_cast<unsigned char>(next)))
        return true;
    }
  }
  return false;
}

PRINTF_FORMAT(1, 0) std::string formatted(const char* format, va_list args) {
  if (format == nullptr) return std::string();
  // vsnprintf cuts a longer line at 1023 characters, so a problem or warning is whole only up to
  // there.
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  return text;
}

void problem(const char* format, ...) PRINTF_FORMAT(1, 2);
void problem(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatted(format, args);
  va_end(args);
  add_problem(current_step, text.c_str());
}

// error_hook while looking: the run would have ended here; the look lists it
// and ends the step (error_hook.h).
void collect_fatal(const char* format, ...) {
  // Only the first failure of a step is listed, since the run would have ended there and what
  // follows may just come from it. The noted cause is dropped all the same, so that it is not
  // joined to the failure of a later step.
  if (look_step_ended()) {
    forget_cause();
    return;
  }
  end_look_step();
  va_list args;
  va_start(args, format);
  std::string line = formatted(format, args);
  va_end(args);
  // With the cause and advice the failing step noted, as the run's line on
  // standard error gives them.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // The end of the line picks the joint: "No file!" with a cause becomes "No file! cause", and "No
  // file" becomes "No file: cause".
  if (noted_cause()[0] != '\0') {
    const char last = line.empty() ? ' ' : line.back();
    line += (last == '!' || last == '.') ? " " : ": ";
    line += noted_cause();
  }
  if (noted_advice()[0] != '\0') {
    line += "; ";
    line += noted_advice();
  }
  forget_cause();
  // A record held after the look's waiting was spent: counted, and named
  // with the first few, rather than one problem a record.
  if (look_waits.not_waited > not_waited_seen) {
    // These lines are held back here; look_at_start_up joins them into one problem at the end,
    // under the step where the first was met. A line without " stayed locked" is kept whole, as
    // find then gives npos.
    not_waited_seen = look_waits.not_waited;
    CHECK_REPORT& r = *collecting;
    if (r.held_not_waited++ == 0) r.held_not_waited_step = current_step;
    if (r.held_not_waited_first.size() < HELD_NAMED) {
      r.held_not_waited_first.push_back(line.substr(0, line.find(" stayed locked")));
    }
    return;
  }
  add_problem(current_step, line.c_str());
}

void warning(const char* format, ...) PRINTF_FORMAT(1, 2);
void warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  collecting->warnings.push_back(formatted(format, args));
  va_end(args);
}

// "GLIMRA.TXT: 2 characters have no CP437 form and become "?": U+1F600 on
// line 2, U+2014 on line 5"
void warn_losses(const char* source, const CP437_LOSSES& lost, bool lines) {
  if (lost.count == 0) return;
  std::string text = std::string(source) + ": " + std::to_string(lost.count) +
                     (lost.count == 1 ? " character has no CP437 form and becomes \"?\": "
                                      : " characters have no CP437 form and become \"?\": ");
  // The count takes in every lost character, but only the first CP437_LOSSES_KEPT have their code
  // point and line stored. The loop stops at the smaller of the two, and ", ..." stands for the
  // rest.
  for (int i = 0; i < lost.count && i < CP437_LOSSES_KEPT; ++i) {
    char one[48];
    if (lines)
      std::snprintf(one, sizeof one, "%sU+%04X on line %d", i > 0 ? ", " : "",
                    unsigned(lost.code_point[i]), lost.line[i]);
    else
      std::snprintf(one, sizeof one, "%sU+%04X", i > 0 ? ", " : "", unsigned(lost.code_point[i]));
    text += one;
  }
  if (lost.count > CP437_LOSSES_KEPT) text += ", ...";
  collecting->warnings.push_back(text);
}

// A section that looked_at already denies is passed over, so it keeps the reason it was first
// given.
void not_looked(CHECK_REPORT& r, std::initializer_list<const char*> sections, const char* because) {
  for (const char* section : sections)
    if (r.looked_at(section)) r.not_looked_at.push_back({section, because});
}

// The DOS path stays as it was given when no full one can be made, and host stays empty when no
// host path can be had. Callers test host or dos for being empty, so neither case is an error
// here.
CHECK_PLACE place_of(const char* dos_path) {
  CHECK_PLACE place;
  char full[DOS_PATH_CHARS + 1];
  if (dos_full_path(dos_path, full, sizeof full) == DOS_STATUS::ok) {
    place.dos = full;
  } else {
    place.dos = dos_path;
  }
  std::string host;
  if (dos_to_host(place.dos.c_str(), host) == DOS_STATUS::ok) place.host = host;
  return place;
}

// dir + "\" + name as the DOS path of a file in that directory.
std::string in_dir(const std::string& dir, const char* name) {
  // "C:\GLIMRA" gives "C:\GLIMRA\GLIMRA.DAT", and "C:\" gives "C:\GLIMRA.DAT" without a doubled
  // backslash. An empty dir leaves the bare name.
  if (!dir.empty() && dir.back() != '\\') return dir + "\\" + name;
  return dir + name;
}

// The pointer can lead into place.host, so it holds only while place lives unchanged.
const char* host_or_unknown(const CHECK_PLACE& place) {
  return place.host.empty() ? "(no host path)" : place.host.c_str();
}

// Has to run in Glimra's own directory, as GLIMRA.DAT is opened by its bare name. It also sets
// today and month for the looks after it; a month outside 1 to 12 ends this look before the marker
// is opened.
void look_at_marker(CHECK_REPORT& r, RunContext& run) {
  current_step = "marker";
  std::string host_dir;
  int lock_error = 0;
  switch (current_directory_lock_state(host_dir, lock_error)) {
    case RUN_LOCK::busy:
      problem("another glimra is running in %s (it holds the lock on that directory): a run "
              "started now would be refused",
              host_dir.c_str());
      break;
    case RUN_LOCK::unsupported:
      // The run says the same on standard error and goes on.
      warning("%s cannot be locked (%s): a second glimra started there during the run would "
              "not be refused",
              host_dir.c_str(), std::strerror(lock_error));
      break;
    case RUN_LOCK::held:
      break;
  }
  set_today(run, local_time_now());
  r.today = run.today;
  r.month = run.month;
  if (run.month < 1 || run.month > 12) {
    problem("The system clock gives no date; the run would do nothing");
    return;
  }
  TEXT_FILE file;
  if (text_open_read(file, "GLIMRA.DAT")) {
    r.marker_exists = true;
    // Room for 40 characters of the first line, which are for the report only. The month that
    // decides comes from read_marker_month.
    char first[41];
    if (text_gets(file, first, sizeof first) != nullptr) {
      first[strcspn(first, "\n")] = '\0';
      r.marker_holds = first;
    }
    (void)text_close(file);  // read only: nothing of ours is lost
  } else if (dos_exists("GLIMRA.DAT")) {
    // There, but not to be opened: it still counts as existing, and marker_holds is left as it
    // was.
    r.marker_exists = true;
  }
  // What the marker's write would meet, as the run names it there.
  static PREFLIGHT found;
  preflight_marker(run, found);
  // The count can be higher than the number of lines kept, so both limits are tested.
  for (int i = 0; i < found.count && i < PREFLIGHT_KEPT; ++i) problem("%s", found.problems[i].line);
  const int16_t stored = read_marker_month(run.month);
  r.marker_month = r.marker_exists ? stored : 0;
  const bool month_open = look_at_unfinished_month(r, run.month);
  // In month 5 a marker of 4 lets the run start; a marker of 5 stops it only if it is recent and
  // no unfinished month is open. Below, an unreadable journal is told before the marker, since the
  // run would then change nothing whatever the marker holds.
  r.marker_lets_run = stored != run.month || !r.marker_recent || month_open;
  if (r.journal == "unreadable")
    problem("GLIMRA.JNL, the journal of a run that was cut short, cannot be read: %s; the run "
            "would change nothing",
            r.journal_why.c_str());
  else if (!r.marker_lets_run)
    problem("Already processed the user Anniversary(s) for the month: GLIMRA.DAT holds %d; "
            "delete it to run the month again",
            stored);
}

std::string setting_value(const RunContext& run, int number) {
  switch (number) {
    case 1: return run.bbs_dir;
    case 2: return run.private_flag ? "private" : "public";
    case 3: return std::to_string(run.conference);
    case 4: return std::to_string(run.new_level);
    case 5: return run.display_file;
    case 6: return run.move_display != 0 ? "move" : "stay";
    case 7: return run.row_colour_a;
    default: return run.row_colour_b;
  }
}

void look_at_settings(CHECK_REPORT& r, RunContext& run) {
  current_step = "settings";
  r.settings_place = place_of("GLIMRA.CFG");
  SETTINGS_NOTICES notices{};
  r.settings_found = read_settings(run, notices);
  if (!r.settings_found)
    problem("I can't find your GLIMRA.CFG file! (%s): every setting keeps its default",
            host_or_unknown(r.settings_place));
  // Settings count from 1 and value_line from 0. The list is filled without the settings file too,
  // and then shows the defaults.
  for (int n = 1; n <= SETTINGS_VALUES; ++n)
    r.settings.push_back({n, settings_value_name(n), notices.value_line[n - 1],
                          setting_value(run, n)});
  for (int i = 0; i < notices.count && i < SETTINGS_NOTICES_KEPT; ++i) {
    r.notices.push_back(notices.line[i]);
    // The run takes these values as the DOS program read them, and goes on.
    collecting->warnings.push_back(notices.line[i]);
  }
  if (notices.count > SETTINGS_NOTICES_KEPT)
    warning("GLIMRA.CFG: %d more notices", notices.count - SETTINGS_NOTICES_KEPT);
  if (r.settings_found) warn_losses("GLIMRA.CFG", notices.lost, true);
  // An unfit value is listed as a problem, where the notices above are only warnings.
  for (int i = 0; i < notices.unfit_count; ++i) {
    char text[160];
    settings_unfit_text(notices.unfit[i], text, sizeof text);
    problem("%s", text);
  }
  r.conference = run.conference;
}

// Needs build_calendar first, because the plain report's name is made from month_name and year2.
// The report paths are formed from home_dir, not from the current directory.
void look_at_reports(CHECK_REPORT& r, RunContext& run) {
  current_step = "settings";
  char plain[16];
  plain_report_name(run.month_name, run.year2, plain, sizeof plain);
  r.plain_name = plain;
  r.plain_place = place_of(in_dir(run.home_dir, plain).c_str());
  r.display_name = run.display_file;
  // Without the settings file the run stops before the name is looked at.
  if (r.settings_found || run.display_file[0] != '\0') {
    // A refused name leaves display_place empty, and look_at_access then leaves out the checks of
    // the display report.
    if (const char* refusal = run_display_name_refusal(run)) {
      problem("GLIMRA.CFG line 5: \"%s\" %s", run.display_file, refusal);
    } else {
      r.display_place = place_of(in_dir(run.home_dir, run.display_file).c_str());
    }
  }
  r.display_moved = run.move_display != 0;
  if (r.display_moved && run.display_file[0] != '\0') {
    char dir[DOS_PATH_CHARS + 16];
    display_dir_of(run.bbs_dir, dir, sizeof dir);
    r.display_destination = place_of(in_dir(dir, run.display_file).c_str());
  }
}

// GLIMRA.TXT is named without a directory, so this look has to come before look_at_bbs changes the
// current one. A text that cannot be loaded is a problem, an empty one only a warning.
void look_at_body(CHECK_REPORT& r) {
  current_step = "message text";
  const CHECK_PLACE place = place_of("GLIMRA.TXT");
  switch (load_message_body("GLIMRA.TXT")) {
    case BODY_STATUS::loaded: {
      r.body_status = "loaded";
      r.body = message_body_facts;
      // A blank line is stored as " ": nothing but blanks is an empty message.
      r.body_empty = message_body[std::strspn(message_body, " \t\r\x1a")] == '\0';
      if (r.body_empty) warning("GLIMRA.TXT holds no text: every anniversary message would be empty");
      warn_losses("GLIMRA.TXT", r.body.lost, true);
      return;
    }
    case BODY_STATUS::missing:
      r.body_status = "missing";
      problem("I can't find your GLIMRA.TXT file! (%s)", host_or_unknown(place));
      return;
    case BODY_STATUS::unreadable:
      r.body_status = "unreadable";
      problem("Unable to open:---> GLIMRA.TXT (%s)", host_or_unknown(place));
      return;
    case BODY_STATUS::no_memory:
      r.body_status = "no memory";
      problem("Not enough memory for the message text of GLIMRA.TXT (40,000 bytes)");
      return;
  }
}

// What only the BBS's data files tell.
constexpr std::initializer_list<const char*> DATA_SECTIONS = {"data_files", "conference", "locks",
                                                              "users"};

// Answers true only when the BBS main directory was entered and the data directory was found;
// look_at_data relies on both. Before each false answer the DATA_SECTIONS are marked as not looked
// at, with the reason. The change of directory is left for the caller to undo.
bool look_at_bbs(CHECK_REPORT& r, RunContext& run) {
  current_step = "BBS";
  begin_look_step();
  r.bbs_main = place_of(run.bbs_dir);
  BBS_ENTRY_FACTS facts;
  switch (enter_bbs_main_dir(run, facts)) {
    case BBS_ENTRY::entered:
      break;
    case BBS_ENTRY::no_program_marker: {
      char cause[1024];
      bbs_dir_cause(run, facts.entered, facts.marker_error, cause, sizeof cause);
      problem("%s", cause);
      not_looked(r, DATA_SECTIONS, "the BBS main directory was not reached");
      return false;
    }
    case BBS_ENTRY::work_dir_unusable:
      problem("The BBS main directory cannot be used: %s", dos_status_text(facts.work_dir));
      not_looked(r, DATA_SECTIONS, "the BBS main directory cannot be used");
      return false;
  }
  r.bbs_reached = true;
  // The place formed from the setting gives way to the directory reached, as the entry stored it
  // in work_dir.
  r.bbs_main = place_of(data_places.work_dir);
  // A failure in load_data_path goes through error_hook, which here comes back instead of ending
  // the program. That the list of problems has grown is how the failure is seen.
  const size_t before = r.problems.size();
  load_data_path(sysdat2_file);
  if (r.problems.size() != before) {
    not_looked(r, DATA_SECTIONS, "SYSDAT2.DAT could not be read");
    return false;
  }
  r.data = place_of(data_places.data_path);
  if (r.data.host.empty() || !dos_exists(data_places.data_path)) {
    problem("SYSDAT2.DAT names the data directory %s, which does not exist", data_places.data_path);
    not_looked(r, DATA_SECTIONS, "the data directory was not found");
    return false;
  }
  return true;
}

// Where the run's start-up tries record locks first (read-only here); the
// start-up's own probe then decides, as in the run.
void look_at_locks(CHECK_REPORT& r) {
  // A lock that is refused or not seen settles the answer at once, while "work" from SYSDAT1.DAT
  // can still be overruled by USERS.DAT. If neither file is there or can be tried, r.locks stays
  // as it was.
  char path[DOS_PATH_SIZE];
  for (const char* name : {"SYSDAT1.DAT", "MWORK\\USERS.DAT"}) {
    join_path(path, data_places.data_path, name);
    if (path[0] == '\0' || !dos_exists(path)) continue;
    r.locks_probed = place_of(path);
    int error = 0;
    switch (host_probe_locks_read_only(path, error)) {
      case LOCK_PROBE::works:
        r.locks = "work";
        continue;  // the next file may lie on a mount of its own
      case LOCK_PROBE::refused:
        r.locks = "unsupported";
        r.locks_reason = std::strerror(error);
        return;
      case LOCK_PROBE::not_enforced:
        r.locks = "not seen";
        r.locks_reason = "a second opening does not see the lock";
        return;
      case LOCK_PROBE::not_tried:
        continue;
    }
  }
}

// Each file gets a look step of its own, so a failure with one does not silence the next.
void add_data_file(CHECK_REPORT& r, const char* name, auto& datafile) {
  begin_look_step();
  CHECK_DATA_FILE entry;
  entry.name = name;
  entry.place = place_of(datafile.path);
  entry.exists = datafile.path[0] != '\0' && dos_exists(datafile.path);
  if (entry.exists && !datafile.is_open) {
    // Counted at the start-up and closed again: counted once more, read-only.
    char path[sizeof datafile.path];
    // open is given a copy of the name, not the datafile's own path buffer.
    std::memcpy(path, datafile.path, sizeof path);
    datafile.open(path);
    entry.records = datafile.count();
    datafile.close();
  } else {
    entry.records = datafile.is_open ? datafile.count() : 0;
  }
  if (!entry.exists && datafile.path[0] != '\0') {
    // What the start-up's create would meet, in the words of its open.
    const PATH_FACTS facts = host_path_facts(datafile.path);
    // This stream is not opened; it only carries an errno or a kind of file to note_open_cause. If
    // both keep their starting values, the create would meet nothing and no failure is listed.
    STREAM refused;
    if (!facts.exists) {
      const WRITE_ACCESS access = host_write_access(datafile.path, WRITE_KIND::create);
      if (access.writable)
        warning("%s does not exist: the run would create it empty", entry.place.dos.c_str());
      else
        refused.file.last_errno = access.error != 0 ? access.error : EACCES;
    } else if (facts.kind != FILE_KIND::regular) {
      // A link that leads nowhere: the create never follows a link.
      refused.file.kind = facts.kind;
    }
    if (refused.file.last_errno != 0 || refused.file.kind != FILE_KIND::regular) {
      note_open_cause(refused, datafile.path);
      // error_hook is collect_fatal here, so the failure is listed, control comes back, and the
      // entry is still added below.
      error_hook("Unable to open: %s", datafile.path);
    }
  }
  r.data_files.push_back(entry);
}

// MCONF.DAT, the header file and the text file each get a look step of their own, so that trouble
// with one does not hide trouble with the next.
void look_at_conference(CHECK_REPORT& r, const RunContext& run) {
  current_step = "conference";
  begin_look_step();
  r.conference_checked = true;
  r.conference_count = data_places.conference_count;
  r.conference_valid = check_conference(run.conference);
  // Leaving here keeps header_place and text_place empty, and look_at_data then skips the
  // pre-flight.
  if (!r.conference_valid) return;
  mconf_file.open_default();
  // A failed open comes back here as well, so the record is read only once the file is known to be
  // open.
  if (mconf_file.file.is_open) {
    mconf_file.file.read(run.conference);
    r.last_message_number = mconf_file.file.record.last_message_number.get();
  }
  mconf_file.file.close();
  begin_look_step();
  header_file.open_default(run.conference);
  r.headers = header_file.file.is_open ? header_file.file.count() : 0;
  // Found from here, the BBS main directory, as the pass finds them: a data
  // path of "." names the MWORK beside SYSDAT2.DAT.
  r.header_place = place_of(header_file.file.path);
  header_file.file.close();
  begin_look_step();
  // Opened only to learn the path of the text file, which the stream still holds after the close.
  STREAM text;
  (void)open_message_text(text, int16_t(run.conference), "TXT");
  stream_close(text);
  r.text_place = place_of(text.path);
}

void look_at_sysop(CHECK_REPORT& r, const char* sender) {
  current_step = "users";
  begin_look_step();
  r.sysop_looked_up = true;
  // 0 and 1 follow the order in which the two indexes are passed. The starting -1 gives an empty
  // index name when the sender is in neither.
  int found_in = -1;
  r.sysop_user = user_number_of(users_index, alias_index, sender, &found_in);
  r.sysop_index = found_in == 0 ? "USERS.IDX" : found_in == 1 ? "ALIAS.IDX" : "";
  if (r.sysop_user == -1)
    warning("The sysop \"%s\" is in neither USERS.IDX nor ALIAS.IDX: the sender's posted "
            "count would not be raised",
            sender);
}

void look_at_users(CHECK_REPORT& r, const RunContext& run) {
  current_step = "users";
  begin_look_step();
  DATAFILE<USERSDATA>& file = users_file.file;
  r.users_read = true;
  r.user_count = file.count();
  int32_t number = 1;
  for (; number <= r.user_count; ++number) {
    // One look step for each record: without it the first failure would leave look_step_ended()
    // true, and every user after it would be skipped.
    begin_look_step();
    file.read(number);
    // Held by a node, or unreadable: listed or counted, and the record is
    // still the last one read.
    if (look_step_ended()) continue;
    if (!is_anniversary_user(file.record, run)) continue;
    CHECK_USER user;
    user.number = number;
    char text[81];
    file.record.name.copy_to(text, sizeof text);
    user.name = text;
    char date[10];
    file.record.first_call_date.copy_to(date, sizeof date);
    user.first_call_date = date;
    user.level = file.record.level.get();
    user.new_level = run.new_level;
    r.selected.push_back(user);
  }
  // The loop leaves number one past the last record: 3 users give 4 and so a last_user of 3, and
  // an empty file gives 0.
  r.last_user = number - 1;
}

// The run's own pre-flight, so that what is listed is what the run would meet.
void look_before_the_pass(const RunContext& run) {
  current_step = "pre-flight";
  begin_look_step();
  static PREFLIGHT found;
  preflight(run, found);
  for (int i = 0; i < found.count && i < PREFLIGHT_KEPT; ++i) problem("%s", found.problems[i].line);
}

// Expects that look_at_bbs has answered true and that the settings and the date are in run, since
// the users are chosen by new_level and month.
void look_at_data(CHECK_REPORT& r, RunContext& run, const char* sender) {
  look_at_locks(r);
  current_step = "data files";
  begin_look_step();
  const size_t before = r.problems.size();
  // The run's start-up: its lock probe first, then the files.
  open_data_files();
  bool locks_fail = false;
  for (size_t i = before; i < r.problems.size(); ++i) {
    // The lock failure is known only by the opening words of its line, so these must stay the same
    // as where that line is written. rfind with position 0 tests the start of the text and nothing
    // further on. The problem was filed under "data files" and moves to "locks".
    if (r.problems[i].text.rfind("Record locks do not work", 0) != 0) continue;
    r.problems[i].step = "locks";
    locks_fail = true;
  }
  if (locks_fail) {  // the run ends there; nothing was opened
    not_looked(r, {"data_files", "conference", "users"}, "record locks do not work there");
    return;
  }
  // look_at_access compares these names letter for letter to choose its wording, so a name changed
  // here has to be changed there too.
  add_data_file(r, "SYSDAT1.DAT", sysdat1_file.file);
  add_data_file(r, "MWORK\\USERS.DAT", users_file.file);
  add_data_file(r, "MWORK\\USERS.IDX", users_index.file);
  add_data_file(r, "MWORK\\ALIAS.IDX", alias_index.file);
  add_data_file(r, "MWORK\\USERS.SPM", spm_file.file);
  add_data_file(r, "MWORK\\USERS.SPF", spf_file.file);
  add_data_file(r, "MWORK\\MCONF.DAT", mconf_file.file);
  add_data_file(r, "MWORK\\FAREA.DAT", farea_file.file);
  look_at_conference(r, run);
  // In the run's order: the pre-flight comes before the pass reads a user.
  if (r.conference_valid) look_before_the_pass(run);
  // Neither of these two needs a valid conference, so they run even when the pre-flight was left
  // out.
  look_at_sysop(r, sender);
  look_at_users(r, run);
}

// The entry goes into the access list in every case; the problem is added only when the path is
// not writable and no earlier problem named it. So the list stays whole even where the fault is
// told under another step.
void add_access(CHECK_REPORT& r, const char* what, const std::string& dos, bool directory,
                WRITE_KIND kind = WRITE_KIND::update) {
  CHECK_ACCESS entry;
  entry.what = what;
  entry.place = place_of(dos.c_str());
  entry.wants_directory = directory;
  entry.by_rename = kind == WRITE_KIND::replace;
  entry.access = host_write_access(entry.place.dos.c_str(), kind);
  WRITE_ACCESS& a = entry.access;
  // The wrong kind overrules what host_write_access found: a file where a directory is needed
  // gives ENOTDIR, a directory where a file is needed EISDIR. Where stands is set, its own words
  // give the reason instead.
  if (a.exists && a.stands == nullptr && a.is_directory != directory) {
    a.writable = false;
    a.error = directory ? ENOTDIR : EISDIR;
  }
  // The run makes no directory: one it needs must be there.
  if (directory && !a.exists && a.error == 0) {
    a.writable = false;
    a.error = ENOENT;
  }
  // Named by an earlier step (the marker, the data files, the pre-flight),
  // which is where the run meets it: listed once, there. What a rename
  // replaces is its directory.
  const std::string& host = entry.place.host;
  // For /srv/glimra/GLIMRA.DAT an earlier problem that names /srv/glimra is enough, because a
  // rename writes to that directory.
  const bool named = already_named(host) ||
                     (entry.by_rename && host.rfind('/') != std::string::npos &&
                      already_named(host.substr(0, host.rfind('/'))));
  if (!a.writable && !named) {
    char mode[16] = "";
    if (!a.owner.empty()) std::snprintf(mode, sizeof mode, "%04o", a.mode);
    // For a file that is not there yet, or one to be replaced, the owner shown is called the
    // directory's, not the file's.
    const bool of_directory = !a.exists || entry.by_rename;
    const std::string reason = a.stands != nullptr ? std::string(a.stands) + " stands there"
                                                   : std::strerror(a.error != 0 ? a.error : EACCES);
    problem("The run cannot write %s (%s), %s: %s; it runs as %s%s%s%s%s", entry.place.dos.c_str(),
            host_or_unknown(entry.place), what, reason.c_str(), r.running_user.c_str(),
            a.owner.empty() ? "" : ", ",
            a.owner.empty() ? "" : (of_directory ? "directory owner " : "owner "), a.owner.c_str(),
            a.owner.empty() ? "" : (std::string(", mode ") + mode).c_str());
  }
  r.access.push_back(entry);
}

// Runs after return_home and works from the full paths that the earlier looks stored; an empty one
// leaves its check out. running_user is set first because add_access puts it into the problem
// line.
void look_at_access(CHECK_REPORT& r, const RunContext& run) {
  current_step = "access";
  r.running_user = host_running_user();
  const std::string home = run.home_dir;
  // A new GLIMRA.DAT is renamed over the old one: its directory is written.
  add_access(r, "replaced with this month (a new file renamed over it)", in_dir(home, "GLIMRA.DAT"),
             false, WRITE_KIND::replace);
  if (!r.plain_place.dos.empty())
    add_access(r, "the plain report, created or emptied", r.plain_place.dos, false,
               WRITE_KIND::create);
  if (!r.display_place.dos.empty()) {
    add_access(r, "the display report, created or emptied", r.display_place.dos, false,
               WRITE_KIND::create);
    if (r.display_moved && r.bbs_reached) {
      add_access(r, "the display report is moved from here", home, true);
      char dir[DOS_PATH_CHARS + 16];
      display_dir_of(run.bbs_dir, dir, sizeof dir);
      add_access(r, "the display report is moved here", dir, true);
    }
  }
  for (const CHECK_DATA_FILE& file : r.data_files) {
    // Stays as it is for files without wording of their own, such as the two name indexes.
    const char* what = "opened for update";
    if (file.name == "SYSDAT1.DAT") what = "the BBS-wide message count is raised";
    if (file.name == "MWORK\\USERS.DAT") what = "levels, level dates and posted counts change";
    if (file.name == "MWORK\\USERS.SPM") what = "waiting-message counts are raised";
    if (file.name == "MWORK\\MCONF.DAT") what = "the conference's message counter advances";
    add_access(r, file.exists ? what : "created empty", file.place.dos, false);
  }
  // Where the pass appends: the places were found from the BBS main directory.
  if (!r.selected.empty() && r.conference_valid) {
    if (!r.header_place.dos.empty())
      add_access(r, "a header is appended per message", r.header_place.dos, false);
    if (!r.text_place.dos.empty())
      add_access(r, "a text is appended per message", r.text_place.dos, false);
  }
  // What the pre-flight found on these names it listed before: a name is
  // listed here only when no step that the run meets earlier named it.
}


// What the environment alone tells: the names, the clock, the notices.
void look_at_identity(CHECK_REPORT& report, RunContext& run, char* sender, size_t sender_size) {
  // run.sysop_name stays as load_identity left it. Only the copy in sender is tidied, and that
  // copy is the name look_at_sysop looks up.
  load_identity(run);
  report.sysop_name = run.sysop_name;
  report.bbs_name = run.bbs_name;
  std::snprintf(sender, sender_size, "%s", run.sysop_name);
  tidy_sender_name(sender);
  report.sender_name = sender;
  char scratch[sizeof run.sysop_name];
  // The two variables are converted once more only to learn which characters are lost; the text in
  // scratch is not used.
  CP437_LOSSES lost;
  identity_text(scratch, sizeof run.sysop_name, env_text("GLIMRA_SYSOP"), "", &lost);
  warn_losses("GLIMRA_SYSOP", lost, false);
  identity_text(scratch, sizeof run.bbs_name, env_text("GLIMRA_BBS"), "", &lost);
  warn_losses("GLIMRA_BBS", lost, false);
}

// The pause scale is read before the loop, so that a notice raised by that reading is listed too.
void warn_env_notices() {
  (void)pause_scale();  // read as the run's first pause reads it
  for (int i = 0; i < env_notice_count(); ++i) warning("%s", env_notice_text(i));
}

}  // namespace

// look_only and the hook are set before the first look and stay set afterwards, so nothing of the
// real run may follow in the same process.
void look_at_start_up(CHECK_REPORT& report) {
  RunContext& run = run_context;
  collecting = &report;
  look_only = 1;
  error_hook = collect_fatal;
  env_notices_keep_only();  // listed as warnings, not said on standard error

  current_step = "start-up";
  char sender[sizeof run.sysop_name];
  std::string message;
  if (!dos_init(message)) {
    // The run says so and ends before it touches any file.
    problem("%s", message.c_str());
    // The names and the date need no drive, so the report gives them even here.
    look_at_identity(report, run, sender, sizeof sender);
    set_today(run, local_time_now());
    report.today = run.today;
    report.month = run.month;
    warn_env_notices();
    not_looked(report, {"marker", "settings", "message_text", "directories", "conference", "reports",
                        "data_files", "access", "locks", "users"},
               "Glimra's own directory is on no drive");
    collecting = nullptr;
    return;
  }
  const DOS_STATUS home = capture_home_dir(run.home_dir, run.home_drive);
  // The problem is listed but the look goes on, so that one report can show the other problems as
  // well.
  if (home != DOS_STATUS::ok) {
    problem("Glimra's own directory cannot be used: %s",
            home == DOS_STATUS::too_long ? "its DOS path is longer than 80 characters"
                                         : dos_status_text(home));
  }
  report.start_up = place_of(run.home_dir[0] != '\0' ? run.home_dir : ".");
  look_at_identity(report, run, sender, sizeof sender);
  warn_env_notices();

  look_at_marker(report, run);
  look_at_settings(report, run);
  if (run.month >= 1 && run.month <= 12) {
    build_calendar(run);
    report.month_name = run.month_name;
    look_at_reports(report, run);
  } else {
    not_looked(report, {"reports"}, "the clock gives no date");
  }
  look_at_body(report);
  if (look_at_bbs(report, run)) look_at_data(report, run, sender);
  // Done whether or not the BBS was reached, since look_at_bbs can have changed the drive or
  // directory before it answered false.
  return_home(run.home_drive, run.home_dir);
  look_at_access(report, run);
  close_data_files();
  if (report.held_not_waited > 0) {
    std::string text = std::to_string(report.held_not_waited) +
                       (report.held_not_waited == 1 ? " more record" : " more records") +
                       " another program keeps locked " +
                       (report.held_not_waited == 1 ? "was" : "were") +
                       " not waited for (glimra --check waits one retry round in all): ";
    for (size_t i = 0; i < report.held_not_waited_first.size(); ++i)
      text += (i > 0 ? ", " : "") + report.held_not_waited_first[i];
    // With 5 held records, 3 are named and ", ..." stands for the other 2.
    if (size_t(report.held_not_waited) > report.held_not_waited_first.size()) text += ", ...";
    add_problem(report.held_not_waited_step.c_str(), text.c_str());
  }
  collecting = nullptr;
}
