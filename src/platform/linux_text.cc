/*
 * Builds the output piece by piece: each step takes one UTF-8 sequence or one single byte from the
 * text, turns it into at most four bytes and appends them whole.
 */
#include "platform/linux_text.h"

#include <cstdint>
#include <cstring>

#include "platform/cp437.h"
#include "platform/locale_utf8.h"
#include "platform/utf8_to_cp437.h"

size_t linux_text(const char* text, char* out, size_t out_size) {
  if (out_size == 0) return 0;
  const bool utf8 = locale_is_utf8();
  const size_t length = std::strlen(text);
  size_t at = 0;
  for (size_t i = 0; i < length;) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char piece[4];
    size_t piece_length = 1;
    uint32_t code = 0;
    // 0 means no valid sequence starts here: the byte is then shown alone and the next one tried
    // afresh.
    const size_t sequence = byte >= 0x80 ? utf8_sequence(text + i, length - i, code) : 0;
    if (sequence > 0) {
      if (code < 0xA0) {
        piece[0] = '?';
      } else if (utf8) {
        std::memcpy(piece, text + i, sequence);
        piece_length = sequence;
      } else {
        const int form = cp437_byte_of(code);
        piece[0] = form < 0 ? '?' : cp437_ascii(static_cast<uint8_t>(form));
      }
    } else {
      piece_length = cp437_shown(byte, utf8, piece);
    }
    // Equality stops too, which leaves room for the NUL and never splits a glyph.
    if (at + piece_length >= out_size) break;
    std::memcpy(out + at, piece, piece_length);
    at += piece_length;
    i += sequence > 0 ? sequence : 1;
  }
  out[at] = '\0';
  return at;
}
