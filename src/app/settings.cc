/*
 * Reads GLIMRA.CFG into the run's context, and ends the run when a number does not fit 16 bits or
 * a line seems to be missing. The file is read whole into a buffer and converted to CP437, then
 * eight scans take their values in a fixed order from one scanner, so text that a value leaves on
 * its line falls to the next scan. The scans record lines and notices in shared state, and the
 * lines' forms are judged after the last scan. The notices must start zeroed, since counts and
 * entries are only added to.
 */
#include "app/settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/causes.h"
#include "app/returning_exit.h"
#include "app/screens.h"
#include "app/settings_forms.h"
#include "app/warnings.h"
#include "platform/error_line.h"
#include "platform/exit_codes.h"
#include "platform/host.h"
#include "platform/utf8_to_cp437.h"

namespace {

// Indexed by value number minus one: value_names[3] is value 4's name, so value_names[u.value]
// names the value after u.value.
const char* const value_names[SETTINGS_VALUES] = {
    "BBS directory",     "private answer", "conference",       "new level",
    "display file name", "move answer",    "first row colour", "second row colour"};

// A line whose text did not all go to its value: named once the scanner has
// read that line to its end.
struct UNWHOLE {
  bool active = false;
  int line = 0;
  int value = 0;         // the value that was taken from it (1 to 8)
  char took[32] = {};    // what that value got; empty: no number
  // Counts from the start of the untrimmed line; SCAN_LINE_CHARS + 1 lies past any kept line and
  // so means no leftover.
  size_t rest_column = 0;
  int16_t kept = 0;      // the number's field, when no number was taken
  int notice = 0;        // its place among the notices
  bool after_blank_lines = false;  // the file's line numbers are not the values' numbers
};

struct SETTINGS_SCAN {
  SCANNER& in;
  RunContext& run;
  SETTINGS_NOTICES& notices;
  UNWHOLE unwhole;
  int last_unwhole_line = 0;
  SETTING_SEEN seen[SETTINGS_VALUES];
};

// Values whose scan met the end of the file never get here, so their line stays 0, which the
// judging of forms reads as missing.
void saw(SETTINGS_SCAN& scan, int value, bool stored, const char* took) {
  SETTING_SEEN& s = scan.seen[value - 1];
  s.line = scan.in.value_line;
  s.stored = stored;
  std::snprintf(s.text, sizeof s.text, "%s", took);
}

// The notice's place in file order; its text may come later.
int add_notice(SETTINGS_NOTICES& notices, const char* text) {
  // Past the sixteenth notice only the count grows, so the returned place can lie outside the
  // array and must be checked before it is written to.
  if (notices.count < SETTINGS_NOTICES_KEPT) {
    std::snprintf(notices.line[notices.count], sizeof notices.line[0], "%s", text);
  }
  return notices.count++;
}

// At most `width` characters of text, "..." standing for the rest.
void shorten(char* out, size_t out_size, const char* text, size_t width, bool cut) {
  size_t length = std::strlen(text);
  if (length <= width && !cut) {
    std::snprintf(out, out_size, "%s", text);
  } else {
    // The dots count towards the width, which must be at least 3: with width 16, a text of 20
    // characters keeps 13 and gets "...".
    if (length > width - 3) length = width - 3;
    std::snprintf(out, out_size, "%.*s...", static_cast<int>(length), text);
  }
}

// A copy of text without its leading and trailing white space.
void trimmed(char* out, size_t out_size, const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  size_t length = std::strlen(text);
  while (length > 0 && (text[length - 1] == ' ' ||
                        (text[length - 1] >= '\t' && text[length - 1] <= '\r')))
    --length;
  std::snprintf(out, out_size, "%.*s", static_cast<int>(length), text);
}

// Needs the watched line read to its end. That holds when a later line's value calls it, and
// scan_settings finishes the line itself before the last call.
void name_unwhole(SETTINGS_SCAN& scan) {
  UNWHOLE& u = scan.unwhole;
  if (!u.active) return;
  u.active = false;
  SCANNER& in = scan.in;
  const char* watched = in.watched;
  char whole[SCAN_LINE_CHARS + 1], rest[SCAN_LINE_CHARS + 1];
  trimmed(whole, sizeof whole, watched);
  // The column is applied to the untrimmed line, because trimming first would shift it by the
  // leading blanks.
  trimmed(rest, sizeof rest, u.rest_column < std::strlen(watched) ? watched + u.rest_column : "");
  // The characters lost from an overlong line belong to its tail, so both the whole line and the
  // leftover get the dots.
  const bool rest_cut = in.watched_cut;
  char holds[40], rest_shown[40];
  shorten(holds, sizeof holds, whole, 24, in.watched_cut);
  shorten(rest_shown, sizeof rest_shown, rest, 16, rest_cut);

  char took[48];
  if (u.took[0] != '\0') {
    shorten(took, sizeof took, u.took, 16, false);
  } else {
    std::snprintf(took, sizeof took, "no number");
  }
  char text[256];
  // A lone sign gets here: for "-" the scan consumes the sign and pushes back the line end at
  // column 1, which is the line's length, so nothing is left over and the number's field is
  // unchanged.
  if (rest[0] == '\0') {
    std::snprintf(text, sizeof text, "GLIMRA.CFG line %d holds `%s`: took no number; the %s stays %d",
                  u.line, holds, value_names[u.value - 1], u.kept);
  } else if (u.value < SETTINGS_VALUES && !u.after_blank_lines) {
    std::snprintf(text, sizeof text, "GLIMRA.CFG line %d holds `%s`: took %s; `%s` became line %d's value",
                  u.line, holds, took, rest_shown, u.value + 1);
  } else if (u.value < SETTINGS_VALUES) {
    // Blank lines before it: the file's line numbers are not the values' numbers.
    std::snprintf(text, sizeof text, "GLIMRA.CFG line %d holds `%s`: took %s; `%s` became the %s",
                  u.line, holds, took, rest_shown, value_names[u.value]);
  } else {
    std::snprintf(text, sizeof text, "GLIMRA.CFG line %d holds `%s`: took %s; `%s` was not used",
                  u.line, holds, took, rest_shown);
  }
  if (u.notice < SETTINGS_NOTICES_KEPT)
    std::snprintf(scan.notices.line[u.notice], sizeof scan.notices.line[0], "%s", text);
}

// After value n: when its line holds more than it gave, or gave no number,
// that line is named (once), not the later value the rest lands in.
void check_whole(SETTINGS_SCAN& scan, int value, const char* took, bool failed_number,
                 int16_t kept) {
  SCANNER& in = scan.in;
  const bool goes_on = failed_number || scan_line_goes_on(in);
  // One line can fail several values: "abc" where the conference belongs is pushed back and fails
  // the new level too, but gives one notice.
  if (!goes_on || in.value_line == scan.last_unwhole_line) return;
  // The earlier line must be named before scan_watch_line below, which reuses the scanner's single
  // buffer for watched text.
  name_unwhole(scan);
  scan.last_unwhole_line = in.value_line;
  UNWHOLE& u = scan.unwhole;
  u.active = true;
  u.line = in.value_line;
  u.value = value;
  std::snprintf(u.took, sizeof u.took, "%s", failed_number ? "" : took);
  u.rest_column = in.pushed_back >= 0 && in.pushed_line == in.value_line ? in.pushed_column
                                                                        : SCAN_LINE_CHARS + 1;
  u.kept = kept;
  u.after_blank_lines = in.blank_lines > 0;
  // Reserves the place now, with empty text, so that notices added before this line is fully read
  // come after it.
  u.notice = add_notice(scan.notices, "");
  scan_watch_line(in, in.value_line);
}

void word(SETTINGS_SCAN& scan, int value, char* field, size_t size) {
  SCAN_RESULT result = scan_word(scan.in, field, size);
  // Returning here leaves the field as it was before the scan.
  if (result == SCAN_RESULT::end_of_input) return;
  scan.notices.value_line[value - 1] = scan.in.value_line;
  // A cut value is recorded as empty, so it cannot equal its line's text and the judging of forms
  // adds no second notice about it.
  saw(scan, value, true, result == SCAN_RESULT::stored_cut ? "" : field);
  if (result == SCAN_RESULT::stored_cut) {
    char text[256];
    std::snprintf(text, sizeof text, "GLIMRA.CFG line %d: the %s was cut to %zu characters",
                  scan.in.value_line, value_names[value - 1], size - 1);
    add_notice(scan.notices, text);
  }
  check_whole(scan, value, field, false, 0);
}

// Takes one character only: "Yes" gives Y, and "es" is left for the next value's scan.
void character(SETTINGS_SCAN& scan, int value, char& answer) {
  if (scan_char(scan.in, answer) == SCAN_RESULT::end_of_input) return;
  scan.notices.value_line[value - 1] = scan.in.value_line;
  const char took[2] = {answer, '\0'};
  saw(scan, value, true, took);
  check_whole(scan, value, took, false, 0);
}

void number(SETTINGS_SCAN& scan, int value, int16_t& field) {
  SCAN_RESULT result = scan_int16(scan.in, field);
  switch (result) {
    case SCAN_RESULT::end_of_input:
      return;
    // The field and the value's line in the notices stay untouched; the offending character is
    // pushed back for the next scan.
    case SCAN_RESULT::no_match:
      saw(scan, value, false, "");
      check_whole(scan, value, "", true, field);
      return;
    // The field keeps its earlier value, since the scanner does not store a number it cannot fit;
    // the text as written goes into the unfit entry.
    case SCAN_RESULT::out_of_range: {
      SETTINGS_NOTICES& notices = scan.notices;
      notices.value_line[value - 1] = scan.in.value_line;
      saw(scan, value, true, scan.in.number_text);
      // Two entries are enough for the two numbers, and the third place in the array stays free
      // for the one the judging of forms may add.
      if (notices.unfit_count < 2) {
        SETTINGS_UNFIT& unfit = notices.unfit[notices.unfit_count++];
        unfit = SETTINGS_UNFIT{};
        unfit.kind = UNFIT_KIND::out_of_range;
        unfit.line = scan.in.value_line;
        unfit.value = value;
        std::snprintf(unfit.text, sizeof unfit.text, "%s", scan.in.number_text);
      }
      check_whole(scan, value, scan.in.number_text, false, field);
      return;
    }
    default:
      scan.notices.value_line[value - 1] = scan.in.value_line;
      saw(scan, value, true, scan.in.number_text);
      check_whole(scan, value, scan.in.number_text, false, field);
      return;
  }
}

bool is_yes(char c) { return c == 'Y' || c == 'y'; }

}  // namespace

