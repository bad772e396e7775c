/*
 * Draws the run's text screens and fault lines at fixed rows through the console functions, with
 * tones and pauses on some of them. The console keeps its cursor and colours between calls, and
 * the screens build on that: the working line, the spinner and the closing or stop text share row
 * 7 and follow one another. Lines that can break into a screen in progress go through write_aside,
 * which puts cursor and colours back. The figures come from the RunContext passed in; nothing is
 * remembered here between calls.
 */
#include "app/screens.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/fitted_text.h"

namespace {

// Sets the foreground but not the background, which stays as the last call left it; a caller that
// needs black sets it first. The cursor is left after the text, so a con_write can carry on the
// line in another colour.
void write_at(int column, int row, int colour, const char* text) {
  con_foreground(colour);
  con_goto(column, row);
  con_write(text);
}

// Glimra's own lines in the colours of the DOS program's error screens:
// what went wrong in light red, what became of the run in light cyan.
constexpr int FAULT_COLOUR = 12;    // light red
constexpr int OUTCOME_COLOUR = 11;  // light cyan
constexpr int WAIT_COLOUR = 14;     // yellow
constexpr int PLAIN_COLOUR = 7;     // light grey, for a row cleared
// A settings value that does not fit: in the colour of the missing-settings
// screen's own lines, whose rows it takes.
constexpr int SETTINGS_ERROR_COLOUR = 11;
constexpr int BLACK = 0;

// Writes one row's text and puts the cursor and the attribute back, so the
// screen being drawn goes on as if nothing had happened.
void write_aside(int row, int colour, const char* text) {
  // Copied out before drawing, because the calls below move the cursor and change the colours that
  // have to be restored.
  const SCREEN& screen = console_screen();
  const int column = screen.column, at_row = screen.row;
  const uint8_t attr = screen.attr;
  // A whole row: the cursor then stands at the start of the next, which is
  // put right below; the row is never the last, so nothing scrolls.
  char line[SCREEN_COLUMNS + 1];
  // The format both pads and cuts to SCREEN_COLUMNS: a short text wipes the rest of the row, a
  // long one cannot run into the next, and an empty one blanks the row, which is how
  // clear_lock_wait works.
  std::snprintf(line, sizeof line, "%-*.*s", SCREEN_COLUMNS, SCREEN_COLUMNS, text);
  con_background(BLACK);
  write_at(1, row, colour, line);
  con_goto(column, at_row);
  // The attribute byte holds the colour in bits 0 to 3, the background in bits 4 to 6 and blink in
  // bit 7, which travels with the foreground. For example 0x9E gives foreground 0x8E (yellow,
  // blinking) and background 1.
  con_foreground((attr & 0x0F) | (attr & 0x80));
  con_background((attr >> 4) & 0x07);
  con_flush();
}

// A count above SCREEN_COLUMNS is cut to it, so the closing zero still falls inside the buffer.
void repeat(char c, int count) {
  char line[SCREEN_COLUMNS + 1];
  if (count > SCREEN_COLUMNS) count = SCREEN_COLUMNS;
  std::memset(line, c, static_cast<size_t>(count));
  line[count] = '\0';
  con_write(line);
}

}  // namespace

// Clears the whole screen, so it has to be drawn before any line that is meant to stay.
void show_banner(const RunContext& run) {
  con_clear();
  write_at(1, 1, 15, "Glimra!  ");
  con_foreground(13);
  con_write(run.version);
  write_at(1, 4, 11, "Sysop Name: ");
  con_foreground(10);
  con_write(run.sysop_name);
  write_at(1, 5, 11, "  BBS Name: ");
  con_foreground(10);
  con_write(run.bbs_name);
}

// index counts from 0: two notices stand on rows 2 and 3 with one row each.
void show_settings_notice(int index, int count, const char* text) {
  con_background(BLACK);
  con_foreground(FAULT_COLOUR);
  // Two rows between them: a lone notice may take both.
  con_write_fitted(1, NOTICE_ROW + index, count == 1 ? 2 : 1, text);
}

