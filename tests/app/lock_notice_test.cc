// The row-24 notice of a lock wait: what it says, that it always fits one
// row, and that drawing and clearing it leave the screen in progress alone.
#include "app/lock_notice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/screens.h"
#include "platform/console.h"

namespace {

LOCK_WAIT wait_for(const char* path, int64_t position, int64_t length, int64_t waited_ms) {
  LOCK_WAIT wait;
  wait.waiting = true;
  std::snprintf(wait.path, sizeof wait.path, "%s", path);
  wait.position = position;
  wait.length = length;
  wait.waited_ms = waited_ms;
  return wait;
}

std::string notice(const LOCK_WAIT& wait) {
  char text[SCREEN_COLUMNS + 1];
  lock_wait_text(wait, text, sizeof text);
  return text;
}

TEST(LockNotice, SaysWhichRecordOfWhichFileAndHowLong) {
  const std::string users = "C:\\TRIBBS\\MWORK\\USERS.DAT";
  const std::string long_dir = "C:\\" + std::string(40, 'D') + "\\" + std::string(20, 'E');
  const std::string long_path = long_dir + "\\MWORK\\USERS.DAT";
  ASSERT_EQ(long_path.size(), 80u);
  struct CASE {
    LOCK_WAIT wait;
    std::string want;
  } cases[] = {
      {wait_for(users.c_str(), 2 * 1024, 1024, 12000),
       "Waiting for record 3 of " + users + ", held by another program: 12 s"},
      {wait_for("C:\\TRIBBS\\SYSDAT1.DAT", 0, 4096, 999),
       "Waiting for record 1 of C:\\TRIBBS\\SYSDAT1.DAT, held by another program: 0 s"},
      // A deny-write open waits for the whole file; a text append for bytes.
      {wait_for("C:\\TRIBBS\\MWORK\\M0001.TXT", 0, 0, 3000),
       "Waiting for C:\\TRIBBS\\MWORK\\M0001.TXT, held by another program: 3 s"},
      // Too long for the row with "held by another program".
      {wait_for("C:\\TRIBBS\\MWORK\\M0001.TXT", 100, 30, 1000),
       "Waiting for bytes 100 to 129 of C:\\TRIBBS\\MWORK\\M0001.TXT: 1 s"},
      // A path too long for the row keeps its end, which names the file, and
      // drops whole directories from its start.
      {wait_for(long_path.c_str(), 31 * 1024, 1024, 61000),
       "Waiting for record 32 of ...\\" + std::string(20, 'E') + "\\MWORK\\USERS.DAT: 61 s"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.want);
    const std::string text = notice(c.wait);
    EXPECT_EQ(text, c.want);
    EXPECT_LE(text.size(), size_t(SCREEN_COLUMNS));
  }
}

TEST(LockNotice, DrawnAndClearedAsideFromTheScreenInProgress) {
  setenv("GLIMRA_PAUSE_SCALE", "0", 1);
  console_reset();
  show_working_line();
  spinner_step(100);  // light green from here on, cursor at (10,7)
  const SCREEN before = console_screen();

  show_lock_wait("Waiting for record 3 of C:\\TRIBBS\\MWORK\\USERS.DAT: 2 s");
  const SCREEN& shown = console_screen();
  std::string row;
  for (const CELL& cell : shown.cells[23]) row += char(cell.ch);
  EXPECT_EQ(row.rfind("Waiting for record 3 of C:\\TRIBBS\\MWORK\\USERS.DAT: 2 s ", 0), 0u) << row;
  EXPECT_EQ(shown.column, before.column);
  EXPECT_EQ(shown.row, before.row);
  EXPECT_EQ(shown.attr, before.attr);

  clear_lock_wait();
  const SCREEN& cleared = console_screen();
  for (const CELL& cell : cleared.cells[23]) EXPECT_EQ(cell.ch, ' ');
  EXPECT_EQ(cleared.column, before.column);
  EXPECT_EQ(cleared.row, before.row);
  EXPECT_EQ(cleared.attr, before.attr);
  // Rows 1 to 23 are as they were.
  EXPECT_EQ(std::memcmp(cleared.cells, before.cells, sizeof(CELL) * SCREEN_COLUMNS * 23), 0);
}

}  // namespace
