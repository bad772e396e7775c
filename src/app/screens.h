// Everything the operator sees: positions, colours, tones and pauses of the
// run's screens. Each screen sets its own colours and cursor first.
#pragma once

#include <cstdint>

#include "app/run_context.h"

// The rows of Glimra's own lines, beside the DOS program's screens (whose
// rows and colours are written out where each is drawn). Each is free where
// its line is drawn, or takes over the line the failure cut short.
constexpr int NOTICE_ROW = 2;           // settings notices, rows 2 and 3
constexpr int START_FAULT_ROW = 7;      // what ends the run before the pass
constexpr int MARKER_FAULT_ROW = 8;     // GLIMRA.DAT unwritten; its outcome below
constexpr int PASS_OUTCOME_ROW = 10;    // below a pre-flight fault of row 7
constexpr int WORK_DIR_FAULT_ROW = 12;  // up to 3 rows
constexpr int SETTINGS_FAULT_ROW = 13;  // the display name, a report uncreated
constexpr int UNFIT_ROW = 14;           // a settings value that does not fit
constexpr int STOPPED_ROW = 18;         // a signal's stop outside the pass
constexpr int PUT_BACK_ROW = 18;        // a user given back his level
constexpr int DISPLAY_UNWRITTEN_ROW = 19;
constexpr int PLAIN_UNWRITTEN_ROW = 20;
constexpr int NOT_MOVED_ROW = 21;       // the display report kept from the move
constexpr int LOCK_WAIT_ROW = 24;

void show_banner(const RunContext& run);
void show_settings_notice(int index, int count, const char* text);  // NOTICE_ROW and below
void show_already_processed();
void show_already_running();
void show_marker_unwritten();
// GLIMRA.JNL: not written before the pass, or found and unreadable at start.
// early: before the settings, in the marker's rows.
void show_journal_unwritten(bool early);
void show_journal_unreadable();
void show_clock_unusable();
void show_settings_missing();  // tones and pause; the caller leaves
void show_settings_unfit(int line, const char* what, const char* number);
void show_display_name_refused(const char* display_file, const char* reason);
void show_home_dir_unusable(const char* reason);
// A report that could not be created at start-up: nothing was changed.
void show_report_uncreated(const char* file_name, const char* reason);
// A report not written whole at the end (on DISPLAY_UNWRITTEN_ROW or
// PLAIN_UNWRITTEN_ROW), and the display report left unmoved because of it.
void show_report_unwritten(int row, const char* file_name, const char* reason);
void show_display_not_moved(const char* file_name);
void show_body_missing();      // tones and pause; the caller leaves
void show_body_unreadable();
void show_body_no_memory();
void show_bbs_dir_missing();
void show_work_dir_unusable(const char* reason);
// What the pre-flight found before any user was changed (the first of them).
void show_pass_unready(const char* words, int problems);
void show_statistics_panel();
void show_working_line();
void spinner_step(int32_t user_number);
void show_closing_figures(const RunContext& run);
// A signal's stop: on row 7 after "Working " with the figures so far, when
// it ended the pass between two users; on STOPPED_ROW otherwise.
void show_pass_stopped(const RunContext& run, const char* signal_name);
void show_run_stopped(const char* signal_name, bool pass_done, bool already_done);
void show_returning(bool already_done, const char* bbs_name);
// PUT_BACK_ROW, the cursor left where it was (the failure's words follow it): the
// user whose message could not be posted, and whether the raise was undone.
void show_user_put_back(const char* user_name, int level, bool undone);
// LOCK_WAIT_ROW, drawn and cleared without moving the cursor or changing the
// colours the screen in progress relies on.
void show_lock_wait(const char* text);
void clear_lock_wait();
