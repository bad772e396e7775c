// What the run survives but the sysop should know. The run says each as one
// "glimra: warning: ..." line on standard error, kept back with the cause
// lines until the screen is written (platform/error_line.h), so that a
// journal or a cron log holds them; glimra --check lists the same. Both fill
// the list through the functions below, so the two never say different
// things. Texts are the BBS's (CP437), worded for both: the look tells what
// the run will meet, the run's log what it met.
#pragma once

#include "app/run_context.h"
#include "app/settings.h"
#include "platform/printf_format.h"
#include "platform/utf8_to_cp437.h"

constexpr int WARNINGS_KEPT = 32;

// A look: warnings are kept and not written.
void warnings_keep_only();
// Keeps one (the first WARNINGS_KEPT) and, in the run, writes it.
void warn(const char* format, ...) PRINTF_FORMAT(1, 2);
int warning_count();  // kept ones
const char* warning_text(int index);
int warnings_not_kept();

// The loaded message text is nothing but blanks: every message is empty.
bool body_holds_no_text();

// "GLIMRA.TXT: 2 characters have no CP437 form and become "?": U+1F600 on
// line 2, U+2014 on line 5"; nothing when none was lost.
void warn_losses(const char* source, const CP437_LOSSES& lost, bool lines);
// GLIMRA_SYSOP and GLIMRA_BBS, read again for what they lost.
void warn_identity();
// Every notice of the settings' scans, and what their text lost.
void warn_settings(const SETTINGS_NOTICES& notices);
// The loaded message text: none at all, or characters lost.
void warn_message_body();
void warn_run_lock_unsupported(const char* host_dir, int error);
// A data file the start-up creates empty because it is not there.
void warn_data_file_created(const char* dos_path);
// The sender's name as the headers store it, looked up in the name indexes
// (open) as the posting looks it up; the user number, or -1 with a warning.
// found_in as user_number_of gives it.
int warn_unless_sysop_is_user(const char* sender, int* found_in = nullptr);

// The run's own: data files its start-up created, and the sysop looked up
// before the pass.
void warn_created_data_files();
void warn_sysop_unknown(const RunContext& run);
