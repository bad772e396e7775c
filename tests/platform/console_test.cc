// The console as a process sees it: the screen written at exit when output
// is not a terminal, and ANSI drawing when it is (a pseudo-terminal read
// back through a small interpreter, and a real terminal under tmux).
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/error_line.h"
#include "platform/host.h"
#include "support/support.h"

namespace {

// Pauses in this process and its children take no time; the scale is read
// once, so this must come before any pause.
const int quiet = setenv("GLIMRA_PAUSE_SCALE", "0", 1);

// One drawing that uses every rule the renderer must follow: clear, colours
// bright and blinking, backgrounds, shade bars, pauses in between, a tone,
// a wrap past column 80 and a scroll from the bottom right corner.
void draw_demo() {
  con_clear();
  con_foreground(15);
  con_goto(1, 1);
  con_write("Glimra!  ");
  con_foreground(13);
  con_write("1.0");
  con_foreground(11);
  con_goto(1, 4);
  con_write("Sysop Name: ");
  con_foreground(10);
  con_write("Joe Sysop");
  con_pause(15);
  con_foreground(15);
  con_background(4);
  con_goto(1, 10);
  // Spaces show their background, so this paints a 78-column bar that the title is then written
  // over.
  con_printf("%78s", "");
  con_goto(16, 10);
  con_write("U S E R   D A T A   B A S E   S T A T I S T I C S");
  con_foreground(9);
  con_background(0);
  std::string dark(78, '\xB2'), light(78, '\xB0');
  con_goto(1, 9);
  con_write(dark.c_str());
  con_goto(1, 11);
  con_write(light.c_str());
  con_foreground(15);
  con_goto(1, 7);
  con_write("Working ");
  con_foreground(12);
  con_write("( )");
  con_foreground(15);
  // Column 10 is the blank between the parentheses: "Working " takes columns 1 to 8 and "(" column
  // 9. The last frame, a backslash, is the one left in the final screen.
  for (const char* frame : {"|", "/", "-", "\\"}) {
    con_goto(10, 7);
    con_write(frame);
    con_pause(15);
  }
  con_goto(1, 13);
  // 140 is 128 + 12: the blink bit and bright red.
  con_foreground(140);
  con_write("GLIMRA.TXT ");
  con_foreground(14);
  // Byte 1 is drawn as a CP437 glyph. Sent raw it would be a control code, which VT records as a
  // fault.
  con_write("file! \x01\xC9\xCD\xBB");
  con_tone(950, 250);
  con_background(1);
  // Columns 75 to 80 hold "wraps " and "around" goes to row 19. The scroll below then lifts both
  // rows by one.
  con_goto(75, 18);
  con_write("wraps around");
  con_goto(80, 25);
  con_write("X");  // scrolls everything up one row
  con_pause(0);
  con_foreground(15);
  con_background(0);
  con_goto(1, 23);
  con_write("Now Returning To: ");
  con_foreground(13);
  // The cursor ends on row 24, so the line break sent at exit still lands on the 25-row screen.
  con_printf("%s\n\r", "Unnamed BBS");
}

// These three functions nest so that program_exit is reached several calls below a child's body.
[[noreturn]] void exit_from_a_step(int code) { program_exit(code); }
[[noreturn]] void exit_from_a_pass(int code) { exit_from_a_step(code); }
[[noreturn]] void exit_from_the_run(int code) { exit_from_a_pass(code); }

// The test binary doubles as the program that tmux runs.
int run_demo_when_asked() {
  if (getenv("GLIMRA_CONSOLE_DEMO") == nullptr) return 0;
  console_start();
  draw_demo();
  program_exit(0);
}
// Runs during static initialization, before main, so with the variable set the process draws and
// exits without starting any test. Initializers in one file run in order of declaration, so quiet
// has already set the pause scale.
const int demo = run_demo_when_asked();

// Draws in the test process itself. The first reset removes what an earlier test drew; the second
// leaves a clean console for later tests and for forked children, which inherit this process's
// memory. The screen is copied before that second reset.
SCREEN expected_demo_screen() {
  console_reset();
  draw_demo();  // before console_start: the model alone
  SCREEN screen = console_screen();
  console_reset();
  return screen;
}

std::string snapshot_of(const SCREEN& screen) {
  // Room for the worst case: 25 rows of 80 glyphs at three UTF-8 bytes each, plus line ends, is
  // 6025 bytes.
  char text[8192];
  screen_snapshot(screen, text, sizeof(text));
  return text;
}

// exit_code stays -1 when the child could not be set up and also when a signal ended it; the
// interrupt test relies on the latter.
struct CHILD {
  int exit_code = -1;
  std::string out;
};

using ENV = std::vector<std::pair<const char*, const char*>>;  // null value: unset

// Runs body in a child whose standard output is a pipe or a pseudo-terminal:
// an xterm of 80x25 unless env and the size say otherwise.
CHILD run_child(bool terminal, const ENV& env, void (*body)(), int columns = 80, int rows = 25) {
  CHILD result;
  int read_fd = -1, write_fd = -1;
  if (terminal) {
    read_fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (read_fd < 0 || grantpt(read_fd) != 0 || unlockpt(read_fd) != 0) return result;
    write_fd = open(ptsname(read_fd), O_RDWR | O_NOCTTY);
    if (write_fd < 0) return result;
    termios raw;
    tcgetattr(write_fd, &raw);
    cfmakeraw(&raw);  // the bytes exactly as the program wrote them
    tcsetattr(write_fd, TCSANOW, &raw);
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(write_fd, TIOCSWINSZ, &size);
  } else {
    int fds[2];
    if (pipe(fds) != 0) return result;
    read_fd = fds[0];
    write_fd = fds[1];
  }
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(60);  // a hung child fails the test instead of stopping it
    dup2(write_fd, 1);
    close(write_fd);
    close(read_fd);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("NO_COLOR");
    for (const auto& [name, value] : env) {
      if (value == nullptr) {
        unsetenv(name);
      } else {
        setenv(name, value, 1);
      }
    }
    body();
    _exit(99);  // body must end the program itself
  }
  close(write_fd);
  char buffer[4096];
  for (;;) {
    ssize_t n = read(read_fd, buffer, sizeof(buffer));
    if (n > 0) {
      result.out.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // end of file, or EIO once the terminal's last user is gone
    }
  }
  close(read_fd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

const ENV QUIET = {{"GLIMRA_PAUSE_SCALE", "0"}};

TEST(ConsoleModel, LongFormattedTextIsCutNotOverrun) {
  console_reset();
  std::string long_text(5000, 'x');
  con_printf("%s", long_text.c_str());
  // 2047 characters from (1,1): a full screen, one scroll, 47 more.
  EXPECT_EQ(console_screen().column, 48);
  EXPECT_EQ(console_screen().row, 25);
  // A null string draws nothing and leaves the cursor where it was.
  con_write(nullptr);
  EXPECT_EQ(console_screen().column, 48);
  console_reset();
}

TEST(ConsoleExit, ScreenIsWrittenAtEveryExitWhenNotATerminal) {
  struct ENDING {
    const char* name;
    // A plain function pointer, so the lambdas given here cannot capture anything.
    void (*body)();
    int exit_code;
  };
  const ENDING endings[] = {
      {"program_exit(1) from deep code",
       [] {
         console_start();
         draw_demo();
         exit_from_the_run(1);
       },
       1},
      {"exit(0)",
       [] {
         console_start();
         draw_demo();
         exit(0);
       },
       0},
      {"started twice",
       [] {
         // A second start must not add a second copy of the screen; comparing the whole output
         // would show it.
         console_start();
         console_start();
         draw_demo();
         program_exit(0);
       },
       0},
  };
  std::string expected = snapshot_of(expected_demo_screen());
  // These two checks make sure the expected text holds the last line drawn and the decoded shade
  // bar. Without them an empty snapshot would match a child that printed nothing.
  ASSERT_NE(expected.find("Now Returning To: Unnamed BBS\n"), std::string::npos);
  ASSERT_NE(expected.find("\u2593\u2593\u2593"), std::string::npos);
  for (const ENDING& ending : endings) {
    SCOPED_TRACE(ending.name);
    CHILD child = run_child(false, QUIET, ending.body);
    EXPECT_EQ(child.exit_code, ending.exit_code);
    EXPECT_EQ(child.out, expected);  // exactly once: nothing was drawn before
  }
}

// Drawing without console_start changes the model alone, so the exit has nothing to write.
TEST(ConsoleExit, NothingIsWrittenWithoutStart) {
  CHILD child = run_child(false, QUIET, [] {
    draw_demo();
    program_exit(0);
  });
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.out, "");
}

// Just enough of an ANSI terminal to read back what the renderer sent.
struct VT {
  // glyph holds Unicode code points. attr holds PC attribute bytes: the low four bits are the
  // foreground, bits 4 to 6 the background and bit 7 blink.
  uint32_t glyph[SCREEN_ROWS][SCREEN_COLUMNS];
  uint8_t attr[SCREEN_ROWS][SCREEN_COLUMNS];
  int column = 1, row = 1;
  // Set when a glyph lands in column 80. The cursor stays there and wraps when the next glyph
  // arrives, so the bottom right cell can be filled without leaving the screen.
  bool wrap_pending = false;
  uint8_t current = 0x07;
  int bells = 0;
  // Collects everything the interpreter does not accept; expect_terminal_shows requires it to be
  // empty.
  std::string faults;

