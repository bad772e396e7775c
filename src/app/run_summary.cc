/*
 * Writes one closing line, built from run_context and the raised users' names. A flag private to
 * these functions, set by note_month_went_through, picks the wording for a run that went through
 * or for one that failed after changing users. The note therefore has to come before
 * say_run_summary.
 */
#include "app/run_summary.h"

#include "app/raised_users.h"
#include "app/run_context.h"
#include "platform/error_line.h"
#include "platform/host.h"

namespace {

constinit bool went_through = false;
// The names shown on the line; a log reader gets the rest as a count.
constexpr size_t NAMES_WIDTH = 240;

}  // namespace

void note_month_went_through() { went_through = true; }

void say_run_summary() {
  const RunContext& run = run_context;
  const int raised = int(raised_user_count());
  if (!went_through && !run.users_changed && raised == 0) return;
  char names[NAMES_WIDTH + 48];
  raised_names_text(names, sizeof names, NAMES_WIDTH);
  const LOCAL_TIME now = local_time_now();
  const char* people = raised == 1 ? "user" : "users";
  const char* messages = run.messages_sent == 1 ? "message" : "messages";
  if (went_through) {
    // The colon needs at least one raised user: one raise and one message give "1 user raised, 1
    // message posted: " and then the names.
    error_line("%04d-%02d-%02d: conference %d: %d %s raised, %d %s posted%s%s", now.year,
               now.month, now.day, int(run.conference), raised, people, int(run.messages_sent),
               messages, raised > 0 ? ": " : "", names);
  } else {
    error_line("%04d-%02d-%02d: conference %d: the run did not go through, but %d %s %s raised "
               "and %d %s posted%s%s",
               now.year, now.month, now.day, int(run.conference), raised, people,
               raised == 1 ? "was" : "were", int(run.messages_sent), messages,
               raised > 0 ? ": " : "", names);
  }
}
