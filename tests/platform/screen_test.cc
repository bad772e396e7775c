// The screen model: where bytes land, what attributes do, and the text the
// final screen becomes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"

namespace {

// Columns and rows count from 1, as in the screen's own cursor.
struct EXPECT_CELL {
  int column, row;
  char ch;
};

// A text, the place where it starts, the cursor expected after it and a few sample cells. Cells
// not listed are not checked.
struct WRITE_CASE {
  const char* name;
  int column, row;  // where the text starts
  std::string text;
  int end_column, end_row;
  std::vector<EXPECT_CELL> cells;
};

// Turns the 1-based place into the 0-based array, which is indexed by row first: (80, 25) is
// cells[24][79].
char at(const SCREEN& screen, int column, int row) {
  return static_cast<char>(screen.cells[row - 1][column - 1].ch);
}

// Each row starts with its own number, so a scroll shows where rows went.
SCREEN numbered_screen() {
  SCREEN screen;
  for (int row = 1; row <= SCREEN_ROWS; ++row) {
    screen_goto(screen, 1, row);
    // Rows 1 to 25 get 'A' to 'Y'. After one scroll row 1 shows 'B', row 24 shows 'Y' and row 25
    // is blank.
    char label = static_cast<char>('A' + row - 1);
    screen_write(screen, &label, 1);
  }
  return screen;
}

TEST(ScreenWrite, PlacesBytesAsTheConsoleDoes) {
  // The cursor moves on as soon as column 80 is filled, not at the next byte. So "w" at (80,25) is
  // stored, the wrap scrolls at once, and the letter is found on row 24 with the cursor at (1,25).
  // The control-byte text is given its length of 5 because it contains a NUL.
  const std::vector<WRITE_CASE> cases = {
      {"plain", 3, 2, "abc", 6, 2, {{3, 2, 'a'}, {5, 2, 'c'}, {1, 2, 'B'}}},
      {"wraps past column 80", 79, 1, "xyz", 2, 2, {{79, 1, 'x'}, {80, 1, 'y'}, {1, 2, 'z'}}},
      {"line feed keeps the column", 10, 3, "p\nq", 12, 4, {{10, 3, 'p'}, {11, 4, 'q'}}},
      {"carriage return goes to column 1", 10, 3, "ab\rc", 2, 3,
       {{1, 3, 'c'}, {10, 3, 'a'}, {11, 3, 'b'}}},
      {"line feed and return", 10, 3, "a\n\rb", 2, 4, {{10, 3, 'a'}, {1, 4, 'b'}}},
      {"line feed on row 25 scrolls", 5, 25, "s\nt", 7, 25,
       {{5, 24, 's'}, {6, 25, 't'}, {1, 1, 'B'}, {1, 24, 'Y'}, {1, 25, ' '}}},
      {"writing at (80,25) scrolls", 80, 25, "w", 1, 25,
       {{80, 24, 'w'}, {1, 24, 'Y'}, {1, 1, 'B'}, {1, 25, ' '}}},
      {"wrap from (80,25) continues on the new row", 79, 25, "uvw", 2, 25,
       {{79, 24, 'u'}, {80, 24, 'v'}, {1, 25, 'w'}}},
      {"control bytes are glyphs", 1, 1, std::string("\a\t\x1b\0\x7f", 5), 6, 1,
       {{1, 1, '\a'}, {2, 1, '\t'}, {3, 1, '\x1b'}, {4, 1, '\0'}, {5, 1, '\x7f'}}},
  };
  for (const WRITE_CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh screen for each case, since a scroll in one would shift the row letters of the next.
    SCREEN screen = numbered_screen();
    screen_goto(screen, c.column, c.row);
    screen_write(screen, c.text.data(), c.text.size());
    EXPECT_EQ(screen.column, c.end_column);
    EXPECT_EQ(screen.row, c.end_row);
    for (const EXPECT_CELL& cell : c.cells) {
      EXPECT_EQ(at(screen, cell.column, cell.row), cell.ch)
          << "at (" << cell.column << "," << cell.row << ")";
    }
  }
}

TEST(ScreenWrite, ScrolledInRowTakesTheBackgroundInLightGrey) {
  SCREEN screen;
  // 142 sets the blink bit and colour 14. With background 4 the attribute is 0x80 + 0x40 + 0x0E =
  // 0xCE.
  screen_foreground(screen, 128 + 14);
  screen_background(screen, 4);
  screen_goto(screen, 1, 25);
  // The line feed on row 25 scrolls, so the "x" written there ends up on row 24, which is
  // cells[23].
  screen_write(screen, "x\n", 2);
  EXPECT_EQ(screen.cells[23][0].attr, 0xCE);  // the text keeps its own attribute
  for (const CELL& cell : screen.cells[24]) {
    EXPECT_EQ(cell.ch, ' ');
    // The new row keeps background 4 but takes foreground 7 without blink: 0x40 + 0x07 = 0x47.
    EXPECT_EQ(cell.attr, 0x47);
  }
}

TEST(ScreenWrite, CellsTakeTheCurrentAttribute) {
  SCREEN screen;
  screen_foreground(screen, 10);
  screen_write(screen, "a", 1);
  // A change of colour affects later writes only: "a" stays 0x0A while "b" becomes 0x10 + 0x0A =
  // 0x1A.
  screen_background(screen, 1);
  screen_write(screen, "b", 1);
  EXPECT_EQ(screen.cells[0][0].attr, 0x0A);
  EXPECT_EQ(screen.cells[0][1].attr, 0x1A);
  EXPECT_EQ(screen.cells[0][2].attr, 0x07);  // untouched
}

// One call and the attribute expected after it. The steps build on each other, so their order
// matters.
struct ATTR_STEP {
  bool foreground;
  int colour;
  uint8_t attr_after;
};

TEST(ScreenAttributes, ForegroundBackgroundAndBlink) {
  // Bit 7 is blink, bits 4 to 6 the background and bits 0 to 3 the foreground. For 147 the blink
  // bit is set and 147 - 128 = 19 keeps only its low four bits, 3; over background 7 that gives
  // 0x80 + 0x70 + 0x03 = 0xF3.
  const std::vector<ATTR_STEP> steps = {
      {true, 140, 0x8C},    // 128 + 12: blinking light red
      {false, 4, 0xCC},     // background leaves colour and blink alone
      {true, 12, 0x4C},     // a colour below 128 clears the blink
      {true, 15, 0x4F},     // foreground leaves the background alone
      {false, 0, 0x0F},
      {false, 15, 0x7F},    // only 8 backgrounds: 15 & 7
      {true, 128 + 16 + 3, 0xF3},  // 147: colour 3 blinking
      {true, 255, 0xFF},
      {false, 2, 0xAF},
      {true, 0, 0x20},
  };
  // One screen serves the whole list, so each step also shows which bits the call leaves alone.
  SCREEN screen;
  for (const ATTR_STEP& step : steps) {
    if (step.foreground) {
      screen_foreground(screen, step.colour);
    } else {
      screen_background(screen, step.colour);
    }
    EXPECT_EQ(screen.attr, step.attr_after)
        << (step.foreground ? "foreground " : "background ") << step.colour;
  }
}

TEST(ScreenGoto, PositionsOutsideTheScreenAreIgnored) {
  // The first four lie just one step outside each edge. A bad place is ignored as a whole, not
  // clamped: {81, 1} does not even move the row.
  const int outside[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, 5}, {5, -3}, {1000, 1000}};
  for (const auto& where : outside) {
    SCREEN screen;
    screen_goto(screen, 7, 8);
    screen_goto(screen, where[0], where[1]);
    EXPECT_EQ(screen.column, 7) << where[0] << "," << where[1];
    EXPECT_EQ(screen.row, 8) << where[0] << "," << where[1];
  }
  SCREEN screen;
  // The last cell is a valid cursor position, and going there does not scroll. Only writing there
  // does.
  screen_goto(screen, 80, 25);
  EXPECT_EQ(screen.column, 80);
  EXPECT_EQ(screen.row, 25);
}

