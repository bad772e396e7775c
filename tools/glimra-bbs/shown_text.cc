#include "shown_text.h"

#include "platform/cp437.h"
#include "platform/locale_utf8.h"

void append_shown_byte(SHOWN_TEXT& text, unsigned char byte) {
  // The locale is looked up only for a byte it changes: plain ASCII output
  // never loads it.
  char glyph[4];
  text.utf8.append(glyph, cp437_shown(byte, byte >= 0x80 && locale_is_utf8(), glyph));
  text.columns++;
}

SHOWN_TEXT shown_text(const char* bytes, size_t width) {
  SHOWN_TEXT text;
  for (size_t i = 0; i < width && bytes[i] != '\0'; ++i)
    append_shown_byte(text, static_cast<unsigned char>(bytes[i]));
  return text;
}

SHOWN_TEXT shown_text(const char* text) {
  SHOWN_TEXT shown;
  for (const char* p = text; *p != '\0'; ++p) append_shown_byte(shown, static_cast<unsigned char>(*p));
  return shown;
}
