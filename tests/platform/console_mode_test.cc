// Which way the run is shown, from what standard output is; and what the
// terminal database says of a terminal.
#include "platform/console_mode.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminfo.h"
#include "support/support.h"

namespace {

// Checks how the display mode is chosen from facts about standard output, and how those facts are
// read from compiled terminfo entries. The mode tests vary the facts made here, an 256-colour
// terminal with ANSI cursor addressing, and pass them to choose_console_mode. The terminfo tests
// build entries in memory with entry(), hand them to terminfo_parse, or write them into a
// temporary directory for terminfo_lookup to find. ENV_VAR changes the environment for one scope,
// because the lookup depends on variables the whole process shares.
TERMINFO xterm_like() {
  TERMINFO facts;
  facts.found = true;
  facts.ansi_cursor = true;
  facts.colours = 256;
  return facts;
}

TEST(ConsoleMode, ChosenFromTheTerminalAndItsSize) {
  TERMINFO mono = xterm_like();
  mono.colours = 0;
  TERMINFO other_cursor = xterm_like();
  other_cursor.ansi_cursor = false;
  // The cases fix an order of precedence. Output that is no terminal gives snapshot, whatever else
  // holds. Then a missing, empty or dumb TERM, an unknown entry, another cursor scheme or a size
  // under 80x25 gives lines, even with NO_COLOR. Only then does a non-empty NO_COLOR, or an entry
  // without colours, give plain instead of colour.
  struct CASE {
    const char* name;
    bool terminal;
    const char* term;
    const char* no_color;
    TERMINFO terminfo;
    int columns, rows;
    CONSOLE_MODE want;
  } cases[] = {
      {"not a terminal", false, "xterm-256color", nullptr, xterm_like(), 80, 25, CONSOLE_MODE::snapshot},
      {"not a terminal, NO_COLOR", false, "dumb", "1", TERMINFO{}, 0, 0, CONSOLE_MODE::snapshot},
      {"80x25 xterm", true, "xterm-256color", nullptr, xterm_like(), 80, 25, CONSOLE_MODE::colour},
      {"larger", true, "xterm-256color", nullptr, xterm_like(), 200, 60, CONSOLE_MODE::colour},
      {"NO_COLOR set", true, "xterm-256color", "1", xterm_like(), 80, 25, CONSOLE_MODE::plain},
      {"NO_COLOR empty", true, "xterm-256color", "", xterm_like(), 80, 25, CONSOLE_MODE::colour},
      {"no colours in the entry", true, "xterm-mono", nullptr, mono, 80, 25, CONSOLE_MODE::plain},
      {"TERM=dumb", true, "dumb", nullptr, xterm_like(), 80, 25, CONSOLE_MODE::lines},
      {"TERM unset", true, nullptr, nullptr, TERMINFO{}, 80, 25, CONSOLE_MODE::lines},
      {"TERM empty", true, "", nullptr, TERMINFO{}, 80, 25, CONSOLE_MODE::lines},
      {"unknown to the database", true, "no-such-term", nullptr, TERMINFO{}, 80, 25, CONSOLE_MODE::lines},
      {"cursor addressed otherwise", true, "wy50", nullptr, other_cursor, 80, 25, CONSOLE_MODE::lines},
      {"60x20", true, "xterm-256color", nullptr, xterm_like(), 60, 20, CONSOLE_MODE::lines},
      {"80x24", true, "xterm-256color", nullptr, xterm_like(), 80, 24, CONSOLE_MODE::lines},
      {"79x25", true, "xterm-256color", nullptr, xterm_like(), 79, 25, CONSOLE_MODE::lines},
      {"size unknown", true, "xterm-256color", nullptr, xterm_like(), 0, 0, CONSOLE_MODE::lines},
      {"small and NO_COLOR", true, "xterm-256color", "1", xterm_like(), 60, 20, CONSOLE_MODE::lines},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    CONSOLE_FACTS facts;
    facts.terminal = c.terminal;
    facts.term = c.term;
    facts.no_color = c.no_color;
    facts.terminfo = c.terminfo;
    facts.columns = c.columns;
    facts.rows = c.rows;
    EXPECT_EQ(int(choose_console_mode(facts)), int(c.want));
  }
}

// A compiled entry as tic writes one: header, names, booleans, numbers
// (16 or 32 bits), string offsets, string table.
std::vector<uint8_t> entry(bool wide, int colours, const char* cup) {
  std::vector<uint8_t> out;
  // Entries are little-endian whatever the host: 256 goes out as 00 01, and -1, which marks an
  // absent value, as FF FF.
  auto put16 = [&](int v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
  };
  const std::string names = "test|a test terminal";
  // A capability is known by its position alone. Colours are number 13 and cup is string 10, so
  // the lists must be 14 and 11 long to reach them.
  const int bools = 3, numbers = colours >= 0 ? 14 : 2, strings = 11;
  std::string table;
  std::vector<int> offsets(strings, -1);
  if (cup != nullptr) {
    offsets[10] = 0;
    table = std::string(cup) + '\0';
  }
  // The first word tells the number size: octal 0432 for 16 bits, 01036 for 32.
  put16(wide ? 01036 : 0432);
  // The names' size includes their closing NUL: 20 + 1 = 21.
  put16(int(names.size() + 1));
  put16(bools);
  put16(numbers);
  put16(strings);
  put16(int(table.size()));
  out.insert(out.end(), names.begin(), names.end());
  out.push_back(0);
  for (int i = 0; i < bools; ++i) out.push_back(1);
  // Numbers must start at an even offset. With 12 header bytes, 21 of names and 3 booleans that is
  // 36 already, so a pad byte is added only if the names or booleans change.
  if (out.size() % 2 != 0) out.push_back(0);
  for (int i = 0; i < numbers; ++i) {
    const int value = i == 0 ? 80 : i == 2 ? 24 : i == 13 ? colours : -1;
    put16(value);
    // The upper half extends the sign, so -1 stays -1 in 32 bits and 256 becomes 00 01 00 00.
    if (wide) put16(value < 0 ? 0xFFFF : 0);
  }
  for (int offset : offsets) put16(offset);
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

TEST(Terminfo, ReadsCursorAddressingAndColours) {
  struct CASE {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    bool ansi_cursor;
    // An entry without the colours number must report 0. One with an unfamiliar cup still parses;
    // only ansi_cursor is false.
    int colours;
  } cases[] = {
      {"legacy, ANSI cup, 8 colours", entry(false, 8, "\x1b[%i%p1%d;%p2%dH"), true, true, 8},
      {"32-bit numbers, 256 colours", entry(true, 256, "\x1b[%i%p1%d;%p2%dH"), true, true, 256},
      {"no colours number", entry(false, -1, "\x1b[%i%p1%d;%p2%dH"), true, true, 0},
      {"no cup (a dumb terminal)", entry(false, -1, nullptr), true, false, 0},
      {"cup of another kind", entry(false, 8, "\x1b=%p1%' '%+%c%p2%' '%+%c"), true, false, 8},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    TERMINFO facts;
    ASSERT_EQ(terminfo_parse(c.bytes.data(), c.bytes.size(), facts), c.ok);
    EXPECT_TRUE(facts.found);
    EXPECT_EQ(facts.ansi_cursor, c.ansi_cursor);
    EXPECT_EQ(facts.colours, c.colours);
  }
  // Cut anywhere, or not an entry at all: refused, never read past the end.
  const std::vector<uint8_t> whole = entry(false, 8, "\x1b[%i%p1%d;%p2%dH");
  // The entry is 36 + 28 + 22 + 17 = 103 bytes, and the cup string ends it, so even length 102,
  // which lacks just the final NUL, must be refused.
  for (size_t length = 0; length < whole.size(); ++length) {
    TERMINFO facts;
    EXPECT_FALSE(terminfo_parse(whole.data(), length, facts)) << length;
    EXPECT_FALSE(facts.found);
  }
  const uint8_t text[] = "#!/bin/sh\necho not a terminfo entry\n";
  TERMINFO facts;
  EXPECT_FALSE(terminfo_parse(text, sizeof text, facts));
}

// Sets a variable, or unsets it for a null value, and puts the former state back when the scope
// ends, also when a failed assertion leaves the test early.
struct ENV_VAR {
  std::string name;
  bool had;
  std::string old;
  ENV_VAR(const char* n, const char* value) : name(n) {
    const char* was = getenv(n);
    // Kept apart from the text, because a variable set to an empty string must not come back as
    // unset.
    had = was != nullptr;
    // Copies the text, since the pointer from getenv may not survive the change below.
    if (had) old = was;
    if (value == nullptr) unsetenv(n);
    else setenv(n, value, 1);
  }
  ~ENV_VAR() {
    if (had) setenv(name.c_str(), old.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

TEST(Terminfo, LooksInTheUsersAndTheListedDirectories) {
  TEMP_DIR dir;
  const std::vector<uint8_t> bytes = entry(false, 8, "\x1b[%i%p1%d;%p2%dH");
  const std::string data(bytes.begin(), bytes.end());
  make_dirs(dir / "own/g");
  // Entries lie in a subdirectory named after the first character of the terminal's name.
  write_file(dir / "own/g/glimra-term", data);
  make_dirs(dir / "listed/67");  // the hex spelling of 'g'
  write_file(dir / "listed/67/glimra-hex", data);
  // A valid entry, so a refusal below is due to the name: own/./../own/g/secret would lead
  // straight to this file.
  write_file(dir / "own/g/secret", data);

  // The temporary directory has no .terminfo, so nothing in the real home directory can answer.
  ENV_VAR home("HOME", dir.path.c_str());
  {
    ENV_VAR own("TERMINFO", (dir / "own").c_str());
    ENV_VAR listed("TERMINFO_DIRS", nullptr);
    EXPECT_TRUE(terminfo_lookup("glimra-term").found);
    EXPECT_TRUE(terminfo_lookup("glimra-term").ansi_cursor);
    // This entry exists only under "listed", which is not searched while TERMINFO_DIRS is unset.
    EXPECT_FALSE(terminfo_lookup("glimra-hex").found);
    // A name that climbs or names a path is never looked up.
    EXPECT_FALSE(terminfo_lookup("../own/g/secret").found);
    EXPECT_FALSE(terminfo_lookup("g/secret").found);
    EXPECT_FALSE(terminfo_lookup("").found);
    EXPECT_FALSE(terminfo_lookup(nullptr).found);
  }
  {
    ENV_VAR own("TERMINFO", nullptr);
    // The first directory in the list does not exist; the search must go on to the second.
    ENV_VAR listed("TERMINFO_DIRS", (dir / "nowhere:" + dir / "listed").c_str());
    EXPECT_TRUE(terminfo_lookup("glimra-hex").found);
    EXPECT_FALSE(terminfo_lookup("glimra-term").found);
  }
}

// The entries this system's terminals use, as the database holds them.
TEST(Terminfo, TheSystemsOwnEntries) {
  // With both variables unset, the entries come from the usual places and not from a directory the
  // caller's environment names.
  ENV_VAR own("TERMINFO", nullptr);
  ENV_VAR listed("TERMINFO_DIRS", nullptr);
  const TERMINFO xterm = terminfo_lookup("xterm-256color");
  if (!xterm.found) GTEST_SKIP() << "no xterm-256color entry on this system";
  EXPECT_TRUE(xterm.ansi_cursor);
  EXPECT_EQ(xterm.colours, 256);
  const TERMINFO dumb = terminfo_lookup("dumb");
  // A system may lack this entry, so its absence is no failure.
  if (dumb.found) {
    EXPECT_FALSE(dumb.ansi_cursor);
  }
  EXPECT_FALSE(terminfo_lookup("no-such-terminal-anywhere").found);
}

}  // namespace
