#include "app/anniversary_pass.h"

#include "app/screens.h"
#include "app/selection.h"
#include "bbsdata/data_files.h"
#include "bbsdata/error_hook.h"
#include "msgbase/anniversary_post.h"
#include "platform/stop_signals.h"
#include "platform/tidy.h"
#include "reports/display_report.h"
#include "reports/plain_report.h"

bool is_anniversary_user(const USERSDATA& user, const RunContext& run) {
  return is_anniversary(user.level.get(), run.new_level, user.first_call_date.c,
                        sizeof user.first_call_date.c, run.month);
}

void tidy_sender_name(char* sysop_name) {
  strip_newline(sysop_name);
  trim_blanks(sysop_name);
  capitalise_words(sysop_name);
}

namespace {

void list_raise_and_message(RunContext& run, int32_t user_number) {
  USERSDATA& user = users_file.file.record;
  user.first_call_date.copy_to(run.first_call_date, sizeof run.first_call_date);
  user.name.copy_to(run.user_name, sizeof run.user_name);
  char home_town[32];
  join_home_town(home_town, user.town.c, sizeof user.town.c, user.region.c,
                 sizeof user.region.c);

  tidy_sender_name(run.sysop_name);
  if (run.anniversaries < INT16_MAX) ++run.anniversaries;

  write_display_row(run.display_report, run.user_name, home_town, run.first_call_date,
                    user_number);
  write_plain_row(run.plain_report, run.user_name, home_town, run.first_call_date,
                  user_number);

  user.level.set(run.new_level);
  user.level_date.put(run.next_month_date);  // the bytes after its NUL are the BBS's
  run.users_changed = true;  // the month stays marked from this write on
  users_file.file.write(user_number);  // normalises, and releases the held lock
  // The raise on the disk before its message: a month run again after a
  // power cut never posts a user a second message.
  users_file.file.sync();
  // From the first user written on, a failure leaves the month marked with
  // users still to do; a second run does them and passes over those done.
  set_standing_advice("delete GLIMRA.DAT to run the month again");

  POSTING posting;
  posting.from_name = run.sysop_name;
  posting.to_name = run.user_name;
  posting.subject = run.subject;
  posting.conference = run.conference;
  posting.private_flag = run.private_flag;
  post_anniversary_message(posting);
  if (run.messages_sent < INT16_MAX) ++run.messages_sent;
}

}  // namespace

void anniversary_pass(RunContext& run) {
  users_file.open_default();  // open since start-up: this closes and reopens it
  run.user_count = users_file.file.count();
  show_working_line();
  // 32 bits: a file past 32,767 records is walked to its end.
  int32_t user_number = 1;
  for (; user_number <= run.user_count; ++user_number) {
    // Between two users: a signal stops the pass here, never inside one, so
    // nobody is raised without a message.
    if (stop_signal() != 0) break;
    spinner_step(user_number);
    users_file.file.read(user_number);
    if (!is_anniversary_user(users_file.file.record, run)) continue;
    // Read again under a lock held until the write, and decide on what is
    // there now: another node may have changed the user meanwhile.
    users_file.file.read_held(user_number);
    if (!is_anniversary_user(users_file.file.record, run)) {
      users_file.file.release_held();
      continue;
    }
    list_raise_and_message(run, user_number);
  }
  run.last_user = user_number - 1;
}
