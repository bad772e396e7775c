/*
 * Prints one table row per user record, with a total of waiting messages where USERS.SPM allows
 * it. The conference count must be known first, because it sets how many USERS.SPM records belong
 * to each user; waiting_of adds up that run. Rows are collected before printing, so a failed read
 * gives no partial table.
 */
#include "view_users.h"

#include <cstdio>

#include "bbs_place.h"
#include "bbsdata/message_records.h"
#include "bbsdata/user_files.h"
#include "record_fields.h"
#include "text_table.h"
#include "view_file.h"

namespace {

// Waiting messages of a user over all conferences, or -1 when USERS.SPM
// does not reach that far (a BBS keeps it sized, but a damaged one may not).
long waiting_of(VIEW_FILE<USERSSUPMESSAGES>& spm, int32_t user, int32_t conferences, bool& ok) {
  long sum = 0;
  for (int32_t c = 1; c <= conferences; ++c) {
    // Each user has a run of records in conference order: with 5 conferences, user 3 has records
    // 11 to 15.
    int32_t n = (user - 1) * conferences + c;
    // Here ok stays true, so the caller shows "-" for this user and goes on. A failed read clears
    // ok and ends the view.
    if (n > spm.count) return -1;
    USERSSUPMESSAGES record;
    if (!view_read(spm, n, record)) {
      ok = false;
      return -1;
    }
    sum += record.messages_waiting.get();
  }
  return sum;
}

}  // namespace

int view_users(const char* host_dir) {
  BBS_PLACE place;
  if (!locate_bbs(host_dir, place)) return TOOL_FAILED;
  char path[TOOL_PATH_SIZE];
  if (!join_dos(path, place.data_path, "MWORK\\USERS.DAT")) return TOOL_FAILED;
  VIEW_FILE<USERSDATA> users;
  VIEW_OPEN opened = view_open(users, path);
  if (opened == VIEW_OPEN::missing) return tool_fail("%s does not exist", path);
  if (opened != VIEW_OPEN::ok) return TOOL_FAILED;

  // The conference count lays out USERS.SPM; without it there is no
  // waiting column.
  int32_t conferences = 0;
  if (!join_dos(path, place.data_path, "MWORK\\MCONF.DAT")) return TOOL_FAILED;
  {
    VIEW_FILE<MCONFDATA> mconf;
    opened = view_open(mconf, path);
    if (opened == VIEW_OPEN::failed) return TOOL_FAILED;
    if (opened == VIEW_OPEN::ok) conferences = mconf.count;
  }
  // Declared outside the block below because the user loop reads from it.
  VIEW_FILE<USERSSUPMESSAGES> spm;
  bool have_spm = false;
  if (conferences > 0) {
    if (!join_dos(path, place.data_path, "MWORK\\USERS.SPM")) return TOOL_FAILED;
    opened = view_open(spm, path);
    if (opened == VIEW_OPEN::failed) return TOOL_FAILED;
    // A missing file only drops the column, while a failed open has already ended the view.
    have_spm = opened == VIEW_OPEN::ok;
  }

  TABLE table;
  table.columns = {{"No.", true},       {"Name", false},      {"Level", true},
                   {"Level date", false}, {"First call", false}, {"Posted", true}};
  // Added under the same test as the cells in the loop, so titles and cells stay in step.
  if (have_spm) table.columns.push_back({"Waiting", true});
  USERSDATA record;
  for (int32_t n = 1; n <= users.count; ++n) {
    if (!view_read(users, n, record)) return TOOL_FAILED;
    table_add_row(table);
    table_add_number(table, n);
    table_add_text(table, shown_field(record.name));
    table_add_number(table, record.level.get());
    table_add_text(table, shown_field(record.level_date));
    table_add_text(table, shown_field(record.first_call_date));
    table_add_number(table, (long long)record.messages_posted.get());
    if (have_spm) {
      // Set afresh for each user, since waiting_of only clears it.
      bool ok = true;
      long waiting = waiting_of(spm, n, conferences, ok);
      if (!ok) return TOOL_FAILED;
      if (waiting < 0)
        table_add_plain(table, "-");
      else
        table_add_number(table, waiting);
    }
  }
  std::printf("Users of %s: %ld\n\n", shown_text(place.main_dir).utf8.c_str(),
              long(users.count));
  table_print(table, stdout);
  return 0;
}