TEST(ScreenClear, BlanksEveryCellInTheCurrentAttributeAndHomes) {
  SCREEN screen = numbered_screen();
  screen_foreground(screen, 14);
  screen_background(screen, 1);
  screen_goto(screen, 40, 12);
  screen_clear(screen);
  EXPECT_EQ(screen.column, 1);
  EXPECT_EQ(screen.row, 1);
  EXPECT_EQ(screen.attr, 0x1E);
  for (const auto& row : screen.cells)
    for (const CELL& cell : row) {
      // ASSERT stops at the first wrong cell, where EXPECT could report all 2000.
      ASSERT_EQ(cell.ch, ' ');
      ASSERT_EQ(cell.attr, 0x1E);
    }
}

std::string snapshot(const SCREEN& screen) {
  // Large enough for the worst screen: 25 rows of 80 three-byte glyphs and a line feed, plus the
  // NUL, come to 6026 bytes.
  char text[8192];
  screen_snapshot(screen, text, sizeof(text));
  return text;
}

TEST(ScreenSnapshot, TrimsBlanksAndEmptyRows) {
  SCREEN screen;
  EXPECT_EQ(snapshot(screen), "");
  screen_goto(screen, 3, 1);
  screen_write(screen, "ab   ", 5);
  screen_goto(screen, 1, 3);
  screen_write(screen, " c", 2);
  screen_goto(screen, 1, 5);
  // The temporary string lives until the end of the full expression, so its data is still valid
  // during the call.
  screen_write(screen, std::string("\0\0", 2).data(), 2);  // 0 shows as a blank
  // Blanks at the end of a row go, leading ones stay. The empty row 2 is kept because row 3 has
  // text, while rows 4 and 5 are dropped with the empty rest.
  EXPECT_EQ(snapshot(screen), "  ab\n\n c\n");
  screen_goto(screen, 80, 25);
  screen_write(screen, "z", 1);  // scrolls everything up one row
  // The "ab" row has scrolled off. The old row 2 is now an empty first line, " c" is on row 2,
  // rows 3 to 23 give 21 line feeds, and "z" stands at column 80 of row 24.
  EXPECT_EQ(snapshot(screen), "\n c\n" + std::string(21, '\n') + std::string(79, ' ') + "z\n");
}

