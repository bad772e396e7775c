// The run in a real terminal (tmux): text and colours of the screen it leaves
// behind, the way it is shown for each kind of terminal, and the program's
// own lines fitted to the screen; and a cron log's order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/e2e_bbs.h"
#include "e2e/tmux_support.h"
#include "support/posix_locks.h"

namespace {

// A small BBS with every data file, so that the run has no warning to write
// below the screen it leaves (a warning's line would scroll it up).
struct SCREEN_BBS : SMALL_BBS {
  SCREEN_BBS() {
    write_file(mwork + "/USERS.SPF", "");
    write_file(mwork + "/FAREA.DAT", "");
    // The sysop the screens name, user 1 by his alias.
    EXPECT_EQ(chdir(tree.root.path.c_str()), 0);
    alias_index.open_default(1);
    alias_index.insert_name("Joe Sysop", 1);
    alias_index.file.close();
    EXPECT_EQ(chdir("/"), 0);
  }
};

// settings: variables put before the program, e.g. "TERM=dumb ". Standard
// error goes to glimra.err beside the BBS: the run's last lines come after
// the screen and would scroll it, and the screen is what is looked at here.
std::string glimra_script(const SMALL_BBS& bbs, const std::string& settings = "") {
  return "cd '" + bbs.tree.glimra + "' && " + settings + "GLIMRA_DRIVE_C='" +
         bbs.tree.root.path +
         "' GLIMRA_PAUSE_SCALE=0 GLIMRA_BBS='Test BBS' ASAN_OPTIONS=verify_asan_link_order=0"
         " /usr/bin/faketime -f '1996-05-15 10:00:00' " GLIMRA_BIN " 2>'" +
         bbs.tree.root.path + "/glimra.err'";
}

// The same run with standard output not a terminal: the snapshot a log gets.
std::string snapshot_of_run() {
  SCREEN_BBS bbs;
  const RUN_RESULT result =
      run_glimra(bbs.tree.root.path, bbs.tree.glimra, "1996-05-15 10:00:00", {},
                 {{"GLIMRA_BBS", "Test BBS"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// What reached the pane, as the program wrote it, the terminal's CR LF line
// ends read back as LF; waits for last_text, which tmux passes on late.
std::string raw_output(TMUX& tmux, const std::string& last_text) {
  std::string text;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string raw = tmux.raw();
    text.clear();
    for (size_t i = 0; i < raw.size(); ++i)
      if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text += raw[i];
    if (text.find(last_text) != std::string::npos) break;
    usleep(50 * 1000);
  }
  return text;
}

std::vector<std::string> screen_lines(const TERM_SCREEN& screen) {
  std::vector<std::string> lines;
  for (size_t row = 1; row <= screen.size(); ++row) {
    std::string line = row_text(screen, int(row), 1, int(screen[row - 1].size()));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(Terminal, ScreenTextAndColours) {
  SCREEN_BBS bbs;
  TMUX tmux;
  std::string capture;
  int status = -1;
  ASSERT_TRUE(tmux.run(glimra_script(bbs, "TERM=xterm-256color "), capture, status));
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
  SCREEN_BBS bbs;
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(bbs.mwork + "/USERS.DAT", 2 * 1024, 1024, 3500));
  TMUX tmux;
  // The real date: no user is due, but every record is read, under its lock.
  ASSERT_TRUE(tmux.start("cd '" + bbs.tree.glimra + "' && GLIMRA_DRIVE_C='" + bbs.tree.root.path +
                         "' GLIMRA_PAUSE_SCALE=0 ASAN_OPTIONS=verify_asan_link_order=0 " GLIMRA_BIN
                         " 2>'" + bbs.tree.root.path + "/glimra.err'"));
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

// NO_COLOR: the same screen, drawn in place, in the terminal's own colours.
TEST(Terminal, NoColorDrawsTheSameScreenWithoutColour) {
  std::string coloured, plain;
  int status = -1;
  {
    SCREEN_BBS bbs;
    TMUX tmux;
    ASSERT_TRUE(tmux.run(glimra_script(bbs, "TERM=xterm-256color "), coloured, status));
    EXPECT_EQ(status, 0);
  }
  SCREEN_BBS bbs;
  TMUX tmux;
  ASSERT_TRUE(tmux.run(glimra_script(bbs, "TERM=xterm-256color NO_COLOR=1 "), plain, status, 80,
                       25, true));
  EXPECT_EQ(status, 0) << plain;
  const std::string raw = raw_output(tmux, "Test BBS");
  EXPECT_FALSE(has_sgr(raw)) << "a colour or attribute was sent";
  EXPECT_NE(raw.find("\x1b["), std::string::npos) << "the cursor is no longer addressed";
  EXPECT_FALSE(has_sgr(plain)) << plain;
  EXPECT_EQ(screen_lines(parse_capture(plain)), screen_lines(parse_capture(coloured)));
}

// A terminal that cannot show the screen whole gets its rows as lines, each
// once, top to bottom: byte for byte what a log gets, with no escape at all.
TEST(Terminal, DumbOrSmallTerminalsGetTheRowsAsLines) {
  const std::string snapshot = snapshot_of_run();
  ASSERT_NE(snapshot.find("Now Returning To: Test BBS\n"), std::string::npos);
  struct CASE {
    const char* name;
    std::string settings;
    int columns, rows;
  } cases[] = {
      {"TERM=dumb", "TERM=dumb ", 80, 25},
      {"TERM unknown to the terminal database", "TERM=no-such-terminal ", 80, 25},
      {"TERM unset", "unset TERM; ", 80, 25},
      {"60x20", "TERM=xterm-256color ", 60, 20},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SCREEN_BBS bbs;
    TMUX tmux;
    std::string capture;
    int status = -1;
    ASSERT_TRUE(tmux.run(glimra_script(bbs, c.settings), capture, status, c.columns, c.rows, true));
    EXPECT_EQ(status, 0) << capture;
    const std::string raw = raw_output(tmux, "Test BBS\n");
    EXPECT_EQ(raw.find('\x1b'), std::string::npos) << "an escape byte";
    EXPECT_EQ(raw.find('\a'), std::string::npos) << "a bell";
    EXPECT_EQ(raw, snapshot);
    // What the sysop reads last is the last row, whole.
    std::vector<std::string> lines = screen_lines(parse_capture(capture));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Now Returning To: Test BBS") << capture;
  }
}

// The way the run is shown is chosen at its start: a window made larger or
// smaller while it runs changes nothing.
TEST(Terminal, AResizedTerminalKeepsTheModeChosenAtStart) {
  struct CASE {
    const char* name;
    int columns, rows, new_columns, new_rows;
    bool drawn;
  } cases[] = {
      {"60x20 made 80x25", 60, 20, 80, 25, false},
      {"80x25 made 60x20", 80, 25, 60, 20, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SCREEN_BBS bbs;
    TMUX tmux;
    // Real pauses, shortened: the run lasts long enough to be resized.
    const std::string script = "cd '" + bbs.tree.glimra + "' && TERM=xterm-256color GLIMRA_DRIVE_C='" +
                               bbs.tree.root.path +
                               "' GLIMRA_PAUSE_SCALE=0.4 GLIMRA_BBS='Test BBS' "
                               "ASAN_OPTIONS=verify_asan_link_order=0 " GLIMRA_BIN;
    ASSERT_TRUE(tmux.start(script, c.columns, c.rows, true));
    for (int attempt = 0; attempt < 200 && tmux.raw().find("Glimra!") == std::string::npos; ++attempt)
      usleep(20 * 1000);
    ASSERT_NE(tmux.raw().find("Glimra!"), std::string::npos) << "the run did not show its banner";
    ASSERT_TRUE(tmux.resize(c.new_columns, c.new_rows));
    const size_t resized_at = tmux.raw().size();
    std::string capture;
    int status = -1;
    ASSERT_TRUE(tmux.wait_for_end(capture, status));
    EXPECT_EQ(status, 0) << capture;
    const std::string raw = raw_output(tmux, "Test BBS");
    ASSERT_NE(raw.find("Now Returning To: "), std::string::npos) << raw;
    if (c.drawn) {
      ASSERT_GT(raw.size(), resized_at);
      EXPECT_TRUE(has_sgr(raw.substr(resized_at))) << "drawing stopped after the resize";
    } else {
      EXPECT_EQ(raw.find('\x1b'), std::string::npos) << "an escape byte after the resize";
    }
  }
}

// Rows of the screen from the top down to the first empty one, joined as
// the words they hold: a row broken after a separator joins without a blank.
std::string joined_rows(const TERM_SCREEN& screen, int first_row) {
  std::string text;
  for (int row = first_row; row <= int(screen.size()); ++row) {
    std::string line = row_text(screen, row, 1, 80);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) break;
    EXPECT_LE(line.size(), 80u) << line;
    if (!text.empty() && text.back() != '/' && text.back() != '\\') text += ' ';
    text += line;
  }
  return text;
}

// The program's own lines on an 80x25 terminal: broken between words (a host
// path after a '/'), none lost, none past column 80.
TEST(Terminal, TheProgramsOwnLinesBreakBetweenWords) {
  SCREEN_BBS bbs;
  const std::string deep = bbs.tree.root.path + "/a-directory-with-a-long-name/and-another-one-as-long-as-that/" +
                           "and-a-third-to-pass-the-edge-of-the-screen";
  make_dirs(deep);
  struct CASE {
    const char* name;
    std::string command;
    int first_row;
    std::string want;  // empty: the cause line's words, as the screen has them
  } cases[] = {
      {"a long display name",
       "cd '" + bbs.tree.glimra + "' && printf 'C:\\\\TRIBBS\\r\\nY\\r\\n1\\r\\n20\\r\\n"
       "ANNIVERSARYBBS\\r\\nY\\r\\n@X0E\\r\\n@X0B\\r\\n' > GLIMRA.CFG && GLIMRA_DRIVE_C='" +
           bbs.tree.root.path + "' ",
       13,
       "GLIMRA.CFG line 5: \"ANNIVERSARYBBS\" is not a DOS file name the BBS's nodes could "
       "open. The display report needs a plain file name such as ANNIV.BBS; no report was "
       "written."},
      {"a long host path", "cd '" + deep + "' && GLIMRA_DRIVE_C='" + bbs.tree.glimra + "' ", 1, ""},
      {"a relative drive mapping", "cd '" + bbs.tree.glimra + "' && GLIMRA_DRIVE_C=relative/dir ",
       1, ""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    TMUX tmux;
    const std::string err = tmux.dir / "err";
    std::string capture;
    int status = -1;
    ASSERT_TRUE(tmux.run(c.command + "TERM=xterm-256color GLIMRA_PAUSE_SCALE=0 " +
                             "ASAN_OPTIONS=verify_asan_link_order=0 " GLIMRA_BIN " 2>'" + err + "'",
                         capture, status));
    EXPECT_NE(status, 0);
    std::string want = c.want;
    if (want.empty()) {
      want = read_file(err);
      ASSERT_EQ(want.rfind("glimra: ", 0), 0u) << want;
      want = want.substr(8, want.find('\n') - 8);
    }
    EXPECT_EQ(joined_rows(parse_capture(capture), c.first_row), want) << capture;
  }
}

// The README's cron line, >> glimra.log 2>&1: the screen, then each cause
// line, in the order they were found.
TEST(Logs, ACronLogHasTheScreenThenTheCauses) {
  GLIMRA_TREE tree;
  tree.settings("C:\\TRIBBS\r\nY\r\n99999999999\r\n99999999999\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n");
  const std::string log = tree.root / "glimra.log";
  write_file(log, "an earlier run's line\n");
  const RUN_RESULT result = run_program(
      {"/bin/sh", "-c", "exec /usr/bin/faketime -f '1996-05-15 10:00:00' " GLIMRA_BIN " >> '" + log + "' 2>&1"},
      tree.glimra,
      {{"GLIMRA_DRIVE_C", tree.root.path}, {"GLIMRA_PAUSE_SCALE", "0"},
       {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  const std::string text = read_file(log);
  const size_t screen = text.find("Glimra!  v. 1.0\n");
  const size_t on_screen = text.find("GLIMRA.CFG line 3: the conference");
  const size_t first = text.find("glimra: GLIMRA.CFG line 3 holds 99999999999");
  const size_t second = text.find("glimra: GLIMRA.CFG line 4 holds 99999999999");
  ASSERT_NE(screen, std::string::npos) << text;
  ASSERT_NE(on_screen, std::string::npos) << text;
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_EQ(text.rfind("an earlier run's line\n", 0), 0u) << "the log was not appended to";
  EXPECT_LT(on_screen, first) << text;
  EXPECT_LT(first, second) << text;
  EXPECT_EQ(text.substr(second).find('\n'), text.size() - second - 1) << "nothing after the causes";
}

}  // namespace
