// The run's one state record. It lives for the whole run; the BBS's data and
// work directories and the two record counts are in data_places (bbsdata),
// where the file classes read them.
#pragma once

#include <cstdint>

#include "platform/dos_paths.h"
#include "reports/display_report.h"
#include "platform/text_file.h"

struct RunContext {
  char sysop_name[81];
  char bbs_name[51];
  char bbs_dir[DOS_PATH_SIZE];
  char bbs_drive[4];
  bool private_flag;
  int16_t conference = 1;
  int16_t new_level = 0;
  char display_file[15];
  int16_t move_display = 0;
  char row_colour_a[6];
  char row_colour_b[6];
  char today[10];
  int16_t month;
  char next_month_date[10];
  char month_name[9];
  char year2[4];
  char home_dir[DOS_PATH_SIZE];
  char home_drive[4];
  char version[10] = "v. " GLIMRA_VERSION;  // a longer version does not build
  TEXT_FILE plain_report;
  DISPLAY_REPORT display_report;
  char user_name[81];
  char first_call_date[10];
  int32_t user_count;
  // 32 bits, not 16: a user file past 32,767 records is walked to its end.
  int32_t last_user;
  int16_t anniversaries = 0;
  int16_t messages_sent = 0;
  int16_t already_done = 0;
  // A report that did not reach the disk whole: the run ends with EXIT_NOT_DONE.
  bool display_unwritten = false;
  bool plain_unwritten = false;
  // Set just before the pass writes its first user record, and when the pass
  // has gone through: from then on the month stays marked in GLIMRA.DAT,
  // whatever ends the run. Before, an end puts the marker back.
  bool users_changed = false;
  bool pass_done = false;
  // What became of the user in hand when a stop cut his posting short.
  const char* stop_outcome = nullptr;
  char subject[79];
};

// The program's one instance; everything not given a default above starts zero.
extern RunContext run_context;
