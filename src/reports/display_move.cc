#include "reports/display_move.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/dos_paths.h"
#include "platform/error_line.h"
#include "platform/fitted_text.h"
#include "platform/host_file.h"
#include "reports/report_lines.h"

namespace {

constexpr size_t BBS_DIR_CHARS = 80;
constexpr int REASON_ROW = 22;

// One line on the reason row; the destination is dropped when the whole line
// would not fit the screen's width, as it already stands on the row above.
bool show_move_failure(const char* file_name, const char* destination, const char* reason) {
  const std::string from = host_path_for(file_name), to = host_path_for(destination);
  error_line("%s was not moved to %s: %s; the BBS shows its last copy until the report is "
             "put there",
             from.c_str(), to.c_str(), reason);
  char line[512];
  const int needed = std::snprintf(line, sizeof line, "Unable to move %s to %s: %s", file_name,
                                   destination, reason);
  // Longer than a row: without the destination, and the reason ending at a
  // word with "..." when it is longer still.
  if (needed < 0 || needed > SCREEN_COLUMNS)
    std::snprintf(line, sizeof line, "Unable to move %s: %s", file_name, reason);
  con_foreground(12);
  con_write_fitted(1, REASON_ROW, 1, line);
  return false;
}

}  // namespace

void display_dir_of(const char* bbs_dir, char* out, size_t out_size) {
  size_t length = bounded_length(bbs_dir, BBS_DIR_CHARS);
  bool ends_with_separator = length > 0 && (bbs_dir[length - 1] == '\\' || bbs_dir[length - 1] == '/');
  std::snprintf(out, out_size, "%.*s%s", int(length), bbs_dir ? bbs_dir : "",
                ends_with_separator ? "DISPLAY" : "\\DISPLAY");
}

bool place_display_report(bool move_display, const char* display_file, const char* bbs_dir) {
  if (!move_display) {
    con_goto(1, 21);
    con_foreground(11);
    con_write("The ---> ");
    con_foreground(138);
    con_write("Move BBS File ");
    con_foreground(11);
    con_write("<--- feature has been turned off!");
    con_pause(1500);
    return true;
  }

  char file_name[DISPLAY_FILE_CHARS + 1];
  size_t name_length = bounded_length(display_file, DISPLAY_FILE_CHARS);
  std::memcpy(file_name, display_file ? display_file : "", name_length);
  file_name[name_length] = '\0';

  // Large enough to tell a destination that does not fit from one that does.
  char destination[BBS_DIR_CHARS + 16];
  display_dir_of(bbs_dir, destination, sizeof destination);

  con_goto(1, 21);
  con_write("Moving ");  // in the colour the closing figures left
  con_foreground(11);
  con_printf("%s ", file_name);
  con_foreground(10);
  con_write("to ");
  con_foreground(11);
  con_write(destination);
  con_pause(1000);
  con_goto(1, REASON_ROW);

  char target[DOS_PATH_SIZE];
  int needed = std::snprintf(target, sizeof target, "%s\\%s", destination, file_name);
  if (needed < 0 || size_t(needed) >= sizeof target) {
    return show_move_failure(file_name, destination, "the destination path is too long");
  }
  char reason[160];
  if (!host_move(file_name, target, reason, sizeof reason))
    return show_move_failure(file_name, destination, reason);
  return true;
}
