// The run in a real 80x25 terminal (tmux): text and colours of the screen it
// leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/e2e_bbs.h"
#include "e2e/tmux_support.h"
#include "support/posix_locks.h"

namespace {

std::string glimra_script(const SMALL_BBS& bbs) {
  return "cd '" + bbs.tree.glimra + "' && GLIMRA_DRIVE_C='" + bbs.tree.root.path +
         "' GLIMRA_PAUSE_SCALE=0 GLIMRA_BBS='Test BBS' ASAN_OPTIONS=verify_asan_link_order=0"
         " /usr/bin/faketime -f '1996-05-15 10:00:00' " GLIMRA_BIN;
}

TEST(Terminal, ScreenTextAndColours) {
  SMALL_BBS bbs;
  TMUX tmux;
  std::string capture;
  int status = -1;
  ASSERT_TRUE(tmux.run(glimra_script(bbs), capture, status));
  EXPECT_EQ(status, 0) << capture;
  TERM_SCREEN screen = parse_capture(capture);

  EXPECT_EQ(row_text(screen, 1, 1, 15), "Glimra!  v. 1.0") << capture;
  EXPECT_EQ(cell(screen, 1, 1).fg, 15);
  EXPECT_EQ(cell(screen, 10, 1).fg, 13);
  EXPECT_EQ(row_text(screen, 4, 1, 21), "Sysop Name: Joe Sysop");
  EXPECT_EQ(cell(screen, 1, 4).fg, 11);
  EXPECT_EQ(cell(screen, 13, 4).fg, 10);
  // The statistics band: white on red from column 1 to 78, the bars in light blue.
  for (int column : {1, 16, 78}) {
    EXPECT_EQ(cell(screen, column, 10).bg, 4) << column;
    EXPECT_EQ(cell(screen, column, 10).fg, 15) << column;
  }
  EXPECT_EQ(cell(screen, 79, 10).bg, 0);
  EXPECT_EQ(row_text(screen, 10, 16, 9), "U S E R  ");
  EXPECT_EQ(row_text(screen, 9, 1, 2), "\u2593\u2593");
  EXPECT_EQ(cell(screen, 1, 9).fg, 9);
  EXPECT_EQ(row_text(screen, 14, 17, 1), "7");
  EXPECT_EQ(cell(screen, 17, 14).fg, 10);
  EXPECT_EQ(row_text(screen, 7, 1, 15), "Working   Done!");
  EXPECT_EQ(row_text(screen, 23, 1, 26), "Now Returning To: Test BBS");
  EXPECT_EQ(cell(screen, 1, 23).fg, 15);
  EXPECT_EQ(cell(screen, 19, 23).fg, 13);
}

// A record another program holds: row 24 says which and for how long while
// the run waits, and is clear again once the run has gone on.
TEST(Terminal, LockWaitShownOnRow24AndCleared) {
  SMALL_BBS bbs;
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(bbs.mwork + "/USERS.DAT", 2 * 1024, 1024, 3500));
  TMUX tmux;
  // The real date: no user is due, but every record is read, under its lock.
  ASSERT_TRUE(tmux.start("cd '" + bbs.tree.glimra + "' && GLIMRA_DRIVE_C='" + bbs.tree.root.path +
                         "' GLIMRA_PAUSE_SCALE=0 ASAN_OPTIONS=verify_asan_link_order=0 " GLIMRA_BIN));
  const std::string notice =
      "Waiting for record 3 of C:\\TRIBBS\\MWORK\\USERS.DAT, held by another program: ";
  std::string seen;
  for (int attempt = 0; attempt < 200 && seen.empty(); ++attempt) {
    const std::string row = row_text(parse_capture(tmux.capture()), 24, 1, 80);
    if (row.rfind(notice, 0) == 0) seen = row;
    else usleep(50 * 1000);
  }
  EXPECT_NE(seen, "") << "no wait shown on row 24";
  std::string capture;
  int status = -1;
  ASSERT_TRUE(tmux.wait_for_end(capture, status));
  EXPECT_EQ(status, 0) << capture;
  TERM_SCREEN screen = parse_capture(capture);
  EXPECT_EQ(row_text(screen, 24, 1, 80), std::string(80, ' ')) << capture;
  EXPECT_EQ(row_text(screen, 23, 1, 18), "Now Returning To: ") << capture;
}

}  // namespace