const char* settings_value_name(int value) {
  // Any number outside 1 to 8 gets the neutral word, so the array is not read out of bounds.
  return value >= 1 && value <= SETTINGS_VALUES ? value_names[value - 1] : "value";
}

void settings_unfit_text(const SETTINGS_UNFIT& unfit, char* out, size_t out_size) {
  const char* name = settings_value_name(unfit.value);
  switch (unfit.kind) {
    case UNFIT_KIND::out_of_range:
      std::snprintf(out, out_size, "GLIMRA.CFG line %d holds %s as the %s, outside -32768 to 32767",
                    unfit.line, unfit.text, name);
      return;
    case UNFIT_KIND::no_settings:
      std::snprintf(out, out_size,
                    "GLIMRA.CFG holds no settings: it should hold eight, one a line, the first "
                    "the BBS directory (%s)",
                    setting_form_words(1));
      return;
    case UNFIT_KIND::line_missing:
      if (unfit.holds[0] == '\0')
        std::snprintf(out, out_size,
                      "GLIMRA.CFG ends before line %d, where the %s should be %s: a line seems "
                      "to be missing above line %d",
                      unfit.line, name, setting_form_words(unfit.value), unfit.line);
      else
        std::snprintf(out, out_size,
                      "GLIMRA.CFG line %d holds `%s`, where the %s should be %s: a line seems "
                      "to be missing above line %d",
                      unfit.line, unfit.holds, name, setting_form_words(unfit.value), unfit.line);
      return;
  }
}

