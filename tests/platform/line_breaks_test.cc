// The program's own words broken into rows: at blanks, paths after a
// separator, "..." when the rows run out.
#include "platform/line_breaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> rows_of(const std::string& text, int width, int max_rows) {
  LINE_PIECE pieces[32];
  const int count = break_lines(text.c_str(), width, max_rows, pieces);
  std::vector<std::string> rows;
  for (int i = 0; i < count; ++i)
    rows.push_back(text.substr(pieces[i].start, pieces[i].length) + (pieces[i].more ? "..." : ""));
  return rows;
}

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
    for (const std::string& row : rows) EXPECT_LE(row.size(), size_t(c.width)) << row;
  }
}

// Every word of a long text comes back whole, in order, within the width.
TEST(LineBreaks, NoWordIsLostOrBroken) {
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

}  // namespace
