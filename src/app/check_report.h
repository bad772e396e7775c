// What glimra --check found: the facts of each start-up step as the run would
// meet them, and every reason the run would not go through. Texts are the
// BBS's bytes (CP437), as the run would store or show them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/message_body.h"
#include "platform/write_access.h"

struct CHECK_PROBLEM {
  std::string step;  // "start-up", "marker", "settings", "message text", "BBS",
                     // "data files", "conference", "pre-flight", "users", "access",
                     // "locks"
  std::string text;
};

// A part of the report that was not looked at, because an earlier step failed
// the way the run would stop there.
struct CHECK_NOT_LOOKED {
  std::string section;  // its JSON key: "settings", "data_files", ...
  std::string because;  // "the BBS main directory was not reached"
};

struct CHECK_SETTING {
  int number;         // 1 to 8
  const char* name;   // "BBS directory" ...
  int line;           // line of GLIMRA.CFG it came from; 0: none, the default stands
  std::string value;  // as taken
};

struct CHECK_PLACE {
  std::string dos;
  std::string host;   // empty when the DOS path does not resolve
};

struct CHECK_DATA_FILE {
  std::string name;   // "MWORK\USERS.DAT"
  CHECK_PLACE place;
  bool exists;
  int32_t records;    // as the run counts them; 0 for one it would create
};

struct CHECK_ACCESS {
  std::string what;   // what the run does there
  CHECK_PLACE place;
  WRITE_ACCESS access;
  bool wants_directory;
  bool by_rename;     // replaced by a rename: the directory is what is written
};

struct CHECK_USER {
  int32_t number;
  std::string name;
  std::string first_call_date;
  int level;
  int new_level;
};

struct CHECK_REPORT {
  // Month and marker.
  std::string today;
  int month = 0;
  std::string month_name;
  bool marker_exists = false;
  std::string marker_holds;  // its first line, at most 40 characters
  int marker_month = 0;      // as the run reads it
  bool marker_lets_run = false;
  // Its age (app/run_marker.h): when it was last written (MM/DD/YY, empty when
  // that cannot be read), how many calendar months ago, and whether that is
  // recent enough for its month to count.
  std::string marker_written;
  int marker_months_ago = 0;
  bool marker_recent = true;
  // GLIMRA.JNL (app/resume_look.h): "none", "begun" (cut short before the
  // users were chosen), "unfinished" or "unreadable" (journal_why says why).
  std::string journal = "none";
  std::string journal_why;
  std::string journal_run;       // the MM/DD/YY of the run it finishes
  bool journal_earlier = false;  // of an earlier month: this month's run follows
  int journal_users = 0;
  int journal_finished = 0;
  std::vector<CHECK_USER> journal_to_do;  // users not yet known to be done

  // Settings.
  bool settings_found = false;
  CHECK_PLACE settings_place;
  std::vector<CHECK_SETTING> settings;
  std::vector<std::string> notices;

  // Identity.
  std::string sysop_name, sender_name, bbs_name;
  bool sysop_looked_up = false;
  int sysop_user = -1;
  std::string sysop_index;  // "USERS.IDX", "ALIAS.IDX" or empty

  // Message text.
  std::string body_status;  // "loaded", "missing", "unreadable", "no memory"; empty: not looked at
  BODY_FACTS body{};
  bool body_empty = false;  // loaded, and nothing but blanks

  // Directories.
  CHECK_PLACE start_up, bbs_main, data;
  bool bbs_reached = false;

  // Conference.
  int conference = 1;
  bool conference_checked = false;
  int conference_count = 0;
  bool conference_valid = false;
  int64_t last_message_number = -1;  // -1: not read
  int32_t headers = -1;              // records of its header file; -1: not read
  CHECK_PLACE header_place, text_place;  // its message files, found from the BBS main directory

  // Reports.
  std::string plain_name;
  CHECK_PLACE plain_place;
  std::string display_name;
  CHECK_PLACE display_place;
  bool display_moved = false;
  CHECK_PLACE display_destination;

  // Data files, access and locks.
  std::vector<CHECK_DATA_FILE> data_files;
  std::string running_user;
  std::vector<CHECK_ACCESS> access;
  std::string locks = "not probed";  // "work", "unsupported", "not seen", "not probed"
  CHECK_PLACE locks_probed;
  std::string locks_reason;
  // Records another program kept locked after the look's one round of waiting
  // was spent: named without a wait.
  int held_not_waited = 0;
  std::string held_not_waited_step;
  std::vector<std::string> held_not_waited_first;

  // Users.
  bool users_read = false;
  int32_t user_count = 0;
  int32_t last_user = 0;
  std::vector<CHECK_USER> selected;

  std::vector<std::string> warnings;  // what the run survives but the sysop should know
  std::vector<CHECK_PROBLEM> problems;
  std::vector<CHECK_NOT_LOOKED> not_looked_at;
  bool strict = false;  // --strict: a warning fails the check too

  bool looked_at(const char* section) const {
    for (const CHECK_NOT_LOOKED& n : not_looked_at)
      if (n.section == section) return false;
    return true;
  }
};