  explicit VT(uint32_t old = ' ') {
    erase();
    for (auto& row : glyph)
      for (uint32_t& cell : row) cell = old;  // what the terminal held before
  }
  // Erased cells take the current attribute, so a clear sent under the wrong background shows up
  // as a mismatch. The cursor does not move.
  void erase() {
    for (int r = 0; r < SCREEN_ROWS; ++r)
      for (int c = 0; c < SCREEN_COLUMNS; ++c) {
        glyph[r][c] = ' ';
        attr[r][c] = current;
      }
  }
  void sgr(const std::vector<int>& params) {
    // ANSI numbers red 1 and blue 4, PC attributes the other way round; this table translates the
    // first order to the second. For example 91 becomes 8 + PC[1] = 12, bright red.
    static constexpr int PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Parameters apply in order. "0;5;91;40" gives 0x07, then 0x87, then 0x8C, and 40 leaves it at
    // 0x8C, which is attribute 140.
    for (int p : params) {
      if (p == 0) {
        current = 0x07;
      } else if (p == 5) {
        current |= 0x80;
      } else if (p >= 30 && p <= 37) {
        current = static_cast<uint8_t>((current & 0xF0) | PC[p - 30]);
      } else if (p >= 90 && p <= 97) {
        current = static_cast<uint8_t>((current & 0xF0) | (8 + PC[p - 90]));
      } else if (p >= 40 && p <= 47) {
        // The mask 0x8F keeps blink and foreground; the foreground cases above keep blink and
        // background in the same way.
        current = static_cast<uint8_t>((current & 0x8F) | (PC[p - 40] << 4));
      } else {
        faults += "SGR " + std::to_string(p) + "; ";
      }
    }
  }
  // Cursor, colour and pending wrap carry over from one call to the next, but a sequence or
  // character must lie whole within one string.
  void feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
          faults += "bare ESC; ";
          ++i;
          continue;
        }
        size_t j = i + 2;
        // Starting with one zero makes an empty list mean its default: "ESC[m" resets the colours
        // and "ESC[H" goes home.
        std::vector<int> params(1, 0);
        while (j < bytes.size() && (isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';')) {
          if (bytes[j] == ';') {
            params.push_back(0);
          } else {
            params.back() = params.back() * 10 + (bytes[j] - '0');
          }
          ++j;
        }
        if (j >= bytes.size()) break;
        char final = bytes[j];
        if (final == 'H') {
          // The row comes before the column in this sequence, and zero or a missing value stands
          // for 1.
          row = params[0] == 0 ? 1 : params[0];
          column = params.size() > 1 && params[1] != 0 ? params[1] : 1;
          wrap_pending = false;
        } else if (final == 'J' && params[0] == 2) {
          erase();
        } else if (final == 'm') {
          sgr(params);
        } else {
          faults += std::string("CSI ") + final + "; ";
        }
        i = j + 1;
        continue;
      }
      if (b == '\a') {
        ++bells;
      } else if (b == '\r') {
        column = 1;
        wrap_pending = false;
      } else if (b == '\n') {
        // Moves down without touching the column and never scrolls, so a glyph drawn below the
        // last row becomes a fault.
        ++row;
      } else if (b < 32) {
        faults += "control " + std::to_string(b) + "; ";
      } else {
        // Decodes UTF-8 of up to three bytes. For E2 96 93 the first byte gives 2, and adding six
        // bits from each of the others gives 0x2593.
        uint32_t code = b;
        size_t length = 1;
        if (b >= 0xE0) {
          code = b & 0x0F;
          length = 3;
        } else if (b >= 0xC0) {
          code = b & 0x1F;
          length = 2;
        }
        for (size_t k = 1; k < length && i + k < bytes.size(); ++k)
          code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        // Skips the continuation bytes; the shared increment at the end of the loop steps over the
        // first one.
        i += length - 1;
        // The wrap held back since column 80 happens now, before the position is checked and used.
        if (wrap_pending) {
          column = 1;
          ++row;
          wrap_pending = false;
        }
        if (row < 1 || row > SCREEN_ROWS || column < 1 || column > SCREEN_COLUMNS) {
          faults += "glyph off screen at " + std::to_string(column) + "," + std::to_string(row) + "; ";
        } else {
          glyph[row - 1][column - 1] = code;
          attr[row - 1][column - 1] = current;
          if (column == SCREEN_COLUMNS) {
            wrap_pending = true;
          } else {
            ++column;
          }
        }
      }
      ++i;
    }
  }
};

