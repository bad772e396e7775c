// One byte of the BBS's text as the program's lines show it (standard error,
// glimra --check, glimra-bbs's tables).
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SHOWN_CASE {
  unsigned char byte;
  const char* utf8;   // under a UTF-8 locale
  const char* ascii;  // under any other
};

const SHOWN_CASE cases[] = {
    {0x00, "?", "?"},              // no control byte reaches the terminal
    {0x1B, "?", "?"},              // ESC: no escape sequence either
    {0x0A, "?", "?"},
    {0x7F, "?", "?"},              // the house glyph is shown as a control
    {'A', "A", "A"},
    {' ', " ", " "},
    {0x99, "\xC3\x96", "O"},       // Ö
    {0xE1, "\xC3\x9F", "B"},       // ß (the glyph doubles as beta)
    {0xDB, "\xE2\x96\x88", "#"},   // full block
    {0xC4, "\xE2\x94\x80", "-"},   // box drawing
};

TEST(Cp437Shown, EachByteAsItsLineShowsIt) {
  for (const SHOWN_CASE& c : cases) {
    char out[4];
    EXPECT_EQ(std::string(out, cp437_shown(c.byte, true, out)), c.utf8) << int(c.byte);
    EXPECT_EQ(std::string(out, cp437_shown(c.byte, false, out)), c.ascii) << int(c.byte);
  }
}

}  // namespace
