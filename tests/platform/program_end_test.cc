// The program's end: its steps come before the final screen, and a code of
// "done" does not survive output that was lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/error_line.h"
#include "platform/program_end.h"
#include "support/support.h"

namespace {

struct ENDED {
  int exit_code = -1;
  std::string out;
};

enum class STDERR { pipe_read, full_device, closed_pipe };

// body runs in a child with standard output a pipe read here and standard
// error as chosen; it must end the program itself.
ENDED end_in_child(STDERR err, void (*body)()) {
  ENDED ended;
  int out[2], err_pipe[2];
  if (pipe(out) != 0 || pipe(err_pipe) != 0) return ended;
  pid_t pid = fork();
  if (pid == 0) {
    alarm(30);
    signal(SIGPIPE, SIG_IGN);
    dup2(out[1], 1);
    if (err == STDERR::full_device) {
      int fd = open("/dev/full", O_WRONLY);
      if (fd < 0) _exit(3);
      dup2(fd, 2);
    } else {
      dup2(err_pipe[1], 2);
    }
    close(out[0]);
    close(out[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    setenv("GLIMRA_PAUSE_SCALE", "0", 1);
    body();
    _exit(99);
  }
  close(out[1]);
  close(err_pipe[1]);
  if (err == STDERR::closed_pipe) close(err_pipe[0]);
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) ended.out.append(buffer, size_t(n));
  close(out[0]);
  if (err != STDERR::closed_pipe) close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
  return ended;
}

void first_step() { con_write(" first"); }
void second_step() { con_write(" second"); }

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

}  // namespace