// Compares each cell's character and attribute with the model. utf8 selects which form of the
// character is wanted and has to agree with the child's locale.
void expect_terminal_shows(const VT& vt, const SCREEN& model, bool utf8) {
  EXPECT_EQ(vt.faults, "");
  int wrong = 0;
  for (int r = 0; r < SCREEN_ROWS; ++r)
    for (int c = 0; c < SCREEN_COLUMNS; ++c) {
      const CELL& cell = model.cells[r][c];
      uint32_t want = utf8 ? cp437_code_point(cell.ch)
                           : static_cast<uint32_t>(cp437_ascii(cell.ch));
      if (vt.glyph[r][c] != want || vt.attr[r][c] != cell.attr) {
        // Details are printed for five cells at most, while the count goes on for the final check.
        if (++wrong <= 5) {
          ADD_FAILURE() << "cell (" << c + 1 << "," << r + 1 << "): U+" << std::hex
                        << vt.glyph[r][c] << " attr " << int(vt.attr[r][c]) << ", want U+"
                        << want << " attr " << int(cell.attr);
        }
      }
    }
  EXPECT_EQ(wrong, 0);
}

TEST(ConsoleTerminal, DrawsTheModelWithAnsiSequences) {
  SCREEN model = expected_demo_screen();
  // LC_ALL overrides the other locale variables, so the runner's own settings cannot change the
  // encoding under test.
  CHILD child = run_child(true, {{"GLIMRA_PAUSE_SCALE", "0"}, {"LC_ALL", "C.UTF-8"}}, [] {
    console_start();
    draw_demo();
    program_exit(0);
  });
  ASSERT_EQ(child.exit_code, 0);
  VT vt;
  vt.feed(child.out);
  expect_terminal_shows(vt, model, true);
  EXPECT_EQ(vt.bells, 1);
  // At exit: colours reset, the cursor on the row below the model's cursor.
  EXPECT_EQ(vt.current, 0x07);
  EXPECT_EQ(vt.row, model.row + 1);
  EXPECT_EQ(vt.column, 1);
  // Text in one colour goes out as it is, without a sequence per character.
  EXPECT_NE(child.out.find("Glimra!  "), std::string::npos);
  // Attribute 140 written out in full: reset, blink, bright red, black background.
  EXPECT_NE(child.out.find("\x1b[0;5;91;40mGLIMRA.TXT "), std::string::npos);
  EXPECT_NE(child.out.find("\x1b[0;94;40m\u2593\u2593"), std::string::npos);
}

