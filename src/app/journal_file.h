// GLIMRA.JNL: the journal of a month's run, in Glimra's own directory.
//
// Written whole before the pass changes anything (every selected user as he
// is and as the pass will make him, where the conference's message files
// ended), then only its users' marks change, each one byte in place. It is
// removed when the month's last step is done, so one that a start finds was
// cut short, and the start finishes that month (app/resume.h). The layout is
// in docs/reference.md; a journal whose length, kind, version or checksum is
// wrong is never acted on.
//
// What the host guarantees: the journal is written to GLIMRA.JN$, synced,
// renamed over GLIMRA.JNL and its directory synced (platform/whole_file.h),
// so it is there whole or not at all. A mark is one byte written and synced
// in place; a byte is never torn. What it does not: a mark written but not
// yet synced may be lost in a power cut, so every mark whose loss would make
// a second start do something twice is synced before what it stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bbsdata/user_files.h"

constexpr const char* JOURNAL_FILE = "GLIMRA.JNL";
constexpr const char* JOURNAL_TEMP = "GLIMRA.JN$";
constexpr uint16_t JOURNAL_VERSION = 1;
constexpr size_t JOURNAL_HEAD_SIZE = 512;
constexpr size_t JOURNAL_USER_SIZE = 192;

// What has been done for one user, as far as the journal knows.
enum class USER_MARK : uint8_t {
  pending = 0,    // nothing known: the BBS's files tell
  counting = 1,   // his message's header is in and its counts were begun:
                  // synced before the first count, so none is made twice
  passed_over = 2,  // another program changed him after the selection
};

struct JOURNAL_USER {
  int32_t user_number = 0;
  int16_t level_before = 0, level_after = 0;
  char level_date_before[sizeof USERSDATA::level_date] = {};
  char level_date_after[sizeof USERSDATA::level_date] = {};
  char name[81] = {};
  char first_call_date[10] = {};
  char home_town[32] = {};
};

struct JOURNAL {
  // False for the journal of a month begun (written with the marker, before
  // the users are chosen): it holds no user, and a start that finds it runs
  // the month anew, whatever GLIMRA.DAT says.
  bool selected = false;
  int16_t month = 0;          // 1..12
  int16_t year = 0;           // four digits
  char today[10] = {};        // MM/DD/YY of the run that wrote it
  char next_month_date[10] = {};
  int16_t new_level = 0;
  int16_t conference = 0;
  bool private_flag = false;
  int16_t move_display = 0;
  char display_file[15] = {};
  char row_colour_a[6] = {};
  char row_colour_b[6] = {};
  char month_name[9] = {};
  char year2[4] = {};
  char from_name[81] = {};    // the tidied sysop name the messages carry
  char subject[79] = {};
  int32_t user_count = 0;     // records in the user file when selected
  int32_t header_records = 0; // the conference's Mnnnn.HDR records then
  int32_t text_length = 0;    // its Mnnnn.TXT length then
  int32_t last_message_number = 0;  // its counter then
  int32_t count = 0;          // selected users
  JOURNAL_USER* users = nullptr;  // count of them, in record order
  USER_MARK* marks = nullptr;
  int32_t room = 0;               // users and marks have room for this many
};

// Room in journal for `count` users (kept when it has it already); false
// when the memory cannot be had. journal_release gives it back.
[[nodiscard]] bool journal_room(JOURNAL& journal, int32_t count);
void journal_release(JOURNAL& journal);

// The bytes of a journal (its marks all as in `journal`).
std::string journal_bytes(const JOURNAL& journal);
// Reads bytes as a journal: null when they are one, else why not ("it ends
// before its last user", ...). Allocates users and marks (once per program).
const char* journal_from_bytes(const std::string& bytes, JOURNAL& journal);
// Where user i's mark lies in the file.
int64_t journal_mark_offset(const JOURNAL& journal, int32_t i);

// The file, by the full DOS path of Glimra's directory.
void journal_place(const char* home_dir);
bool journal_present();  // in the current directory when journal_place was not called
// Writes the journal whole and durably; false (errno words in `reason`) when
// it could not be.
[[nodiscard]] bool journal_write(const JOURNAL& journal, const char*& reason);
// Reads GLIMRA.JNL: ok, absent, or unreadable with why.
enum class JOURNAL_READ { absent, read, unreadable };
JOURNAL_READ journal_read(JOURNAL& journal, const char*& reason);
// Sets user i's mark, synced when `sync` (see USER_MARK); false when the disk
// refused it.
[[nodiscard]] bool journal_mark(JOURNAL& journal, int32_t i, USER_MARK mark, bool sync);
// Marks [first, last] as `journal` holds them, in one write (and a sync).
[[nodiscard]] bool journal_marks_write(JOURNAL& journal, int32_t first, int32_t last, bool sync);
// Removes it and syncs the directory: the month is then finished.
[[nodiscard]] bool journal_remove();
// The host path, for messages.
std::string journal_host_path();
// Users whose message is known to be in (counting) or who were passed over.
int32_t journal_users_finished(const JOURNAL& journal);