void scan_settings(SCANNER& in, RunContext& run, SETTINGS_NOTICES& notices) {
  SETTINGS_SCAN scan{in, run, notices, {}, 0, {}};
  // Zero is not a yes, so an answer the file does not reach leaves the run's flag alone.
  char private_answer = 0;
  char move_answer = 0;
  // These calls must keep the order of the file's lines, because each scan starts where the one
  // before it stopped.
  word(scan, 1, run.bbs_dir, sizeof run.bbs_dir);
  character(scan, 2, private_answer);
  number(scan, 3, run.conference);
  number(scan, 4, run.new_level);
  word(scan, 5, run.display_file, sizeof run.display_file);
  character(scan, 6, move_answer);
  word(scan, 7, run.row_colour_a, sizeof run.row_colour_a);
  word(scan, 8, run.row_colour_b, sizeof run.row_colour_b);
  // No later value may have carried the scanner past this line, so its remaining characters are
  // read now to complete the notice.
  if (scan.unwhole.active) {
    scan_finish_line(in);
    name_unwhole(scan);
  }
  // The judging looks lines up again by number, which needs the text in memory; a scanner over a
  // file has none to give.
  if (in.file == nullptr) judge_setting_forms(in.text, in.length, scan.seen, notices);

  // A yes sets the flag and any other answer leaves it as it was, so a no does not clear it.
  if (is_yes(private_answer)) run.private_flag = true;
  if (is_yes(move_answer)) run.move_display = 1;

  const char first = run.bbs_dir[0];
  // Only capital C to F set the drive: "C:\TRIBBS" gives "C:", while "c:\TRIBBS" leaves bbs_drive
  // unchanged.
  if (first == 'C' || first == 'D' || first == 'E' || first == 'F') {
    run.bbs_drive[0] = first;
    run.bbs_drive[1] = ':';
    run.bbs_drive[2] = '\0';
  }
}