TEST(ConsoleTerminal, FirstDrawingClearsWhatWasThereBefore) {
  auto body = [] {
    con_goto(3, 2);
    con_foreground(14);
    con_write("no clear first");
  };
  console_reset();
  body();
  SCREEN model = console_screen();
  console_reset();
  // A lambda that captured body could not become a function pointer. A static variable can be used
  // without capture, and fork carries its value into the child.
  static void (*draw)() = body;
  CHILD child = run_child(true, QUIET, [] {
    console_start();
    draw();
    program_exit(0);
  });
  ASSERT_EQ(child.exit_code, 0);
  // Filled with '@' beforehand, so a cell the program leaves untouched fails the comparison with
  // the model's blanks.
  VT vt('@');
  vt.feed(child.out);
  // The text is plain ASCII and looks the same in both encodings, so the child's locale does not
  // matter here.
  expect_terminal_shows(vt, model, false);
}

TEST(ConsoleTerminal, AsciiStandInsWhenTheLocaleIsNotUtf8) {
  SCREEN model = expected_demo_screen();
  CHILD child = run_child(true, {{"GLIMRA_PAUSE_SCALE", "0"}, {"LC_ALL", "C"}}, [] {
    console_start();
    draw_demo();
    program_exit(0);
  });
  ASSERT_EQ(child.exit_code, 0);
  for (char byte : child.out) ASSERT_GE(static_cast<signed char>(byte), 0) << "a byte above 127";
  VT vt;
  vt.feed(child.out);
  expect_terminal_shows(vt, model, false);
  // A shade bar is the source of this run.
  EXPECT_NE(child.out.find("########"), std::string::npos);
}

