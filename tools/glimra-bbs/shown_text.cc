#include "shown_text.h"

#include "platform/cp437.h"

void append_shown_byte(SHOWN_TEXT& text, unsigned char byte) {
  if (byte < 32 || byte == 127) {
    text.utf8 += '?';
  } else {
    char glyph[4];
    text.utf8.append(glyph, cp437_utf8(byte, glyph));
  }
  text.columns++;
}

SHOWN_TEXT shown_text(const char* bytes, size_t width) {
  SHOWN_TEXT text;
  for (size_t i = 0; i < width && bytes[i] != '\0'; ++i)
    append_shown_byte(text, static_cast<unsigned char>(bytes[i]));
  return text;
}