void show_already_processed() {
  write_at(1, 7, 14, "Already processed the user Anniversary(s) for the month.\n");
}

void show_already_running() {
  write_at(1, START_FAULT_ROW, FAULT_COLOUR,
           "Glimra is already running in this directory: this start did nothing.");
}

void show_marker_unwritten() {
  write_at(1, MARKER_FAULT_ROW, FAULT_COLOUR,
           "Unable to write GLIMRA.DAT, which marks the month as done.");
  write_at(1, MARKER_FAULT_ROW + 1, OUTCOME_COLOUR, "Nothing was changed.");
}

// Early, the two lines take rows 8 and 9. Otherwise they take rows 7 and 10, the same places
// show_pass_unready uses for a fault and its outcome.
void show_journal_unwritten(bool early) {
  con_background(BLACK);
  write_at(1, early ? MARKER_FAULT_ROW : START_FAULT_ROW, FAULT_COLOUR,
           "Unable to write GLIMRA.JNL, the journal of the month's run.");
  write_at(1, early ? MARKER_FAULT_ROW + 1 : PASS_OUTCOME_ROW, OUTCOME_COLOUR,
           early ? "Nothing was changed." : "The pass could not go through; nothing was changed.");
}

void show_journal_unreadable() {
  write_at(1, START_FAULT_ROW, FAULT_COLOUR,
           "GLIMRA.JNL, the journal of a run cut short, cannot be read.");
  write_at(1, MARKER_FAULT_ROW, OUTCOME_COLOUR, "Nothing was changed.");
}

void show_clock_unusable() {
  write_at(1, START_FAULT_ROW, FAULT_COLOUR, "The system clock gives no date; nothing was done.");
}

void show_settings_missing() {
  con_foreground(12);
  con_goto(18, 13);
  // The cursor is placed once, before the loop, so the three 14-character texts run on along row
  // 13, from column 18 to 59.
  for (int i = 0; i < 3; ++i) {
    con_write("E R R O R. . .");
    con_tone(950, 250);
    con_pause(250);
  }
  write_at(1, 14, 11, "I can't find your GLIMRA.CFG file!  It has to be in your GLIMRA directory.");
  con_goto(1, 15);
  con_write("Please read GLIMRA.DOC for more information on this topic.");
  con_pause(2000);
}

void show_settings_unfit(int line, const char* what, const char* number) {
  con_background(BLACK);
  con_foreground(SETTINGS_ERROR_COLOUR);
  // Ten characters are shown whole; anything longer becomes seven and three dots, ten again:
  // "123456789012" is shown as "1234567...".
  const bool long_number = std::strlen(number) > 10;
  con_printf_fitted(1, UNFIT_ROW, 2,
                    "GLIMRA.CFG line %d: the %s %.*s%s does not fit; nothing was changed.",
                    line, what, long_number ? 7 : 10, number, long_number ? "..." : "");
}

void show_display_name_refused(const char* display_file, const char* reason) {
  con_background(BLACK);
  con_foreground(FAULT_COLOUR);
  // The fitted calls return the rows they took, so the outcome starts directly below a fault of
  // either length: on row 14 after one row, on row 15 after two.
  const int used = con_printf_fitted(1, SETTINGS_FAULT_ROW, 2, "GLIMRA.CFG line 5: \"%.14s\" %s.",
                                     display_file, reason);
  con_foreground(OUTCOME_COLOUR);
  con_write_fitted(1, SETTINGS_FAULT_ROW + used, 3,
                   "The display report needs a plain file name such as ANNIV.BBS; no report was "
                   "written.");
}

void show_home_dir_unusable(const char* reason) {
  con_foreground(FAULT_COLOUR);
  // Each text moves row on by the rows it took. With at most 2 and 3 rows, the closing line stands
  // on row 12 at the latest.
  int row = START_FAULT_ROW;
  row += con_write_fitted(1, row, 2, "Glimra's own directory cannot be used as a DOS directory:");
  row += con_write_fitted(1, row, 3, reason);
  con_write_fitted(1, row, 1, "Nothing was done.");
}

