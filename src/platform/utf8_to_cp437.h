// Text from Linux into the BBS's code page (437).
//
// A text that is valid UTF-8 and holds at least one multi-byte sequence was
// written on Linux, whatever the locale says (cron runs in the C locale): it
// becomes CP437, a letter followed by combining accents as the precomposed
// letter when the code page has one ("o" + U+0308 is 0x94), every other
// character without a CP437 form as '?'. Anything else (plain ASCII, CP437
// bytes from DOS, invalid UTF-8) is taken as CP437 already and stays as it is.
// Only code points of the printable glyphs are mapped: the glyphs the screen
// shows for control bytes (U+263A for 01h ...) become '?', never a control
// byte in a record or a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Valid UTF-8 with at least one sequence of two or more bytes.
[[nodiscard]] bool is_utf8_text(const char* bytes, size_t length);

// The length of bytes without an incomplete UTF-8 sequence at its end, for a
// text cut short by a read limit.
[[nodiscard]] size_t utf8_whole_length(const char* bytes, size_t length);

// The characters a conversion had to write as '?': how many, and the first
// few with the line (from 1, counted by LF) they stood on.
constexpr int CP437_LOSSES_KEPT = 4;
struct CP437_LOSSES {
  int count;
  int line[CP437_LOSSES_KEPT];
  uint32_t code_point[CP437_LOSSES_KEPT];  // a lone combining mark, or a letter with marks: its first
};

// Converts bytes in place when is_utf8_text holds, dropping a byte-order mark
// at the start; returns the new length, never more than the old one. `losses`,
// when given, is filled anew.
[[nodiscard]] size_t text_to_cp437(char* bytes, size_t length, CP437_LOSSES* losses = nullptr);

// out := the first line of value (up to CR or LF), converted as above and cut
// to out_size - 1 CP437 characters; returns its length.
size_t line_to_cp437(const char* value, char* out, size_t out_size,
                     CP437_LOSSES* losses = nullptr);

// A host file name in CP437: true when the name is UTF-8 by the rule above
// and every character of it has a CP437 form (so the DOS name leads back to
// it); out is then the CP437 name.
[[nodiscard]] bool host_name_to_cp437(const std::string& name, std::string& out);
// The same into out, which must hold `length` bytes (each character gives one
// byte and takes at least one); out_length is the CP437 name's length.
[[nodiscard]] bool host_name_to_cp437(const char* name, size_t length, char* out, size_t& out_length);

// The length of the valid UTF-8 sequence of two to four bytes at s[0..n),
// code_point set to its value; 0 when there is none there.
[[nodiscard]] size_t utf8_sequence(const char* s, size_t n, uint32_t& code_point);

// The CP437 byte (128..255) whose glyph is code_point, or -1.
[[nodiscard]] int cp437_byte_of(uint32_t code_point);
