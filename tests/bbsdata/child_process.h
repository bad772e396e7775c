// Test helpers for the shared file layer: DOS paths for host files, a child
// process that runs code to its end (fatal or not), and (from posix_locks.h)
// a child that holds a POSIX record lock as a node of the BBS would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/dos_paths.h"
#include "support/posix_locks.h"

// With no GLIMRA_DRIVE_* set, C: is the host's "/".
inline void dos_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  for (char d = 'A'; d <= 'Z'; ++d) {
    std::string name = std::string("GLIMRA_DRIVE_") + d;
    unsetenv(name.c_str());
  }
  std::string message;
  if (!dos_init(message)) abort();
}

inline std::string dos_of(const std::string& host) {
  std::string dos = "C:";
  for (char c : host) dos += c == '/' ? '\\' : c;
  return dos;
}

struct CHILD_RESULT {
  int exit_code = -1;
  std::string out;  // the console snapshot the child leaves on standard output
};

// Runs body() in a child whose standard output is a pipe; the child ends
// with exit code 0 when body() returns.
template <typename BODY>
CHILD_RESULT run_in_child(BODY body) {
  int fds[2];
  if (pipe(fds) != 0) abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    close(fds[1]);
    console_start();
    body();
    exit(0);
  }
  close(fds[1]);
  CHILD_RESULT result;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    result.out.append(buffer, size_t(got));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

// The text a child wrote from the top-left corner of its screen: rows of the
// snapshot joined as the screen broke them, so a message over several rows
// reads as one line: after a word cut at the edge or a path broken after a
// separator directly, else with one blank.
inline std::string screen_text(const std::string& snapshot) {
  std::string text, row;
  std::string rows[SCREEN_ROWS];
  int count = 0;
  for (char c : snapshot) {
    if (c == '\n') {
      if (count < SCREEN_ROWS) rows[count++] = row;
      row.clear();
    } else {
      row += c;
    }
  }
  if (!row.empty() && count < SCREEN_ROWS) rows[count++] = row;
  for (int i = 0; i < count; ++i) {
    std::string part = rows[i];
    if (i > 0) {
      const std::string& before = rows[i - 1];
      // A word is cut only when no row holds it: the row is that word alone.
      const bool cut = before.size() == size_t(SCREEN_COLUMNS) &&
                       before.find(' ') == std::string::npos;
      const bool joined =
          cut || (!before.empty() && (before.back() == '\\' || before.back() == '/'));
      part.erase(0, part.find_first_not_of(' ') == std::string::npos ? part.size()
                                                                      : part.find_first_not_of(' '));
      if (!joined) text += ' ';
    }
    text += part;
  }
  return text;
}
