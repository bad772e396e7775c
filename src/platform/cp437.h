// The PC character set (code page 437) as the screen shows it: each byte is a
// glyph, the control codes and 127 included.
#pragma once

#include <cstddef>
#include <cstdint>

// The glyph's Unicode code point; byte 0 is a blank (U+0020).
uint32_t cp437_code_point(uint8_t byte);
// The glyph as UTF-8 in out (1 to 3 bytes); returns the length.
size_t cp437_utf8(uint8_t byte, char out[4]);
// A close printable ASCII stand-in, for terminals that cannot show Unicode.
char cp437_ascii(uint8_t byte);
// A byte of the BBS's text as a line of text shows it (standard error, the
// tool's tables, glimra --check): control bytes and 127 as '?', so no text
// can drive the terminal; ASCII as itself; the rest as its glyph in UTF-8,
// or its ASCII stand-in where UTF-8 cannot be shown. Returns the length.
size_t cp437_shown(uint8_t byte, bool utf8, char out[4]);

// Case of the code page's own letters: ASCII, and the accented Latin letters
// that code page 437 holds in both cases (Ç ç, Ü ü, É é, Ä ä, Å å, Æ æ, Ö ö,
// Ñ ñ). A letter whose other case the code page lacks (â, à, ÿ ...) and
// every other byte stay as they are. For tidying names only: the BBS's name
// hash and index folding are ASCII alone (ascii.h).
char cp437_upper(char c);
char cp437_lower(char c);