TEST(ConsoleTerminal, OutputWaitsForAPause) {
  // Nothing reaches the terminal between pauses; each pause shows all.
  CHILD child = run_child(true, QUIET, [] {
    console_start();
    con_clear();
    con_write("first");
    con_pause(0);
    con_write("second");
    // Sent after the second con_write but expected before its text. If the console wrote at once,
    // the mark would come after "second".
    ssize_t marked = write(1, "|", 1);  // straight to the terminal, past the console
    (void)marked;
    con_pause(0);
    program_exit(0);
  });
  ASSERT_EQ(child.exit_code, 0);
  size_t first = child.out.find("first");
  size_t mark = child.out.find('|');
  size_t second = child.out.find("second");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, mark);
  EXPECT_LT(mark, second);
}

TEST(ConsoleTerminal, LinesOnStandardErrorWaitUntilTheTerminalIsLeft) {
  CHILD child = run_child(true, QUIET, [] {
    dup2(1, 2);  // the terminal shows standard error too
    console_start();
    con_clear();
    con_write("first");
    con_pause(0);
    // Called between the two writes, yet the line has to appear after everything drawn and after
    // the colours are reset.
    error_line("the cause");
    con_write(" second");
    con_pause(0);
    program_exit(EXIT_NOT_DONE);
  });
  EXPECT_EQ(child.exit_code, EXIT_NOT_DONE);
  const size_t second = child.out.find("second");
  // Searches from the end for the last plain reset. If there is none, npos is the largest size_t,
  // so the comparison with line fails too.
  const size_t reset = child.out.rfind("\x1b[0m");
  const size_t line = child.out.find("glimra: the cause\n");
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(line, std::string::npos) << child.out;
  EXPECT_LT(second, line);
  EXPECT_LT(reset, line) << "the line came before the terminal was left";
}

