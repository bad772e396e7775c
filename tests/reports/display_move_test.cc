/*
 * Checks the step that moves a finished report into the bulletin board's DISPLAY directory and
 * tells about it on the screen. Each test sets up temporary DOS drives with a report in the home
 * directory, calls place_display_report, and then looks at the files and at the console's screen
 * model. Row 21 carries the announcement and row 22 the reason for a failure. After a failure, the
 * report or the older target must still be what it was.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/console.h"
#include "reports/display_move.h"
#include "reports/dos_fixture.h"
#include "reports/work_dirs.h"
#include "support/support.h"

namespace {

// For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
// string.
std::string row_text(int row) {
  const SCREEN& screen = console_screen();
  std::string text;
  for (int column = 0; column < SCREEN_COLUMNS; column++) text += char(screen.cells[row - 1][column].ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The mask drops the three background bits, so a blinking colour 10 is read as 128 + 10.
int foreground_at(int column, int row) {
  return console_screen().cells[row - 1][column - 1].attr & 0x8F;  // blink and colour
}

struct DisplayMoveTest : ::testing::Test {
  // Must stay above home, whose initial value uses it: members are set up in the order they are
  // declared.
  DOS_DRIVES drives{"GLIMRA"};
  std::string home = drives.c_root + "/GLIMRA";
  void SetUp() override {
    console_start();
    // The screen is shared by the whole process, so the rows left by an earlier test have to be
    // cleared.
    console_reset();
    con_foreground(10);  // as the closing figures leave it
    write_file(home + "/ANNIV.BBS", "new report\r\n");
  }
};

TEST_F(DisplayMoveTest, MovesIntoDisplayReplacingTheOlderOne) {
  make_dirs(drives.c_root + "/BBS/DISPLAY");
  // Longer than the new report on purpose: a target overwritten without being cut would keep the
  // old tail.
  write_file(drives.c_root + "/BBS/DISPLAY/ANNIV.BBS", "last month's report, longer\r\n");

  EXPECT_TRUE(place_display_report(true, "ANNIV.BBS", "C:\\BBS"));

  EXPECT_FALSE(file_present(home + "/ANNIV.BBS"));
  EXPECT_EQ(read_file(drives.c_root + "/BBS/DISPLAY/ANNIV.BBS"), "new report\r\n");
  EXPECT_EQ(row_text(21), "Moving ANNIV.BBS to C:\\BBS\\DISPLAY");
  EXPECT_EQ(row_text(22), "");
  // "Moving " 10, "ANNIV.BBS " 11, "to " 10, the destination 11.
  struct {
    // The first and last column of each piece. The destination has 14 characters and so covers
    // columns 21 to 34.
    int column, colour;
  } colours[] = {{1, 10}, {7, 10}, {8, 11}, {17, 11}, {18, 10}, {20, 10}, {21, 11}, {34, 11}};
  for (auto c : colours) EXPECT_EQ(foreground_at(c.column, 21), c.colour) << c.column;
  EXPECT_EQ(console_screen().column, 1);
  EXPECT_EQ(console_screen().row, 22);
}

TEST_F(DisplayMoveTest, BbsDirEndingInSeparatorGetsNoSecondOne) {
  make_dirs(drives.c_root + "/DISPLAY");
  // The drive root already ends in a backslash, so the path must be C:\DISPLAY and not have two.
  EXPECT_TRUE(place_display_report(true, "ANNIV.BBS", "C:\\"));
  EXPECT_EQ(row_text(21), "Moving ANNIV.BBS to C:\\DISPLAY");
  EXPECT_EQ(read_file(drives.c_root + "/DISPLAY/ANNIV.BBS"), "new report\r\n");
}

TEST_F(DisplayMoveTest, FailureIsExplainedOnRow22AndReportStaysHome) {
  make_dirs(drives.c_root + "/BBS");
  // 73 characters, which "\DISPLAY" takes to 81, more than a screen row holds. The message for
  // this case leaves the destination out.
  std::string long_dir = "C:\\" + std::string(70, 'B');
  struct CASE {
    std::string bbs_dir, row_22;
  } cases[] = {
      {"C:\\BBS", "Unable to move ANNIV.BBS to C:\\BBS\\DISPLAY: the directory does not exist"},
      {long_dir, "Unable to move ANNIV.BBS: the destination path is too long"},
  };
  for (const CASE& c : cases) {
    // Clears row 22, so the message of the case before can't pass for this one's.
    console_reset();
    EXPECT_FALSE(place_display_report(true, "ANNIV.BBS", c.bbs_dir.c_str()));
    EXPECT_EQ(row_text(22), c.row_22) << c.bbs_dir;
    EXPECT_EQ(read_file(home + "/ANNIV.BBS"), "new report\r\n");
  }
  // A missing DISPLAY directory is reported, not created.
  EXPECT_FALSE(file_present(drives.c_root + "/BBS/DISPLAY"));
}

TEST_F(DisplayMoveTest, MissingReportIsExplained) {
  make_dirs(drives.c_root + "/BBS/DISPLAY");
  EXPECT_FALSE(place_display_report(true, "OTHER.BBS", "C:\\BBS"));
  EXPECT_EQ(row_text(22), "Unable to move OTHER.BBS to C:\\BBS\\DISPLAY: the file does not exist");
}

TEST_F(DisplayMoveTest, TurnedOffShowsTheNoticeAndLeavesTheReport) {
  make_dirs(drives.c_root + "/BBS/DISPLAY");
  // Being turned off is not a failure, so the result is true although nothing was moved.
  EXPECT_TRUE(place_display_report(false, "ANNIV.BBS", "C:\\BBS"));
  EXPECT_EQ(row_text(21), "The ---> Move BBS File <--- feature has been turned off!");
  EXPECT_EQ(row_text(22), "");
  EXPECT_EQ(foreground_at(1, 21), 11);
  EXPECT_EQ(foreground_at(10, 21), 128 + 10);
  // Column 23 is the blank after "File": it still belongs to the blinking piece, and the arrow
  // starts at 24.
  EXPECT_EQ(foreground_at(23, 21), 128 + 10);
  EXPECT_EQ(foreground_at(24, 21), 11);
  EXPECT_EQ(read_file(home + "/ANNIV.BBS"), "new report\r\n");
  EXPECT_FALSE(file_present(drives.c_root + "/BBS/DISPLAY/ANNIV.BBS"));
}

// What stands where the report or its target should be is never moved in,
// written through or waited on.
TEST_F(DisplayMoveTest, OnlyARegularFileIsMovedAndNeverThroughALink) {
  TEMP_DIR outside;
  // Lies outside the drives and is what linked_target points to. A write through the link would
  // change its text.
  const std::string canary = outside / "CANARY";
  const std::string display = drives.c_root + "/BBS/DISPLAY";
  struct CASE {
    const char* name;
    // Only the end of the row is compared, as the wording before it is not the point here.
    const char* row_22_end;
  } cases[] = {
      {"fifo_report", "it is a FIFO (named pipe), not a file"},
      {"linked_report", "it is a symbolic link, which is not written through"},
      {"linked_target", "a symbolic link stands there and is not replaced"},
      {"directory_target", "a directory of that name is in the way"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    console_reset();
    // Takes away the link or directory the last case left. Removing a link does not touch what it
    // points to, so the canary is not at risk here.
    std::filesystem::remove_all(drives.c_root + "/BBS");
    make_dirs(display);
    write_file(canary, "canary");
    write_file(display + "/ANNIV.BBS", "last month");
    const std::string name = c.name;
    std::filesystem::remove(home + "/ANNIV.BBS");
    // Opening a FIFO that has no writer would block, and /dev/zero never ends. A move that tried
    // to read either would hang instead of failing.
    if (name == "fifo_report") ASSERT_EQ(mkfifo((home + "/ANNIV.BBS").c_str(), 0600), 0);
    else if (name == "linked_report") ASSERT_EQ(symlink("/dev/zero", (home + "/ANNIV.BBS").c_str()), 0);
    else write_file(home + "/ANNIV.BBS", "new report\r\n");
    if (name == "linked_target" || name == "directory_target") {
      std::filesystem::remove(display + "/ANNIV.BBS");
      if (name == "linked_target") ASSERT_EQ(symlink(canary.c_str(), (display + "/ANNIV.BBS").c_str()), 0);
      else make_dirs(display + "/ANNIV.BBS");
    }
    EXPECT_FALSE(place_display_report(true, "ANNIV.BBS", "C:\\BBS"));
    const std::string row = row_text(22);
    // The min keeps the start within the row. With a row shorter than the expected end, the
    // subtraction would wrap and substr would throw; now the whole row is compared and the test
    // fails with its text.
    EXPECT_EQ(row.substr(row.size() - std::min(row.size(), strlen(c.row_22_end))), c.row_22_end) << row;
    EXPECT_EQ(read_file(canary), "canary");
    // When the report itself is unfit, the older file in DISPLAY must have survived. When the
    // target is unfit, the report must still be at home.
    if (name == "fifo_report" || name == "linked_report")
      EXPECT_EQ(read_file(display + "/ANNIV.BBS"), "last month");
    else
      EXPECT_EQ(read_file(home + "/ANNIV.BBS"), "new report\r\n");
  }
}

}  // namespace
