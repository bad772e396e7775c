// The program's one console: the screen model, and on a terminal its
// renderer. Nothing is drawn between pauses; what the model holds at a pause
// (or at exit) is what the terminal shows.
#include "platform/console.h"

#include <errno.h>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/console_mode.h"
#include "platform/error_line.h"
#include "platform/host.h"
#include "platform/host_signals.h"
#include "platform/host_streams.h"
#include "platform/line_mode.h"
#include "platform/locale_utf8.h"
#include "platform/pause.h"
#include "platform/terminal.h"
#include "platform/terminfo.h"

namespace {

struct CONSOLE {
  bool started = false;
  // Set before the last output starts, so a signal then does not repeat it.
  volatile std::sig_atomic_t finished = false;
  CONSOLE_MODE mode = CONSOLE_MODE::snapshot;
  SCREEN screen;
  TERMINAL term;
  LINE_MODE lines;
};

constinit CONSOLE console;

bool drawn() { return console.mode == CONSOLE_MODE::colour || console.mode == CONSOLE_MODE::plain; }

// An exit that did not come through program_exit (a plain exit()) still
// leaves its screen.
void console_at_exit() {
  bool shown = console_finish();
  (void)shown;
}

// 25 rows of 80 glyphs of up to 3 bytes, and their line ends.
using SNAPSHOT_TEXT = char[SCREEN_ROWS * (SCREEN_COLUMNS * 3 + 1) + 1];

// Ctrl-C, a hang-up or a kill of the run: what the screen holds so far (a
// terminal given back its plain colours on a line of its own; a log the
// screen as it stands), then the cause lines kept for after it, then the end
// the signal would have brought. Only write() and plain memory work here:
// the handler may interrupt anything.
void leave_and_die(int signal_number) {
  if (!console.finished) {
    console.finished = true;
    if (console.mode == CONSOLE_MODE::colour) {
      static const char reset[] = "\x1b[0m\r\n";
      int64_t written = stream_write(1, reset, sizeof reset - 1);
      (void)written;
    } else if (console.mode == CONSOLE_MODE::plain) {
      int64_t written = stream_write(1, "\r\n", 2);
      (void)written;
    } else if (console.mode == CONSOLE_MODE::lines) {
      line_mode_settle(console.lines, console.screen, SCREEN_ROWS);
    } else {
      static SNAPSHOT_TEXT text;
      screen_snapshot(console.screen, text, sizeof text);
      int error = print_to_output(text);
      (void)error;
    }
  }
  write_held_error_lines_now();
  die_of_signal(signal_number);
}

// Rows a scroll is about to take off the top are final: out with them first.
void lines_before_scroll(const SCREEN& screen) {
  if (&screen != &console.screen) return;
  line_mode_settle(console.lines, screen, SCREEN_ROWS);
}

CONSOLE_FACTS facts_of_output() {
  CONSOLE_FACTS facts;
  facts.terminal = stream_is_terminal(1);
  if (!facts.terminal) return facts;
  facts.no_color = env_text("NO_COLOR");
  facts.term = env_text("TERM");
  // A console that draws the sequences itself needs no terminal database;
  // TERM=dumb still asks for lines there.
  const bool dumb = facts.term != nullptr && std::strcmp(facts.term, "dumb") == 0;
  if (!dumb && stream_draws_ansi(1)) {
    facts.term = "console";
    facts.terminfo = TERMINFO{true, true, 16};
  } else {
    facts.terminfo = terminfo_lookup(facts.term);
  }
  stream_window(1, facts.columns, facts.rows);  // 0 x 0 when it does not say
  return facts;
}

}  // namespace

void console_start() {
  if (console.started) return;
  console.started = true;
  // Once: a window resized during the run keeps the way it was shown.
  console.mode = choose_console_mode(facts_of_output());
  const bool utf8 = console.mode != CONSOLE_MODE::snapshot && locale_is_utf8();
  console.term.fd = 1;
  console.term.utf8 = utf8;
  console.term.colour = console.mode == CONSOLE_MODE::colour;
  console.lines.fd = 1;
  console.lines.utf8 = utf8;
  if (console.mode == CONSOLE_MODE::lines) console.screen.before_scroll = lines_before_scroll;
  // A log gets the screen first, then why; a terminal keeps standard error
  // off the screen being drawn.
  if (console.mode == CONSOLE_MODE::snapshot || streams_same_file(1, 2)) hold_error_lines();
  leave_on_ending_signals(leave_and_die);
  pause_scale();  // a bad setting is reported now, not in the middle of a screen
  atexit(console_at_exit);
}

bool console_finish() {
  if (!console.started || console.finished) return true;
  console.finished = true;
  bool shown = true;
  switch (console.mode) {
    case CONSOLE_MODE::colour:
    case CONSOLE_MODE::plain:
      terminal_finish(console.term, console.screen);
      shown = !console.term.broken;
      break;
    case CONSOLE_MODE::lines:
      line_mode_settle(console.lines, console.screen, SCREEN_ROWS);
      shown = !console.lines.broken;
      break;
    case CONSOLE_MODE::snapshot: {
      static SNAPSHOT_TEXT text;
      screen_snapshot(console.screen, text, sizeof(text));
      const int error = print_to_output(text);
      shown = error == 0 || error == EPIPE;
      // The exit code alone would leave a cron mail or a log with no reason.
      if (!shown)
        error_line("cannot write the last screen to standard output: %s", std::strerror(error));
      break;
    }
  }
  release_error_lines();
  return shown;
}

void console_reset() {
  console.screen = SCREEN{};
}

const SCREEN& console_screen() { return console.screen; }

void con_clear() {
  // A new screen: what the old one still held is final.
  if (console.mode == CONSOLE_MODE::lines) {
    line_mode_settle(console.lines, console.screen, SCREEN_ROWS);
    console.lines.written = 0;
    memset(console.lines.shown, ' ', sizeof console.lines.shown);
  }
  screen_clear(console.screen);
  if (drawn()) terminal_clear(console.term, console.screen.attr);
}

void con_goto(int column, int row) { screen_goto(console.screen, column, row); }

void con_foreground(int colour) { screen_foreground(console.screen, colour); }

void con_background(int colour) { screen_background(console.screen, colour); }

void con_write(const char* text) {
  if (text == nullptr) return;
  screen_write(console.screen, text, strlen(text));
}

void con_printf(const char* format, ...) {
  // More than a whole screen; a longer text is cut here.
  char text[2048];
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  if (length < 0) return;
  con_write(text);
}

void con_flush() {
  if (!drawn()) return;
  terminal_render(console.term, console.screen);
  terminal_flush(console.term);
}

namespace {

// A screen is written downwards and each of its screens stays up for a
// pause: at a pause, the rows above the cursor are done. (A flush between
// pauses, for a notice on row 24, says nothing of the rows.)
void lines_at_pause() {
  if (console.mode == CONSOLE_MODE::lines && console.started)
    line_mode_settle(console.lines, console.screen, console.screen.row - 1);
}

}  // namespace

void con_tone(int hertz, int milliseconds) {
  (void)hertz;  // a terminal has one bell; its pitch is not ours to set
  if (drawn()) {
    terminal_render(console.term, console.screen);
    terminal_bell(console.term);
    terminal_flush(console.term);
  }
  lines_at_pause();  // no bell there, as a log gets none
  scaled_pause(milliseconds);
}

void con_pause(int milliseconds) {
  con_flush();
  lines_at_pause();
  scaled_pause(milliseconds);
}