TEST(ConsoleTerminal, AnInterruptGivesTheTerminalItsColoursBack) {
  CHILD child = run_child(true, QUIET, [] {
    console_start();
    con_clear();
    con_foreground(140);
    con_write("blinking red");
    con_pause(0);
    raise(SIGINT);
  });
  // A handler that exited by itself would give an exit code, and a raise that returned would give
  // 99. -1 means the signal really ended the process.
  EXPECT_EQ(child.exit_code, -1) << "ended by the signal, as without the console";
  ASSERT_NE(child.out.find("blinking red"), std::string::npos);
  const std::string reset = "\x1b[0m\r\n";
  ASSERT_GE(child.out.size(), reset.size());
  // Comparing the tail also shows that nothing follows the reset and the line break.
  EXPECT_EQ(child.out.substr(child.out.size() - reset.size()), reset);
}


// A run's screens in the order the program draws them: the banner, the
// statistics panel below an empty row 7 (no pause between the two), the
// spinner on row 7 with its pauses, "Done!", the figures, the returning line.
void draw_run() {
  con_clear();
  con_foreground(15);
  con_goto(1, 1);
  con_write("Glimra!  ");
  con_foreground(13);
  con_write("v. 1.0");
  con_foreground(11);
  con_goto(1, 4);
  con_write("Sysop Name: ");
  con_foreground(10);
  con_write("Joe Sysop");
  con_tone(950, 250);
  con_foreground(9);
  con_goto(1, 9);
  con_write(std::string(78, '\xB2').c_str());
  con_foreground(14);
  con_goto(14, 13);
  con_write("Total Users");
  con_foreground(15);
  con_goto(1, 7);
  con_write("Working ");
  con_write("( )");
  for (int user = 0; user < 3; ++user)
    for (const char* frame : {"|", "/", "-", "\\"}) {
      con_goto(10, 7);
      con_write(frame);
      con_pause(15);
    }
  con_goto(9, 7);
  con_write("  Done!");
  con_pause(1000);
  con_foreground(10);
  con_goto(17, 14);
  con_write("7");
  con_pause(2000);
  con_goto(1, 23);
  con_foreground(15);
  con_write("Now Returning To: ");
  con_printf("%s\n\r", "Unnamed BBS");
  con_pause(3000);
}

SCREEN expected_run_screen() {
  console_reset();
  draw_run();
  SCREEN screen = console_screen();
  console_reset();
  return screen;
}

TEST(ConsoleTerminal, NoColourUnderNoColorButTheSameScreen) {
  SCREEN model = expected_demo_screen();
  CHILD child = run_child(true, {{"GLIMRA_PAUSE_SCALE", "0"}, {"LC_ALL", "C.UTF-8"}, {"NO_COLOR", "1"}},
                          [] {
                            console_start();
                            draw_demo();
                            program_exit(0);
                          });
  ASSERT_EQ(child.exit_code, 0);
  EXPECT_FALSE(has_sgr(child.out)) << "a colour or attribute was sent";
  EXPECT_NE(child.out.find("\x1b["), std::string::npos) << "the cursor is still addressed";
  // Every cell in the terminal's own plain colours, the glyphs as drawn.
  for (auto& row : model.cells)
    for (CELL& cell : row) cell.attr = 0x07;
  VT vt;
  vt.feed(child.out);
  expect_terminal_shows(vt, model, true);
  EXPECT_EQ(vt.bells, 1);
}