void show_report_uncreated(const char* file_name, const char* reason) {
  con_background(BLACK);
  con_foreground(FAULT_COLOUR);
  const int used =
      con_printf_fitted(1, SETTINGS_FAULT_ROW, 3, "Unable to create %.14s: %s", file_name, reason);
  con_foreground(OUTCOME_COLOUR);
  con_write_fitted(1, SETTINGS_FAULT_ROW + used, 1,
                   "No report was written and nothing was changed.");
}

// Held to one row, since the rows for the two reports and for the unmoved display report follow
// directly on one another (19, 20, 21).
void show_report_unwritten(int row, const char* file_name, const char* reason) {
  con_foreground(FAULT_COLOUR);
  con_printf_fitted(1, row, 1, "Unable to write %.14s whole: %s", file_name, reason);
}

void show_display_not_moved(const char* file_name) {
  con_foreground(FAULT_COLOUR);
  con_printf_fitted(1, NOT_MOVED_ROW, 1, "%.14s was not moved: the BBS keeps its last copy.",
                    file_name);
}

void show_body_missing() {
  con_tone(750, 250);
  con_pause(250);
  con_tone(750, 250);
  con_pause(250);
  con_tone(750, 250);
  write_at(1, 7, 14, "Error:--->  I can't find your ");
  // 140 is 128 + 12: light red with the blink bit set, so the file name blinks inside the yellow
  // sentence.
  con_foreground(140);
  con_write("GLIMRA.TXT ");
  con_foreground(14);
  con_write("file!");
  con_pause(2000);
}

void show_body_unreadable() {
  con_foreground(12);
  con_goto(1, 7);
  con_printf("Unable to open:---> %s\n", "GLIMRA.TXT");
}

void show_body_no_memory() {
  write_at(1, START_FAULT_ROW, FAULT_COLOUR,
           "Not enough memory for the message text of GLIMRA.TXT (40,000 bytes).");
}

void show_bbs_dir_missing() {
  write_at(15, 10, 12, "Error--->  I can't find your TRIBBS MAIN DIRECTORY!");
  con_goto(15, 11);
  con_write("Please Check Line #1 of your .CFG file for the correct dir!");
}

void show_work_dir_unusable(const char* reason) {
  con_foreground(FAULT_COLOUR);
  con_printf_fitted(1, WORK_DIR_FAULT_ROW, 3, "The BBS main directory cannot be used: %s", reason);
}

void show_pass_unready(const char* words, int problems) {
  con_background(BLACK);
  write_at(1, START_FAULT_ROW, FAULT_COLOUR, words);
  // problems includes the one shown in words: 3 gives "and 2 more", while 1 leaves this text
  // empty.
  char more[SCREEN_COLUMNS + 1] = "";
  if (problems > 1)
    std::snprintf(more, sizeof more, " (and %d more: glimra --check lists them all)", problems - 1);
  con_foreground(OUTCOME_COLOUR);
  con_goto(1, PASS_OUTCOME_ROW);
  con_printf("The pass could not go through; nothing was changed.%s", more);
}

// Draws the frame and the labels without figures. draw_figures later writes each number one row
// below its label, on rows 14 and 17, so the two must be moved together.
void show_statistics_panel() {
  con_foreground(15);
  con_background(4);
  con_goto(1, 10);
  // Paints the bar in background 4 first; the title is then written over its middle.
  repeat(' ', 78);
  con_goto(16, 10);
  con_write("U S E R   D A T A   B A S E   S T A T I S T I C S");
  con_foreground(9);
  con_background(0);
  con_goto(1, 9);
  repeat('\xB2', 78);
  con_goto(1, 11);
  repeat('\xB0', 78);
  con_foreground(14);
  con_background(0);
  con_goto(14, 13);
  con_write("Total Users");
  con_goto(54, 13);
  con_write("User Number");
  con_goto(11, 16);
  con_write("Total Anniversarys");
  con_goto(51, 16);
  con_write("Total Messages Sent");
}

// "Working " fills columns 1 to 8 and "( )" columns 9 to 11, which leaves column 10 as the gap
// where spinner_step turns.
void show_working_line() {
  write_at(1, 7, 15, "Working ");
  con_foreground(12);
  con_write("( )");
  con_foreground(15);
}

