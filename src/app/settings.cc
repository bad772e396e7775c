#include "app/settings.h"

#include <cstdio>
#include <cstring>

#include "app/returning_exit.h"
#include "app/screens.h"

namespace {

void add_notice(SETTINGS_NOTICES& notices, const char* text) {
  if (notices.count < 2) {
    std::snprintf(notices.line[notices.count], sizeof notices.line[0], "%s", text);
  }
  ++notices.count;
}

void word(SCANNER& in, char* field, size_t size, const char* what, SETTINGS_NOTICES& notices) {
  if (scan_word(in, field, size) == SCAN_RESULT::stored_cut) {
    char text[81];
    std::snprintf(text, sizeof text, "GLIMRA.CFG: the %s was cut to %zu characters", what,
                  size - 1);
    add_notice(notices, text);
  }
}

void number(SCANNER& in, int16_t& field, const char* what, SETTINGS_NOTICES& notices) {
  if (scan_int16(in, field) == SCAN_RESULT::out_of_range) {
    char text[81];
    std::snprintf(text, sizeof text, "GLIMRA.CFG: the %s is out of range; it stays %d", what,
                  field);
    add_notice(notices, text);
  }
}

bool is_yes(char c) { return c == 'Y' || c == 'y'; }

}  // namespace

void scan_settings(SCANNER& in, RunContext& run, SETTINGS_NOTICES& notices) {
  char private_answer = 0;
  char move_answer = 0;
  word(in, run.bbs_dir, sizeof run.bbs_dir, "BBS directory (line 1)", notices);
  scan_char(in, private_answer);
  number(in, run.conference, "conference (line 3)", notices);
  number(in, run.new_level, "new level (line 4)", notices);
  word(in, run.display_file, sizeof run.display_file, "display file name (line 5)", notices);
  scan_char(in, move_answer);
  word(in, run.row_colour_a, sizeof run.row_colour_a, "first row colour (line 7)", notices);
  word(in, run.row_colour_b, sizeof run.row_colour_b, "second row colour (line 8)", notices);

  if (is_yes(private_answer)) run.private_flag = true;
  if (is_yes(move_answer)) run.move_display = 1;

  const char first = run.bbs_dir[0];
  if (first == 'C' || first == 'D' || first == 'E' || first == 'F') {
    run.bbs_drive[0] = first;
    run.bbs_drive[1] = ':';
    run.bbs_drive[2] = '\0';
  }
}

void load_settings(RunContext& run) {
  TEXT_FILE file;
  if (!text_open_read(file, "GLIMRA.CFG")) {
    show_settings_missing();
    returning_exit();
  }
  SCANNER in = scanner_over_file(file);
  SETTINGS_NOTICES notices{};
  scan_settings(in, run, notices);
  text_close(file);
  for (int i = 0; i < notices.count && i < 2; ++i) show_settings_notice(i, notices.line[i]);
}
