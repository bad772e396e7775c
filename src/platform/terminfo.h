// What the terminal database says of a terminal, read from its compiled
// entry in the standard terminfo directories: enough to tell whether the
// screen can be drawn there. No library: the entry is a small file.
#pragma once

#include <cstddef>
#include <cstdint>

struct TERMINFO {
  bool found = false;        // an entry of that name was read whole
  bool ansi_cursor = false;  // it addresses the cursor with CSI sequences
  int colours = 0;           // max_colors, 0 when it gives none
};

// The entry for name, from $TERMINFO, ~/.terminfo, $TERMINFO_DIRS and the
// system directories, first found wins. A name that could climb out of a
// directory ('/', "..") is never looked up.
TERMINFO terminfo_lookup(const char* name);

// One compiled entry (either number format); false when it is not one.
bool terminfo_parse(const uint8_t* bytes, size_t length, TERMINFO& facts);
