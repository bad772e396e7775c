/*
 * Checks the conversion of UTF-8 text to code page 437, done in place for whole texts and into a
 * sized buffer for a first line. The choice is made for the text as a whole: if it is valid UTF-8
 * its characters are converted, with '?' for those that have no byte, and otherwise its bytes stay
 * as they are. File names follow a stricter rule and are refused rather than given a '?'. Further
 * tests cover sequences cut off at the end of a block and the record of what was lost.
 */
#include "platform/utf8_to_cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace {

// The text is taken by value because the conversion overwrites it. It can only shrink or keep its
// length, and the string does not know its new end, so the result is cut to the returned count.
std::string converted(std::string text) {
  size_t n = text_to_cp437(text.data(), text.size());
  EXPECT_LE(n, text.size());
  return text.substr(0, n);
}

// A letter and its combining marks count as one character: "o" with CC 88 becomes the single byte
// 94, and "E" with CC 80, which has no byte, becomes one '?' and not two. One bad sequence
// anywhere stops the conversion of everything, so in "\xC3\xA5 and \xE5" even the valid first
// letter stays as two bytes.
TEST(Utf8ToCp437, ConvertsUtf8AndLeavesEverythingElse) {
  struct CASE {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain ASCII", "Hello, world\tand a tab\n", "Hello, world\tand a tab\n"},
      {"Swedish letters", "Grattis p\xC3\xA5 \xC3\xA5rsdagen! \xC3\x85\xC3\x84\xC3\x96\xC3\xA4\xC3\xB6",
       "Grattis p\x86 \x86rsdagen! \x8F\x8E\x99\x84\x94"},
      {"decomposed letters", "Bjo\xCC\x88rn A\xCC\x8Angstro\xCC\x88m e\xCC\x81",
       "Bj\x94rn \x8Fngstr\x94m \x82"},
      {"box drawing", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x94\x82\xE2\x96\x91",
       "\xC9\xCD\xBB\xB3\xB0"},
      {"an emoji and a letter the code page lacks", "a\xF0\x9F\x8E\x89" "b\xC5\x81" "c",
       "a?b?c"},
      {"an emoji with its variation selector is one character", "\xE2\x9D\xA4\xEF\xB8\x8F!",
       "?!"},
      {"a decomposed letter the code page lacks", "E\xCC\x80 x\xCC\x81 e\xCC\x82\xCC\x81.",
       "? ? ?."},
      {"a mark after a blank or a line end stands alone", "a \xCC\x88\n\xCC\x88z", "a ?\n?z"},
      {"a byte-order mark at the start is dropped", "\xEF\xBB\xBFHej d\xC3\xA5", "Hej d\x86"},
      {"a byte-order mark alone makes the text UTF-8", "\xEF\xBB\xBF" "abc", "abc"},
      {"a byte-order mark later is a character", "a\xEF\xBB\xBF" "\xC3\xA5", "a?\x86"},
      {"glyphs of control bytes become '?', never control bytes", "\xE2\x98\xBA\xE2\x8C\x82\xC2\xA7",
       "???"},
      {"no-break space and Greek from the table", "\xC2\xA0\xCE\xB1\xCF\x80\xC3\x9F",
       "\xFF\xE0\xE3\xE1"},
      {"CP437 bytes stay", "Bj\x94rn \x8Fngstr\x94m \xC9\xCD\xBB", "Bj\x94rn \x8Fngstr\x94m \xC9\xCD\xBB"},
      {"one invalid sequence keeps all of it", "\xC3\xA5 and \xE5", "\xC3\xA5 and \xE5"},
      {"overlong form", "\xC0\xAF\xC3\xA5", "\xC0\xAF\xC3\xA5"},
      {"surrogate", "\xED\xA0\x80\xC3\xA5", "\xED\xA0\x80\xC3\xA5"},
      {"above U+10FFFF", "\xF4\x90\x80\x80\xC3\xA5", "\xF4\x90\x80\x80\xC3\xA5"},
      {"cut sequence", "\xC3\xA5\xE2\x95", "\xC3\xA5\xE2\x95"},
      {"NUL bytes pass", std::string("a\0\xC3\xA5", 4), std::string("a\0\x86", 3)},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(converted(c.in), c.out);
  }
}

TEST(Utf8ToCp437, EveryGlyphOfTheHighHalfComesBack) {
  for (int b = 128; b < 256; ++b) {
    char utf8[4];
    // cp437_utf8 returns the number of bytes it wrote, and the string takes just that many, so the
    // buffer needs no terminator.
    std::string glyph(utf8, cp437_utf8(static_cast<uint8_t>(b), utf8));
    EXPECT_EQ(converted(glyph), std::string(1, static_cast<char>(b))) << "byte " << b;
  }
}

