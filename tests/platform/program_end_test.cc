// The program's end: its steps come before the final screen, a code of
// "done" does not survive output that was lost, and the stop signals end it
// where the program lets them.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/error_line.h"
#include "platform/host.h"
#include "platform/pause.h"
#include "platform/program_end.h"
#include "platform/stop_signals.h"
#include "support/support.h"

namespace {

// After a normal exit only exit_code is set, and after death by a signal only signal is set. An
// exit_code still at -1 therefore means the child never exited by itself, or that the pipes could
// not be made.
struct ENDED {
  int exit_code = -1;
  int signal = 0;
  std::string out;
};

// How the child's writes to standard error fare: with pipe_read the read end stays open until
// standard output has ended, though its text is not looked at; with full_device a write fails for
// want of space; with closed_pipe the parent gives up the read end.
enum class STDERR { pipe_read, full_device, closed_pipe };

// body runs in a child with standard output a pipe read here and standard
// error as chosen; it must end the program itself.
ENDED end_in_child(STDERR err, void (*body)()) {
  ENDED ended;
  int out[2], err_pipe[2];
  if (pipe(out) != 0 || pipe(err_pipe) != 0) return ended;
  pid_t pid = fork();
  if (pid == 0) {
    // A body that hangs gets SIGALRM after 30 seconds instead of stalling the whole test run.
    // SIGALRM is itself one of the stop signals, so a wait ended this way gives 128 + SIGALRM and
    // not the code its row expects.
    alarm(30);
    // With SIGPIPE ignored, a write to the closed pipe returns an error and the body goes on to
    // choose its own exit code; the default action would kill the child first.
    signal(SIGPIPE, SIG_IGN);
    dup2(out[1], 1);
    if (err == STDERR::full_device) {
      int fd = open("/dev/full", O_WRONLY);
      if (fd < 0) _exit(3);
      dup2(fd, 2);
    } else {
      dup2(err_pipe[1], 2);
    }
    // Descriptors 1 and 2 now hold the pipes, so the originals go. The child must not keep
    // err_pipe[0] in particular: as long as any process has the read end open, the pipe still has
    // a reader and closed_pipe would not be closed.
    close(out[0]);
    close(out[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    setenv("GLIMRA_PAUSE_SCALE", "0", 1);
    body();
    // Reached only when a body returns instead of ending the program; no case expects 99.
    _exit(99);
  }
  // The read loop below ends only when no write end is left open, and the parent's own copy would
  // keep it waiting for good.
  close(out[1]);
  close(err_pipe[1]);
  if (err == STDERR::closed_pipe) close(err_pipe[0]);
  char buffer[4096];
  // Output is drained before waitpid: a child blocked on a full pipe would never exit while the
  // parent waited for it.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) ended.out.append(buffer, size_t(n));
  close(out[0]);
  if (err != STDERR::closed_pipe) close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  return ended;
}

void first_step() { con_write(" first"); }
void second_step() { con_write(" second"); }

// The steps are registered as first, second, first. The repeat neither adds a run nor moves the
// step to the end, so the reverse order gives " second first"; had it moved, the output would be "
// first second". The line feed comes after both steps, from the program's end itself.
TEST(ProgramEnd, StepsRunLastRegisteredFirstAndOnceBeforeTheScreen) {
  ENDED ended = end_in_child(STDERR::pipe_read, [] {
    console_start();
    con_write("end:");
    at_program_end(first_step);
    at_program_end(second_step);
    at_program_end(first_step);  // already there: not run twice
    program_exit(EXIT_DONE);
  });
  EXPECT_EQ(ended.exit_code, EXIT_DONE);
  EXPECT_EQ(ended.out, "end: second first\n");
}

// Only one combination changes the code: EXIT_DONE with a line that the full device refused
// becomes EXIT_NOT_DONE. A reader that has gone away does not count as a loss, a code that already
// tells of an error is kept, and a full device does no harm when nothing was written to it.
TEST(ProgramEnd, ALostLineOnStandardErrorUndoesDone) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  struct CASE {
    const char* name;
    STDERR err;
    void (*body)();
    int exit_code;
  } cases[] = {
      {"done, line lost", STDERR::full_device,
       [] {
         error_line("a notice");
         program_exit(EXIT_DONE);
       },
       EXIT_NOT_DONE},
      {"done, the reader of standard error gone", STDERR::closed_pipe,
       [] {
         error_line("a notice");
         program_exit(EXIT_DONE);
       },
       EXIT_DONE},
      {"a usage error keeps its code", STDERR::full_device,
       [] {
         error_line("a notice");
         program_exit(EXIT_USAGE);
       },
       EXIT_USAGE},
      {"done, nothing said", STDERR::full_device, [] { program_exit(EXIT_DONE); }, EXIT_DONE},
  };
  for (const CASE& c : cases) {
    EXPECT_EQ(end_in_child(c.err, c.body).exit_code, c.exit_code) << c.name;
  }
}

// A signal from another process, a moment after the body has begun to wait.
void signal_me_soon(int signal_number) {
  // Taken before the fork, since getpid in the new process would give that process's own number.
  // The delay lets the body get into its wait, so that the signal interrupts a sleep already
  // begun.
  const pid_t me = getpid();
  if (fork() == 0) {
    usleep(100 * 1000);
    kill(me, signal_number);
    _exit(0);
  }
}

// Exit codes tell where a body got to: 10 is a failed check or setup step, 11 means it ran past
// the place that should have ended it or found the wrong state, and 12 is success for a body meant
// to survive its signal. The others end with 128 plus the signal number, as in 128 + 15 = 143 for
// SIGTERM, or with the code their stop action chose.
TEST(StopSignals, AFirstSignalIsActedOnWhereTheProgramLetsIt) {
  struct CASE {
    const char* name;
    void (*body)();
    int exit_code;  // -1: ended by the signal itself
    int signal;
  } cases[] = {
      {"recorded, then a stop point ends with 128 + N",
       [] {
         stop_signals_start();
         // raise returns only after the handler has run, so the signal can be looked for on the
         // next line without waiting.
         raise(SIGTERM);
         if (stop_signal() != SIGTERM) _exit(10);
         stop_point();
         _exit(11);
       },
       128 + SIGTERM, 0},
      {"held: no stop point acts; released: the next one does",
       [] {
         stop_signals_start();
         hold_stops(true);
         raise(SIGHUP);
         stop_point();
         scaled_pause(1);
         plain_sleep(1);
         hold_stops(false);
         stop_point();
         _exit(11);
       },
       128 + SIGHUP, 0},
      {"the stop action says how",
       [] {
         stop_signals_start();
         set_stop_action([](int n) {
           console_start();
           con_write(stop_signal_name(n));
           program_exit(40);
         });
         raise(SIGINT);
         stop_point();
         _exit(11);
       },
       40, 0},
      {"a long pause is cut short",
       [] {
         // Overrides the 0 that end_in_child set, so that the pause is a real one which the signal
         // has to cut short.
         setenv("GLIMRA_PAUSE_SCALE", "1", 1);
         stop_signals_start();
         signal_me_soon(SIGTERM);
         scaled_pause(600 * 1000);  // the child's alarm ends it first otherwise
         _exit(11);
       },
       128 + SIGTERM, 0},
      {"a lock wait is cut short",
       [] {
         stop_signals_start();
         signal_me_soon(SIGINT);
         plain_sleep(600 * 1000);
         _exit(11);
       },
       128 + SIGINT, 0},
      {"further signals, of any stop kind, change nothing but are counted",
       [] {
         stop_signals_start();
         // The hold keeps the program alive through all four signals. The first SIGTERM is the one
         // recorded; the second SIGTERM, SIGQUIT and SIGALRM make the 3 further ones.
         hold_stops(true);
         raise(SIGTERM);
         raise(SIGTERM);
         raise(SIGQUIT);
         raise(SIGALRM);
         _exit(stop_signal() == SIGTERM && further_stop_signals() == 3 ? 12 : 11);
       },
       12, 0},
      {"held, a lock wait is still cut short, and the next does not sleep",
       [] {
         stop_signals_start();
         hold_stops(true);
         signal_me_soon(SIGQUIT);
         plain_sleep(600 * 1000);
         plain_sleep(600 * 1000);
         _exit(stop_cuts_waits() && stop_signal() == SIGQUIT ? 12 : 11);
       },
       12, 0},
      {"held, the holder ends through the stop action",
       [] {
         stop_signals_start();
         hold_stops(true);
         raise(SIGALRM);
         // Returns although a stop is pending, because of the hold; stop_now on the next line ends
         // the program in spite of it.
         stop_point();
         stop_now();
       },
       128 + SIGALRM, 0},
      {"ignored at the start (nohup): stays ignored",
       [] {
         // Must come before stop_signals_start, which leaves a signal alone if it finds it
         // ignored; the raise then records nothing and stop_signal stays 0.
         signal(SIGHUP, SIG_IGN);
         stop_signals_start();
         raise(SIGHUP);
         _exit(stop_signal() == 0 ? 12 : 11);
       },
       12, 0},
      {"SIGPIPE: a write to a closed pipe fails instead",
       [] {
         stop_signals_start();
         int fds[2];
         if (pipe(fds) != 0) _exit(10);
         close(fds[0]);
         const bool failed = write(fds[1], "x", 1) < 0 && errno == EPIPE;
         _exit(failed ? 12 : 11);
       },
       12, 0},
  };
  for (const CASE& c : cases) {
    ENDED ended = end_in_child(STDERR::pipe_read, c.body);
    EXPECT_EQ(ended.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(ended.signal, c.signal) << c.name;
  }
}

}  // namespace