// A terminal that cannot show the screen whole gets its rows as lines, each
// once, when final: what a log gets, with no cursor code, colour or bell.
TEST(ConsoleTerminal, LineModeWritesTheRowsOnceLikeTheSnapshot) {
  const std::string expected = snapshot_of(expected_run_screen());
  ASSERT_NE(expected.find("Working   Done!\n"), std::string::npos);
  struct CASE {
    const char* name;
    ENV env;
    int columns, rows;
  } cases[] = {
      {"TERM=dumb", {{"TERM", "dumb"}}, 80, 25},
      {"TERM unset", {{"TERM", nullptr}}, 80, 25},
      {"TERM unknown to the database", {{"TERM", "no-such-terminal"}}, 80, 25},
      {"TERM names a path", {{"TERM", "../x/xterm"}}, 80, 25},
      {"60x20", {}, 60, 20},
      {"80x24", {}, 80, 24},
      {"size not told", {}, 0, 0},
      {"small, NO_COLOR", {{"NO_COLOR", "1"}}, 60, 20},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    ENV env = c.env;
    env.push_back({"GLIMRA_PAUSE_SCALE", "0"});
    env.push_back({"LC_ALL", "C.UTF-8"});
    CHILD child = run_child(true, env, [] {
      console_start();
      draw_run();
      program_exit(0);
    }, c.columns, c.rows);
    ASSERT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out.find('\x1b'), std::string::npos) << "an escape byte";
    EXPECT_EQ(child.out.find('\a'), std::string::npos) << "a bell";
    EXPECT_EQ(child.out, expected);
  }
}

// The rows above the cursor are written at the pause that follows them, not
// held to the end; a row still in use (the spinner's) waits.
TEST(ConsoleTerminal, LineModeWritesRowsWhenTheyAreFinal) {
  CHILD child = run_child(true, {{"GLIMRA_PAUSE_SCALE", "0"}, {"TERM", "dumb"}}, [] {
    console_start();
    con_clear();
    con_write("banner");
    con_goto(1, 3);
    con_write("working |");
    con_pause(0);
    ssize_t marked = write(1, "#", 1);  // straight to the terminal, past the console
    con_goto(9, 3);
    con_write("done");
    con_goto(1, 4);
    con_pause(0);
    marked += write(1, "#", 1);
    (void)marked;
    program_exit(0);
  });
  ASSERT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.out, "banner\n#\nworking done\n#");
}

// Rows that scroll off the top were final: none is lost, none comes twice.
TEST(ConsoleTerminal, LineModeKeepsRowsThatScrollAway) {
  CHILD child = run_child(true, {{"GLIMRA_PAUSE_SCALE", "0"}, {"TERM", "dumb"}}, [] {
    console_start();
    con_clear();
    for (int i = 1; i <= 30; ++i) {
      con_printf("line %d\r\n", i);
      if (i % 7 == 0) con_pause(0);
    }
    con_write(std::string(SCREEN_COLUMNS * 2, 'w').c_str());  // wraps, and scrolls twice
    program_exit(0);
  });
  ASSERT_EQ(child.exit_code, 0);
  std::string want;
  for (int i = 1; i <= 30; ++i) want += "line " + std::to_string(i) + "\n";
  want += std::string(SCREEN_COLUMNS, 'w') + "\n" + std::string(SCREEN_COLUMNS, 'w') + "\n";
  EXPECT_EQ(child.out, want);
}

// A log shared by both streams (cron's >> log 2>&1) reads: the screen, then
// why, whatever ended the run.
TEST(ConsoleExit, CauseLinesFollowTheScreenInALog) {
  struct ENDING {
    const char* name;
    void (*body)();
    int exit_code;  // -1: the signal's own end
  } endings[] = {
      {"program_exit",
       [] {
         dup2(1, 2);
         console_start();
         draw_run();
         error_line("the first cause");
         error_line("the second cause");
         program_exit(EXIT_NOT_DONE);
       },
       EXIT_NOT_DONE},
      {"killed by SIGTERM before the end",
       [] {
         dup2(1, 2);
         console_start();
         draw_run();
         error_line("the first cause");
         error_line("the second cause");
         raise(SIGTERM);
       },
       -1},
      {"killed by SIGQUIT",
       [] {
         dup2(1, 2);
         console_start();
         draw_run();
         error_line("the first cause");
         error_line("the second cause");
         raise(SIGQUIT);
       },
       -1},
  };
  const std::string want = snapshot_of(expected_run_screen()) +
                           "glimra: the first cause\nglimra: the second cause\n";
  for (const ENDING& ending : endings) {
    SCOPED_TRACE(ending.name);
    CHILD child = run_child(false, QUIET, ending.body);
    EXPECT_EQ(child.exit_code, ending.exit_code);
    EXPECT_EQ(child.out, want);
  }
}

