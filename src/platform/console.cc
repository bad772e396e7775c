// The program's one console: the screen model, and on a terminal its
// renderer. Nothing is drawn between pauses; what the model holds at a pause
// (or at exit) is what the terminal shows.
#include "platform/console.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/error_line.h"
#include "platform/host.h"
#include "platform/locale_utf8.h"
#include "platform/pause.h"
#include "platform/terminal.h"

namespace {

struct CONSOLE {
  bool started = false;
  bool finished = false;
  bool terminal = false;
  SCREEN screen;
  TERMINAL term;
};

constinit CONSOLE console;

// An exit that did not come through program_exit (a plain exit()) still
// leaves its screen.
void console_at_exit() {
  bool shown = console_finish();
  (void)shown;
}

bool same_file(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Ctrl-C, a hang-up or a kill of the run on a terminal: give the terminal
// back its plain colours on a line of its own, then end as the signal would
// have. Only write() here: the handler may interrupt anything.
void restore_terminal_and_die(int signal_number) {
  static const char reset[] = "\x1b[0m\r\n";
  ssize_t written = write(1, reset, sizeof reset - 1);
  (void)written;
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void restore_terminal_on_signals() {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction action = {};
    action.sa_handler = restore_terminal_and_die;
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
      continue;
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

void console_start() {
  if (console.started) return;
  console.started = true;
  console.terminal = isatty(1) == 1;
  if (console.terminal) {
    console.term.fd = 1;
    console.term.utf8 = locale_is_utf8();
    restore_terminal_on_signals();
    if (same_file(1, 2)) hold_error_lines();
  }
  pause_scale();  // a bad setting is reported now, not in the middle of a screen
  atexit(console_at_exit);
}

bool console_finish() {
  if (!console.started || console.finished) return true;
  console.finished = true;
  if (console.terminal) {
    terminal_finish(console.term, console.screen);
    release_error_lines();
    return !console.term.broken;
  }
  // 25 rows of 80 glyphs of up to 3 bytes, and their line ends.
  char text[SCREEN_ROWS * (SCREEN_COLUMNS * 3 + 1) + 1];
  screen_snapshot(console.screen, text, sizeof(text));
  const int error = print_to_output(text);
  if (error == 0 || error == EPIPE) return true;
  // The exit code alone would leave a cron mail or a log with no reason.
  error_line("cannot write the last screen to standard output: %s", std::strerror(error));
  return false;
}

void console_reset() {
  console.screen = SCREEN{};
}

const SCREEN& console_screen() { return console.screen; }

bool console_is_terminal() { return console.terminal; }

void con_clear() {
  screen_clear(console.screen);
  if (console.terminal) terminal_clear(console.term, console.screen.attr);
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
  if (!console.terminal) return;
  terminal_render(console.term, console.screen);
  terminal_flush(console.term);
}

void con_tone(int hertz, int milliseconds) {
  (void)hertz;  // a terminal has one bell; its pitch is not ours to set
  if (console.terminal) {
    terminal_render(console.term, console.screen);
    terminal_bell(console.term);
    terminal_flush(console.term);
  }
  scaled_pause(milliseconds);
}

void con_pause(int milliseconds) {
  con_flush();
  scaled_pause(milliseconds);
}
