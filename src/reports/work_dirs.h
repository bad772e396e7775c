// The start-up directory, the BBS main directory, and the move of the display
// report into the BBS. Drive and directory change directly through the
// platform: no command interpreter is ever started.
#pragma once

// home_dir: 81 bytes, home_drive: 4 bytes.
void capture_home_dir(char* home_dir, char* home_drive);
void enter_bbs_dir(const char* bbs_drive, const char* bbs_dir);
void return_home(const char* home_drive, const char* home_dir);
// Draws rows 21 and 22 and pauses as the run's end requires. False when the
// move was asked for and could not be made (the reason stands on row 22):
// the sysop must then place the report by hand.
[[nodiscard]] bool place_display_report(bool move_display, const char* display_file,
                                        const char* bbs_dir);
