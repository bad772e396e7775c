// The move of the display report into the BBS's DISPLAY directory.
#pragma once

#include <cstddef>

// bbs_dir + "\DISPLAY" (no doubled separator): where the display report goes.
void display_dir_of(const char* bbs_dir, char* out, size_t out_size);
// Draws rows 21 and 22 and pauses as the run's end requires. False when the
// move was asked for and did not happen (the reason is on row 22 and on
// standard error): the BBS still shows its last copy.
[[nodiscard]] bool place_display_report(bool move_display, const char* display_file,
                                        const char* bbs_dir);