// The size counts output bytes and includes the terminator. Four letters of two bytes each with
// size 4 give three letters, \x86\x84\x94; cutting the eight input bytes instead would have left
// only one or two.
TEST(Utf8ToCp437, FirstLineCutByCharactersNotBytes) {
  struct CASE {
    const char* in;
    size_t size;
    std::string out;
  } cases[] = {
      {"Bj\xC3\xB6rn \xC3\x85ngstr\xC3\xB6m\nsecond", 81, "Bj\x94rn \x8Fngstr\x94m"},
      {"\xC3\xA5\xC3\xA4\xC3\xB6\xC3\xA5", 4, "\x86\x84\x94"},
      {"\xEF\xBB\xBFSysop", 81, "Sysop"},
      {"Bj\x94rn\r\nx", 81, "Bj\x94rn"},
      {"abcdef", 4, "abc"},
      // The second line's bytes do not decide the first's.
      {"Bj\x94rn\n\xC3\xA5", 81, "Bj\x94rn"},
      {"Bj\xC3\xB6rn\n\x94", 81, "Bj\x94rn"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.in);
    char out[81];
    size_t n = line_to_cp437(c.in, out, c.size);
    EXPECT_EQ(std::string(out), c.out);
    EXPECT_EQ(n, c.out.size());
  }
  std::string wide;
  // 100 letters in 200 bytes: 80 of them fit in the 81-byte buffer beside the terminator.
  for (int i = 0; i < 100; ++i) wide += "\xC3\xB6";
  char out[81];
  EXPECT_EQ(line_to_cp437(wide.c_str(), out, sizeof out), 80u);
  EXPECT_EQ(std::string(out), std::string(80, '\x94'));
  EXPECT_EQ(line_to_cp437(nullptr, out, sizeof out), 0u);
}

// True means that the name was converted and out replaced. Every refusal leaves out alone, which
// the reset to "untouched" before the three refused names makes visible.
TEST(Utf8ToCp437, HostNamesOnlyWhenEveryCharacterHasAForm) {
  std::string out = "untouched";
  EXPECT_TRUE(host_name_to_cp437("F\xC3\x96RENING", out));
  EXPECT_EQ(out, "F\x99RENING");
  EXPECT_TRUE(host_name_to_cp437("Fo\xCC\x88rening", out));
  EXPECT_EQ(out, "F\x94rening");
  out = "untouched";
  EXPECT_FALSE(host_name_to_cp437("\xE6\x97\xA5\xE6\x9C\xAC", out));  // no form
  EXPECT_FALSE(host_name_to_cp437("PLAIN", out));                     // nothing to convert
  EXPECT_FALSE(host_name_to_cp437("F\x99RENING", out));               // CP437 already
  EXPECT_EQ(out, "untouched");
}

// Only a sequence that has begun and lacks its later bytes is dropped: "a\xE2\x95" has two bytes
// of three, so 1 byte is whole. A lone \x94 begins no sequence and is kept, as CP437 text needs.
TEST(Utf8ToCp437, WholeLengthDropsOnlyACutSequence) {
  struct CASE {
    std::string in;
    size_t whole;
  } cases[] = {
      {"abc", 3},          {"ab\xC3", 2},         {"ab\xC3\xA5", 4},
      {"a\xE2\x95", 1},    {"a\xE2\x95\x94", 4},  {"a\xF0\x9F\x8E", 1},
      {"a\xF0\x9F\x8E\x89", 5}, {"", 0},          {"\x94", 1},
  };
  for (const CASE& c : cases) EXPECT_EQ(utf8_whole_length(c.in.data(), c.in.size()), c.whole) << c.in;
}

}  // namespace

namespace {

// What became '?': counted, with its line and code point, only for characters
// the code page lacks, never for a '?' that was there or for CP437 bytes.
TEST(Utf8ToCp437, NamesTheCharactersItCouldNotKeep) {
  // count is the full number of losses, while only the first four are kept with their places: five
  // dashes give a count of 5 and four entries. Lines are numbered from 1.
  struct CASE {
    const char* name;
    std::string in;
    int count;
    std::vector<std::pair<int, uint32_t>> first;  // line, code point
  } cases[] = {
      {"ASCII with its own question mark", "Why?\nBecause.\n", 0, {}},
      {"CP437 bytes taken as they are", "Gr\x84" "\xE1" "e\n", 0, {}},
      {"letters the code page has", "p\xC3\xA5 \xC3\xA5r\n", 0, {}},
      {"an emoji and a dash on their lines",
       "Hello\n\xF0\x9F\x8E\x89 party\nA \xE2\x80\x94 B\n", 2, {{2, 0x1F389}, {3, 0x2014}}},
      {"a lone combining mark", "\xCC\x88x\n", 1, {{1, 0x0308}}},
      {"more than are kept", "\xE2\x80\x94\n\xE2\x80\x94\n\xE2\x80\x94\n\xE2\x80\x94\n\xE2\x80\x94\n", 5,
       {{1, 0x2014}, {2, 0x2014}, {3, 0x2014}, {4, 0x2014}}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.in;
    CP437_LOSSES lost;
    // A value no conversion can give, so a count of 0 proves that the call set it even when
    // nothing was lost.
    lost.count = -1;
    (void)text_to_cp437(text.data(), text.size(), &lost);
    EXPECT_EQ(lost.count, c.count);
    for (size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_EQ(lost.line[i], c.first[i].first) << i;
      EXPECT_EQ(lost.code_point[i], c.first[i].second) << i;
    }
  }
  char out[16];
  CP437_LOSSES lost;
  // "Joe " is four bytes and the emoji one '?', which makes 5. The dash on the second line is not
  // counted, since that line is never converted.
  EXPECT_EQ(line_to_cp437("Joe \xF0\x9F\x98\x80\nsecond \xE2\x80\x94", out, sizeof out, &lost), 5u);
  EXPECT_EQ(lost.count, 1) << "only the first line is taken";
  EXPECT_EQ(lost.code_point[0], 0x1F600u);
}

}  // namespace
