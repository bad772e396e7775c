/*
 * Draws the program's screens into the console's memory image and reads characters and colours
 * back from it. The console is one shared state, so each test starts with a reset, and drawing
 * calls build on what earlier ones left there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/screens.h"
#include "platform/console.h"

namespace {

class Screens : public testing::Test {
 protected:
  void SetUp() override {
    setenv("GLIMRA_PAUSE_SCALE", "0", 1);
    console_reset();
  }
  // Columns and rows count from 1 as on the screen, while cells is indexed from 0 with the row
  // first.
  static uint8_t attr(int column, int row) {
    return console_screen().cells[row - 1][column - 1].attr;
  }
  static char ch(int column, int row) {
    return static_cast<char>(console_screen().cells[row - 1][column - 1].ch);
  }
  static std::string text(int column, int row, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += ch(column + i, row);
    return s;
  }
};

TEST_F(Screens, SpinnerColourChangesAtTheHundreds) {
  struct STEP {
    int32_t user;
    int colour;
  } steps[] = {{1, 15}, {99, 15}, {100, 10}, {150, 10}, {199, 10}, {200, 11},
               {300, 13}, {399, 13}, {400, 14}, {401, 14}, {500, 14}};
  show_working_line();
  for (const STEP& s : steps) {
    SCOPED_TRACE(s.user);
    spinner_step(s.user);
    // The mask keeps the foreground colour and drops background and blink.
    EXPECT_EQ(attr(10, 7) & 0x0F, s.colour);
    EXPECT_EQ(ch(10, 7), '\\');
    EXPECT_EQ(console_screen().column, 10);
    EXPECT_EQ(console_screen().row, 7);
  }
  EXPECT_EQ(text(1, 7, 11), "Working (\\)");
  EXPECT_EQ(attr(9, 7) & 0x0F, 12);
}

TEST_F(Screens, ClosingFiguresUnderTheirCaptions) {
  RunContext run{};
  run.user_count = 40;
  run.last_user = 40;
  run.anniversaries = 6;
  run.messages_sent = 5;
  show_statistics_panel();
  show_working_line();
  show_closing_figures(run);
  // Done! starts in column 11, over the closing bracket of the working line, and blanks replace
  // the rest of the spinner.
  EXPECT_EQ(text(1, 7, 15), "Working   Done!");
  EXPECT_EQ(text(14, 13, 11), "Total Users");
  EXPECT_EQ(text(17, 14, 2), "40");
  EXPECT_EQ(text(58, 14, 2), "40");
  EXPECT_EQ(text(18, 17, 1), "6");
  EXPECT_EQ(text(60, 17, 1), "5");
  EXPECT_EQ(attr(17, 14), 0x0A);
  EXPECT_EQ(attr(1, 10), 0x4F);   // white on red band
  EXPECT_EQ(attr(78, 10), 0x4F);
  EXPECT_EQ(attr(79, 10), 0x07);  // the band stops at 78
  // The cast matters where char is signed: 178 would otherwise compare as -78.
  EXPECT_EQ(static_cast<uint8_t>(ch(1, 9)), 178);
  EXPECT_EQ(static_cast<uint8_t>(ch(78, 11)), 176);
  EXPECT_EQ(attr(1, 9), 0x09);
}

TEST_F(Screens, BodyMissingBlinksTheFileName) {
  show_body_missing();
  EXPECT_EQ(text(1, 7, 41), "Error:--->  I can't find your GLIMRA.TXT ");
  EXPECT_EQ(attr(1, 7), 0x0E);
  // 0x8C is the blink bit 0x80 plus light red, 12; the file name starts in column 31.
  EXPECT_EQ(attr(31, 7), 0x8C);
  EXPECT_EQ(attr(42, 7), 0x0E);
}

}  // namespace
