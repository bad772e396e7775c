/*
 * Formats warnings, keeps the first WARNINGS_KEPT in a fixed table and, unless told only to keep
 * them, writes them through error_line. The specific functions below word their message and hand
 * it to warn(), the one place that fills the table and counts. The table, counts and flag are
 * shared without a lock and are not reset here, so warnings_keep_only() must run before the first
 * warning that is to stay unwritten.
 */
#include "app/warnings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/anniversary_pass.h"
#include "app/identity.h"
#include "bbsdata/data_files.h"
#include "msgbase/message_body.h"
#include "platform/dos_paths.h"
#include "platform/error_line.h"
#include "platform/host.h"

namespace {

char kept[WARNINGS_KEPT][600];
int kept_count = 0;
// Also counts warnings that found the table full: after 35 with 32 slots, warnings_not_kept()
// gives 3.
int said_count = 0;
bool keep_only = false;

}  // namespace

void warnings_keep_only() { keep_only = true; }

void warn(const char* format, ...) {
  char text[sizeof kept[0]];
  va_list args;
  va_start(args, format);
  // Text past 599 characters is cut but still ends in NUL. A negative result is a formatting
  // failure, so that warning is dropped uncounted.
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  ++said_count;
  if (kept_count < WARNINGS_KEPT) std::memcpy(kept[kept_count++], text, sizeof text);
  // Runs even when the table is full, so a warning that is not kept is still written.
  if (!keep_only) error_line("warning: %s", text);
}

int warning_count() { return kept_count; }

int warnings_not_kept() { return said_count - kept_count; }

bool body_holds_no_text() {
  // A blank line is stored as " ": nothing but blanks is an empty message.
  return message_body != nullptr && message_body[std::strspn(message_body, " \t\r\x1a")] == '\0';
}

const char* warning_text(int index) {
  // An index outside the kept range gives an empty string, not a null pointer.
  return index >= 0 && index < kept_count ? kept[index] : "";
}

void warn_losses(const char* source, const CP437_LOSSES& lost, bool lines) {
  if (lost.count == 0) return;
  std::string text = std::string(source) + ": " + std::to_string(lost.count) +
                     (lost.count == 1 ? " character has no CP437 form and becomes \"?\": "
                                      : " characters have no CP437 form and become \"?\": ");
  // lost.count may exceed the entries stored, so the second bound keeps the reads inside the
  // arrays.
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
  warn("%s", text.c_str());
}

void warn_identity() {
  // sizeof does not evaluate its operand, so no RunContext is built here.
  char scratch[sizeof RunContext{}.sysop_name];
  CP437_LOSSES lost;
  identity_text(scratch, sizeof RunContext{}.sysop_name, env_text("GLIMRA_SYSOP"), "", &lost);
  warn_losses("GLIMRA_SYSOP", lost, false);
  identity_text(scratch, sizeof RunContext{}.bbs_name, env_text("GLIMRA_BBS"), "", &lost);
  warn_losses("GLIMRA_BBS", lost, false);
}

void warn_settings(const SETTINGS_NOTICES& notices) {
  // The run takes these values as the DOS program read them, and goes on.
  for (int i = 0; i < notices.count && i < SETTINGS_NOTICES_KEPT; ++i) warn("%s", notices.line[i]);
  if (notices.count > SETTINGS_NOTICES_KEPT)
    warn("GLIMRA.CFG: %d more notices", notices.count - SETTINGS_NOTICES_KEPT);
  warn_losses("GLIMRA.CFG", notices.lost, true);
}

void warn_message_body() {
  if (body_holds_no_text())
    warn("GLIMRA.TXT holds no text: every anniversary message is posted empty");
  warn_losses("GLIMRA.TXT", message_body_facts.lost, true);
}

void warn_run_lock_unsupported(const char* host_dir, int error) {
  warn("%s cannot be locked (%s): a second glimra started there during the run would not be "
       "refused",
       host_dir, std::strerror(error));
}

void warn_data_file_created(const char* dos_path) {
  char full[DOS_PATH_CHARS + 1];
  // If the full path cannot be formed, the path as given is used, so the warning still names the
  // file.
  if (dos_full_path(dos_path, full, sizeof full) != DOS_STATUS::ok)
    std::snprintf(full, sizeof full, "%s", dos_path);
  warn("%s was not there: the data-file start-up creates it empty", full);
}

int warn_unless_sysop_is_user(const char* sender, int* found_in) {
  const int number = user_number_of(users_index, alias_index, sender, found_in);
  if (number == -1)
    warn("The sysop \"%s\" is in neither USERS.IDX nor ALIAS.IDX: the sender's posted count "
         "is not raised",
         sender);
  return number;
}

// DATAFILE::open sets the created flag anew on each successful open, so this must run before a
// reopen replaces it.
void warn_created_data_files() {
  // In the order glimra --check lists the data files.
  for (const STREAM* stream :
       {&sysdat1_file.file.stream, &users_file.file.stream, &users_index.file.stream,
        &alias_index.file.stream, &spm_file.file.stream, &spf_file.file.stream,
        &mconf_file.file.stream, &farea_file.file.stream})
    if (stream->created) warn_data_file_created(stream->path);
}

void warn_sysop_unknown(const RunContext& run) {
  char sender[sizeof run.sysop_name];
  // The lookup needs the name in its stored form; the user number is dropped because only the
  // warning matters here.
  stored_sender_name(run.sysop_name, sender, sizeof sender);
  (void)warn_unless_sysop_is_user(sender);
}
