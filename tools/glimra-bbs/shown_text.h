// BBS text as a sysop's terminal should show it: the record bytes are CP437,
// so each byte becomes one character, its glyph in UTF-8 under a UTF-8
// locale and an ASCII stand-in otherwise, and control bytes become "?" (a
// stray escape byte in a damaged record must not drive the terminal).
#pragma once

#include <cstddef>
#include <string>

struct SHOWN_TEXT {
  std::string utf8;
  size_t columns = 0;  // one per source byte
};

// At most `width` bytes, stopping at a NUL.
SHOWN_TEXT shown_text(const char* bytes, size_t width);
SHOWN_TEXT shown_text(const char* text);  // NUL-terminated
void append_shown_byte(SHOWN_TEXT& text, unsigned char byte);