// The colour changes at exactly 100, 200, 300 and 400 and holds in between because the console
// keeps its foreground. From 400 on it stays yellow. Anything drawn between two steps must
// therefore restore the colour, as write_aside does. Each call shows four frames with a pause of
// 15 after each, so it slows the pass by that much per call.
void spinner_step(int32_t user_number) {
  con_goto(10, 7);
  switch (user_number) {
    case 400: con_foreground(14); break;
    case 300: con_foreground(13); break;
    case 200: con_foreground(11); break;
    case 100: con_foreground(10); break;
    default: break;
  }
  static const char* const frames[4] = {"|", "/", "-", "\\"};
  for (const char* frame : frames) {
    con_goto(10, 7);
    con_write(frame);
    con_pause(15);
  }
  con_goto(10, 7);
}

namespace {

// Shared by the normal end and a signal's stop. It sets the foreground itself but takes the
// background as it finds it.
void draw_figures(const RunContext& run) {
  con_foreground(10);
  con_goto(17, 14);
  con_printf("%d", static_cast<int>(run.user_count));
  con_goto(58, 14);
  con_printf("%d", static_cast<int>(run.last_user));
  con_goto(18, 17);
  con_printf("%d", run.anniversaries);
  con_goto(60, 17);
  con_printf("%d", run.messages_sent);
}

}  // namespace

void show_closing_figures(const RunContext& run) {
  // Starting at column 9, the two blanks wipe the opening bracket and the spinner, and the D lands
  // on the closing bracket.
  write_at(9, 7, 15, "  Done!");
  con_pause(1000);
  draw_figures(run);
  con_pause(2000);
}

// Shows the same figures as show_closing_figures, but without its pauses.
void show_pass_stopped(const RunContext& run, const char* signal_name) {
  con_background(BLACK);
  con_foreground(FAULT_COLOUR);
  con_goto(9, 7);  // over "( )" and the spinner, as "  Done!" would be
  con_printf("  Stopped by %s after %d of %d users", signal_name, static_cast<int>(run.last_user),
             static_cast<int>(run.user_count));
  draw_figures(run);
}

void show_run_stopped(const char* signal_name, bool pass_done, bool already_done) {
  con_background(BLACK);
  con_foreground(FAULT_COLOUR);
  con_goto(1, STOPPED_ROW);
  // already_done is tested first, so a run that found its month already processed says nothing
  // about a pass or about users. Each of the three formats takes the one signal name.
  con_printf(already_done ? "Stopped by %s."
             : pass_done  ? "Stopped by %s after the pass had gone through."
                          : "Stopped by %s before any user was changed.",
             signal_name);
}

// After the already-processed message of row 7 the line goes on row 9; otherwise it goes on row
// 23, below the figures and the fault rows.
void show_returning(bool already_done, const char* bbs_name) {
  if (already_done) {
    write_at(1, 9, 15, "Now Returning To: ");
    con_foreground(13);
    con_printf("%s\r", bbs_name);
  } else {
    write_at(1, 23, 15, "Now Returning To: ");
    con_foreground(13);
    con_printf("%s\n\r", bbs_name);
  }
}

// The longer, doubtful wording gets 30 characters of the name instead of 40, to leave room for the
// level at its end; snprintf cuts whatever still exceeds the row.
void show_user_put_back(const char* user_name, int level, bool undone) {
  char line[SCREEN_COLUMNS + 1];
  if (undone)
    std::snprintf(line, sizeof line, "%.40s is back at level %d, with no message.", user_name,
                  level);
  else
    std::snprintf(line, sizeof line, "%.30s may be left raised with no message (was level %d).",
                  user_name, level);
  write_aside(PUT_BACK_ROW, undone ? OUTCOME_COLOUR : FAULT_COLOUR, line);
}

void show_lock_wait(const char* text) { write_aside(LOCK_WAIT_ROW, WAIT_COLOUR, text); }

void clear_lock_wait() { write_aside(LOCK_WAIT_ROW, PLAIN_COLOUR, ""); }
