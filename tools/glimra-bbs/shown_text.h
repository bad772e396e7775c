// BBS text as a sysop's terminal should show it: the record bytes are CP437,
// so each byte becomes one character, and control bytes become "?" (a stray
// escape byte in a damaged record must not drive the terminal).
#pragma once

#include <cstddef>
#include <string>

struct SHOWN_TEXT {
  std::string utf8;
  size_t columns = 0;  // one per source byte
};

// At most `width` bytes, stopping at a NUL.
SHOWN_TEXT shown_text(const char* bytes, size_t width);
void append_shown_byte(SHOWN_TEXT& text, unsigned char byte);