// More cause lines than can be kept: the rest are written at once, out of
// place but not lost.
TEST(ConsoleExit, CauseLinesBeyondTheHoldAreWrittenNotLost) {
  CHILD child = run_child(false, QUIET, [] {
    dup2(1, 2);
    console_start();
    con_write("screen");
    for (int i = 0; i < 40; ++i) error_line("%02d %s", i, std::string(900, 'c').c_str());
    program_exit(EXIT_NOT_DONE);
  });
  EXPECT_EQ(child.exit_code, EXIT_NOT_DONE) << "no line counts as lost";
  for (int i = 0; i < 40; ++i) {
    char head[16];
    std::snprintf(head, sizeof head, "glimra: %02d c", i);
    const size_t at = child.out.find(head);
    EXPECT_NE(at, std::string::npos) << i;
    EXPECT_EQ(child.out.find(head, at + 1), std::string::npos) << i << " twice";
  }
  EXPECT_NE(child.out.find("screen\n"), std::string::npos);
  const size_t last = child.out.find("glimra: 39 c");
  EXPECT_LT(child.out.find("screen\n"), last) << "the last lines still follow the screen";
}

std::string right_trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// A final newline adds no empty last line, while empty lines in between are kept: "a\n\nb" gives
// three.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Returns an empty string when the command cannot be started. The command's exit status is not
// reported.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(ConsoleTerminal, RealTerminalShowsTheFinalScreen) {
  if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  TEMP_DIR dir;
  std::string done = dir / "done";
  // The server's socket in the test's own directory: a pid names no socket
  // uniquely across runs and users of one machine.
  std::string tmux = "TMUX_TMPDIR='" + dir.path + "' tmux -L glimra-console -f /dev/null ";
  std::string run = "env GLIMRA_CONSOLE_DEMO=1 GLIMRA_PAUSE_SCALE=0 LC_ALL=C.UTF-8 '" +
                    std::string(self) + "'; touch '" + done + "'; sleep 600";
  if (system((tmux + "new-session -d -x 80 -y 25 \"" + run + "\"").c_str()) != 0)
    GTEST_SKIP() << "tmux cannot start a session here";
  for (int i = 0; i < 600 && !file_present(done); ++i) usleep(50 * 1000);
  std::string text = command_output(tmux + "capture-pane -p");
  std::string coloured = command_output(tmux + "capture-pane -p -e");
  int killed = system((tmux + "kill-server >/dev/null 2>&1").c_str());
  (void)killed;
  ASSERT_TRUE(file_present(done)) << "the program did not finish under tmux";

  SCREEN model = expected_demo_screen();
  std::vector<std::string> want = lines_of(snapshot_of(model));
  std::vector<std::string> got = lines_of(text);
  ASSERT_GE(got.size(), want.size());
  for (size_t r = 0; r < want.size(); ++r) EXPECT_EQ(right_trimmed(got[r]), want[r]) << "row " << r + 1;
  // Colours as tmux keeps them, read back cell by cell.
  VT vt;
  std::vector<std::string> coloured_lines = lines_of(coloured);
  for (size_t r = 0; r < coloured_lines.size() && r < SCREEN_ROWS; ++r) {
    vt.row = static_cast<int>(r) + 1;
    vt.column = 1;
    vt.wrap_pending = false;
    vt.feed(coloured_lines[r]);
  }
  int wrong = 0;
  for (int r = 0; r < SCREEN_ROWS; ++r)
    for (int c = 0; c < SCREEN_COLUMNS; ++c) {
      const CELL& cell = model.cells[r][c];
      if (cell.ch == ' ' || cell.ch == 0) continue;  // blanks: tmux may drop their colours
      if (vt.attr[r][c] != cell.attr && ++wrong <= 5) {
        ADD_FAILURE() << "colour at (" << c + 1 << "," << r + 1 << "): " << int(vt.attr[r][c])
                      << ", want " << int(cell.attr);
      }
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
