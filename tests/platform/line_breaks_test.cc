// The program's own words broken into rows: at blanks, paths after a
// separator, "..." when the rows run out.
#include "platform/line_breaks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Turns the pieces back into strings. A piece is only an offset and a length into the text, with a
// flag that text was left over; the dots are added here and are not part of its length. The array
// holds 32 pieces, so max_rows must not exceed 32.
std::vector<std::string> rows_of(const std::string& text, int width, int max_rows) {
  LINE_PIECE pieces[32];
  const int count = break_lines(text.c_str(), width, max_rows, pieces);
  std::vector<std::string> rows;
  for (int i = 0; i < count; ++i)
    rows.push_back(text.substr(pieces[i].start, pieces[i].length) + (pieces[i].more ? "..." : ""));
  return rows;
}

// The dots have to fit inside the width. In ten columns "three four" fits by itself but not with
// three dots, so the row falls back to "three...", eight wide. Likewise "/aaaa/bbbb/" would fill
// eleven of twelve columns, so the cut moves back to "/aaaa/...". Empty text, blanks alone or zero
// rows give no pieces at all.
TEST(LineBreaks, BreaksAtWordsPathsAtSeparators) {
  struct CASE {
    const char* name;
    std::string text;
    int width, max_rows;
    std::vector<std::string> want;
  } cases[] = {
      {"fits", "Nothing was done.", 20, 2, {"Nothing was done."}},
      {"exactly the width", "abc def", 7, 1, {"abc def"}},
      {"a word moves down whole", "the nodes could open", 15, 2, {"the nodes could", "open"}},
      {"blanks at the break are dropped", "one   two", 4, 2, {"one", "two"}},
      {"a line feed ends a row", "first\nsecond line", 40, 3, {"first", "second line"}},
      {"a long path fills the row up to a slash", "in /home/sysop/bbs/glimra/dir", 16, 3,
       {"in /home/sysop/", "bbs/glimra/dir"}},
      {"DOS paths break after a backslash", "C:\\TRIBBS\\MWORK\\USERS.DAT", 17, 2,
       {"C:\\TRIBBS\\MWORK\\", "USERS.DAT"}},
      {"a word longer than a row without separator is cut", "abcdefghij", 4, 3,
       {"abcd", "efgh", "ij"}},
      {"out of rows: ends at a word with dots", "one two three four five", 10, 2,
       {"one two", "three..."}},
      {"out of rows in a path", "/aaaa/bbbb/cccc/dddd", 12, 1, {"/aaaa/..."}},
      {"one row, text left after a line feed", "head\ntail", 10, 1, {"head..."}},
      {"empty", "", 10, 2, {}},
      {"blanks only", "   ", 10, 2, {}},
      {"no rows", "text", 10, 0, {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> rows = rows_of(c.text, c.width, c.max_rows);
    EXPECT_EQ(rows, c.want);
    // The rows already carry their dots here, so the width is checked with them included.
    for (const std::string& row : rows) EXPECT_LE(row.size(), size_t(c.width)) << row;
  }
}

// Every word of a long text comes back whole, in order, within the width.
TEST(LineBreaks, NoWordIsLostOrBroken) {
  // The words are parted by single blanks, with no slash, backslash or line feed, so joining the
  // rows with one blank must give exactly this text. The quoted name, 21 characters with its
  // quotes, is the longest word and sets the smallest width.
  const std::string text =
      "GLIMRA.CFG line 5: \"ANNIVERSARY.BBS.TXT\" is not a DOS file name the BBS's nodes could "
      "open, so nothing was written and the sysop must give the display report a name of its own";
  for (int width = 21; width <= 80; ++width) {  // the longest word and up
    SCOPED_TRACE(width);
    const std::vector<std::string> rows = rows_of(text, width, 32);
    std::string joined;
    for (const std::string& row : rows) {
      EXPECT_LE(row.size(), size_t(width));
      joined += (joined.empty() ? "" : " ") + row;
    }
    EXPECT_EQ(joined, text);
  }
}

// Random words, paths and blanks at every width: nothing lost, nothing past
// the width, and a row ends inside a word only after a separator or when the
// word is longer than a row.
TEST(LineBreaks, RandomTextsKeepEveryCharacterAndBreakOnlyWhereAllowed) {
  // A fixed seed makes each run produce the same texts, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    // The upper half of the seed is used because the low bits of such a generator repeat after
    // short periods.
    return (seed >> 16) % range;
  };
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const uint32_t words = 1 + next(30);
    for (uint32_t w = 0; w < words; ++w) {
      const uint32_t kind = next(10);
      // One word in ten or so is 60 to 179 characters long, enough to outgrow a row; the others
      // have 1 to 12. Kinds 0 to 2 also get slashes.
      const uint32_t length = kind == 0 ? 60 + next(120) : 1 + next(12);
      for (uint32_t i = 0; i < length; ++i)
        text += kind < 3 && next(6) == 0 ? '/' : char('a' + next(26));
      text += next(8) == 0 ? "\n" : next(4) == 0 ? "  " : " ";
    }
    const int width = 4 + int(next(77));
    SCOPED_TRACE(testing::Message() << "width " << width << ": " << text);
    LINE_PIECE pieces[512];
    const int count = break_lines(text.c_str(), width, 512, pieces);
    // Everything before this offset has been accounted for, either inside a row or as a dropped
    // blank. Rows may therefore not overlap or go backwards, and a gap between them may hold
    // blanks only.
    size_t covered = 0;
    for (int i = 0; i < count; ++i) {
      const LINE_PIECE& piece = pieces[i];
      ASSERT_FALSE(piece.more);
      ASSERT_LE(piece.length, size_t(width));
      ASSERT_GE(piece.start, covered);
      for (size_t k = covered; k < piece.start; ++k) ASSERT_TRUE(is_blank(text[k])) << k;
      const size_t end = piece.start + piece.length;
      // Only a row that stops in front of a non-blank needs a reason; the last row is left to the
      // check after the loop.
      if (i + 1 < count && end < text.size() && !is_blank(text[end])) {
        // Inside a word: after a separator, or a word no row could hold.
        size_t word_start = end, word_end = end;
        while (word_start > 0 && !is_blank(text[word_start - 1])) --word_start;
        while (word_end < text.size() && !is_blank(text[word_end])) ++word_end;
        // With "abcdefghij" in four columns the row ends after "d", and the scan finds a word of
        // 10, more than 4, so the cut is allowed.
        ASSERT_TRUE(text[end - 1] == '/' || word_end - word_start > size_t(width))
            << "broken inside a word at " << end;
      }
      covered = end;
    }
    // Text left behind the last row may be blanks only; a letter here would be a lost word.
    for (size_t k = covered; k < text.size(); ++k) ASSERT_TRUE(is_blank(text[k])) << k;
  }
}

}  // namespace