SCANNER scanner_over_settings_text(char* text, size_t length, bool cut, CP437_LOSSES* lost) {
  // A cut at a byte limit can fall inside a multi-byte character, so the length is adjusted before
  // the text is judged and converted.
  if (cut) length = utf8_whole_length(text, length);
  length = text_to_cp437(text, length, lost);
  // The scanner keeps a pointer into text, so the buffer must outlive it and stay unchanged while
  // it is in use.
  return scanner_over_text(text, length);
}

bool read_settings(RunContext& run, SETTINGS_NOTICES& notices, HOST_FILE* failed) {
  TEXT_FILE file;
  if (!text_open_read(file, "GLIMRA.CFG")) {
    if (failed != nullptr) *failed = file.file;
    return false;
  }
  static char text[SETTINGS_READ_LIMIT];
  size_t length = 0;
  // The length is tested before the next read, so a full buffer ends the loop without taking
  // another character.
  for (int c; length < sizeof text && (c = text_getc(file)) != -1;) text[length++] = char(c);
  // A read error would run part of the settings as if they were all.
  if (file.failed) {
    if (failed != nullptr) *failed = file.file;
    (void)text_close(file);
    return false;
  }
  (void)text_close(file);
  // A file of exactly SETTINGS_READ_LIMIT bytes also counts as cut, because the loop stops before
  // it could see the end.
  SCANNER in = scanner_over_settings_text(text, length, length == sizeof text, &notices.lost);
  scan_settings(in, run, notices);
  return true;
}

void load_settings(RunContext& run) {
  SETTINGS_NOTICES notices{};
  HOST_FILE failed;
  if (!read_settings(run, notices, &failed)) {
    show_settings_missing();
    // Started in the wrong directory: the fix is a cd, not a new file.
    std::string advice =
        failed.kind == FILE_KIND::regular ? settings_elsewhere_advice() : std::string();
    if (advice.empty())
      advice = "; " GLIMRA_DOC_DIR "/GLIMRA.DOC says what goes in it, line by line";
    say_open_cause("I can't find your GLIMRA.CFG file", "GLIMRA.CFG", failed, advice.c_str());
    returning_exit(EXIT_NOT_DONE);
  }
  warn_settings(notices);
  // The count includes notices that were not kept, but two is below the kept sixteen, so the index
  // stays valid.
  const int shown = notices.count < 2 ? notices.count : 2;
  for (int i = 0; i < shown; ++i) show_settings_notice(i, shown, notices.line[i]);
  if (notices.unfit_count == 0) return;

  // Numbers are scanned before the forms are judged, so an out-of-range number comes ahead of a
  // missing line here.
  const SETTINGS_UNFIT& first = notices.unfit[0];
  if (first.kind == UNFIT_KIND::out_of_range) {
    show_settings_unfit(first.line, settings_value_name(first.value), first.text);
  } else {
    char text[200];
    settings_unfit_text(first, text, sizeof text);
    show_settings_line_missing(text);
  }
  // The screen shows the first entry only; here each one gets its own line.
  for (int i = 0; i < notices.unfit_count; ++i) {
    char text[200];
    settings_unfit_text(notices.unfit[i], text, sizeof text);
    error_line("%s: correct it and run again; nothing was changed", text);
  }
  program_exit(EXIT_NOT_DONE);  // which puts GLIMRA.DAT back
}