TEST(ScreenSnapshot, ShowsTheCodePageAsUtf8) {
  SCREEN screen;
  screen_write(screen, "\xB0\xB2\xC4\xCD\x01\x7F\x82\xFE", 8);
  EXPECT_EQ(snapshot(screen), "\u2591\u2593\u2500\u2550\u263A\u2302\u00E9\u25A0\n");
}

TEST(ScreenSnapshot, CutsWholeCharactersWithinTheBuffer) {
  SCREEN screen;
  screen_write(screen, "ab\xB0\xB0", 4);  // "ab" then two 3-byte glyphs
  struct CUT {
    size_t size;
    const char* text;
  };
  // The size includes the closing NUL. At 5 there is room for "ab" and two more bytes, too few for
  // the glyph, so it is left out whole; 6 = 2 + 3 + 1 is the first size that holds it. The line
  // feed needs 10.
  const CUT cuts[] = {{1, ""}, {3, "ab"}, {5, "ab"}, {6, "ab\u2591"}, {9, "ab\u2591\u2591"},
                      {10, "ab\u2591\u2591\n"}, {11, "ab\u2591\u2591\n"}};
  for (const CUT& cut : cuts) {
    char buffer[32];
    // The filler shows whether anything is written at or past the size given.
    memset(buffer, '#', sizeof(buffer));
    screen_snapshot(screen, buffer, cut.size);
    EXPECT_STREQ(buffer, cut.text) << "size " << cut.size;
    for (size_t i = cut.size; i < sizeof(buffer); ++i) ASSERT_EQ(buffer[i], '#') << "overrun";
  }
  char untouched = '#';
  // With size 0 there is no room even for the NUL, so nothing at all may be written.
  screen_snapshot(screen, &untouched, 0);
  EXPECT_EQ(untouched, '#');
}

TEST(ScreenSnapshot, FullScreenOfWideGlyphsFits) {
  SCREEN screen;
  // The last cell is set directly: writing it would scroll.
  std::string shades(SCREEN_COLUMNS * SCREEN_ROWS - 1, '\xDB');
  screen_write(screen, shades.data(), shades.size());
  screen.cells[SCREEN_ROWS - 1][SCREEN_COLUMNS - 1].ch = 0xDB;
  // The exact size needed when every cell takes three bytes in UTF-8: 25 * 241 + 1 = 6026.
  char text[SCREEN_ROWS * (SCREEN_COLUMNS * 3 + 1) + 1];
  screen_snapshot(screen, text, sizeof(text));
  EXPECT_EQ(strlen(text), sizeof(text) - 1);
}

TEST(CodePage, EveryByteHasItsOwnGlyph) {
  std::set<uint32_t> seen;
  // Starts at 1 because byte 0 shows as a blank and would repeat the code of byte 32.
  for (int byte = 1; byte < 256; ++byte) {
    uint32_t code = cp437_code_point(static_cast<uint8_t>(byte));
    EXPECT_TRUE(seen.insert(code).second) << "byte " << byte << " repeats U+" << std::hex << code;
    if (byte >= 32 && byte < 127) {
      EXPECT_EQ(code, static_cast<uint32_t>(byte));
    }
    char stand_in = cp437_ascii(static_cast<uint8_t>(byte));
    EXPECT_TRUE(stand_in >= 32 && stand_in < 127) << "byte " << byte;
  }
  EXPECT_EQ(cp437_code_point(0), 0x20u);
  const struct {
    uint8_t byte;
    uint32_t code;
    char ascii;
  } known[] = {{176, 0x2591, '#'}, {178, 0x2593, '#'}, {196, 0x2500, '-'}, {205, 0x2550, '='},
               {179, 0x2502, '|'}, {201, 0x2554, '+'}, {128, 0x00C7, 'C'}, {225, 0x00DF, 'B'},
               {255, 0x00A0, ' '}, {1, 0x263A, '?'}, {31, 0x25BC, 'v'}};
  for (const auto& k : known) {
    EXPECT_EQ(cp437_code_point(k.byte), k.code) << int(k.byte);
    EXPECT_EQ(cp437_ascii(k.byte), k.ascii) << int(k.byte);
  }
}

}  // namespace
