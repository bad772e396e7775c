// Child processes of a stress test (nodes, glimra, glimra under a file size
// limit or as another user), their output read as it comes.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "support/support.h"

namespace stress {

struct SPAWN_OPTIONS {
  std::string cwd;
  std::map<std::string, std::string> env;
  long long file_size_limit = -1;  // RLIMIT_FSIZE, SIGXFSZ ignored
  int uid = -1;                     // run as this user (and its group)
  bool traced = false;              // stopped for ptrace at its exec
};

struct CHILD {
  pid_t pid = -1;
  int out_fd = -1, err_fd = -1;
  std::string out, err;
  int exit_code = -1;  // -1 when killed
  int signal = 0;
  bool done = false;

  // How it ended, for a failure's message.
  std::string end_words() const {
    if (!done) return "still running";
    if (signal != 0) return "killed by signal " + std::to_string(signal);
    return "exit " + std::to_string(exit_code);
  }
};

inline double now_seconds() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline CHILD spawn(const std::vector<std::string>& argv, const SPAWN_OPTIONS& options) {
  CHILD child;
  clear_stale_faketime_files();  // a faketime wrapper would meet them
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return child;
  EXEC_VECTORS exec = exec_vectors(argv, options.env);

  pid_t pid = fork();
  if (pid == 0) {
    child_stdio(out_pipe[1], err_pipe[1]);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {rlim_t(options.file_size_limit), rlim_t(options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (options.uid >= 0) {
      if (setgroups(0, nullptr) != 0 || setgid(gid_t(options.uid)) != 0 ||
          setuid(uid_t(options.uid)) != 0)
        _exit(125);
    }
    if (options.traced) {
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(124);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execve(exec.args[0], exec.args.data(), exec.envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  child.pid = pid;
  child.out_fd = out_pipe[0];
  child.err_fd = err_pipe[0];
  return child;
}

// Reads what is there (waiting at most timeout_ms); false when both pipes are shut.
inline bool pump(CHILD& child, int timeout_ms) {
  struct pollfd fds[2] = {{child.out_fd, POLLIN, 0}, {child.err_fd, POLLIN, 0}};
  int open_count = (child.out_fd >= 0) + (child.err_fd >= 0);
  if (open_count == 0) return false;
  if (poll(fds, 2, timeout_ms) <= 0) return true;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char chunk[8192];
    ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
    if (n > 0) {
      (i == 0 ? child.out : child.err).append(chunk, size_t(n));
    } else {
      close(fds[i].fd);
      (i == 0 ? child.out_fd : child.err_fd) = -1;
    }
  }
  return true;
}

// Waits until standard output holds `line` as a whole line; false on timeout or end.
inline bool wait_for_line(CHILD& child, const std::string& line, double timeout_seconds) {
  const double end = now_seconds() + timeout_seconds;
  while (now_seconds() < end) {
    if (("\n" + child.out).find("\n" + line + "\n") != std::string::npos) return true;
    if (!pump(child, 50)) return false;
  }
  return false;
}

inline void reap(CHILD& child, int status) {
  child.done = true;
  if (WIFEXITED(status)) child.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) child.signal = WTERMSIG(status);
}

// Reads the child's output to its end and waits for it; kills it after the timeout.
inline void finish(CHILD& child, double timeout_seconds) {
  const double end = now_seconds() + timeout_seconds;
  while (pump(child, 100)) {
    if (now_seconds() > end) {
      if (!child.done) kill(child.pid, SIGKILL);
      break;
    }
  }
  if (child.out_fd >= 0) close(child.out_fd);
  if (child.err_fd >= 0) close(child.err_fd);
  child.out_fd = child.err_fd = -1;
  if (child.done) return;
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  reap(child, status);
}

}  // namespace stress
