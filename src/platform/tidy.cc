/*
 * Edits zero-terminated strings in place and returns the pointer it was given, so calls can be
 * nested; no result is longer than its input.
 */
#include "platform/tidy.h"

#include <cstring>

#include "platform/cp437.h"

namespace {

bool is_blank(char c) { return c == ' '; }

}  // namespace

char* strip_newline(char* text) {
  size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == '\n') text[length - 1] = '\0';
  return text;
}

char* trim_blanks(char* text) {
  size_t length = std::strlen(text);
  while (length > 0 && is_blank(text[length - 1])) text[--length] = '\0';
  // A text of blanks alone is already empty here, so nothing is left to move.
  size_t lead = 0;
  while (lead < length && is_blank(text[lead])) ++lead;
  // One move instead of one per blank; the terminator goes with it.
  if (lead > 0) std::memmove(text, text + lead, length - lead + 1);
  return text;
}

// Only a blank starts a new word: "o'neil-smith" becomes "O'neil-smith".
char* capitalise_words(char* text) {
  bool in_word = false;
  for (char* p = text; *p != '\0'; ++p) {
    if (is_blank(*p)) {
      in_word = false;
    } else if (!in_word) {
      *p = cp437_upper(*p);
      in_word = true;
    } else {
      *p = cp437_lower(*p);
    }
  }
  return text;
}
