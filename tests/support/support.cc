/*
 * Gives tests scratch directories, whole-file access and child processes whose output is captured.
 * A run goes from run_program to run_once, which forks, wires the child through child_stdio and
 * gathers both pipes with drain until they close or time runs out. Only a program named faketime
 * takes the longer path, where leftovers in /dev/shm are cleared before each start and the error
 * text decides whether to start again.
 */
#include "support/support.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

TEMP_DIR::TEMP_DIR() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/glimra-test-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer, and the
  // real name is read back from it.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) std::abort();
  path = buffer.data();
}

TEMP_DIR::~TEMP_DIR() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string read_file(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool file_present(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0;
}

void write_file(const std::string& host_path, const std::string& bytes) {
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void make_dirs(const std::string& host_path) {
  std::error_code ignored;
  std::filesystem::create_directories(host_path, ignored);
}

std::string real_host_path(const std::string& host_path) {
  char buffer[PATH_MAX];
  return realpath(host_path.c_str(), buffer) ? std::string(buffer) : host_path;
}

static void drain(int fd, std::string& into) {
  char chunk[8192];
  // One read per call. At end of input nothing is appended, and run_once takes the unchanged
  // length as the sign that the stream is closed.
  ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n > 0) into.append(chunk, static_cast<size_t>(n));
}

EXEC_VECTORS exec_vectors(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env) {
  EXEC_VECTORS v;
  bool has_path = false;
  for (const auto& [key, value] : env) {
    v.env_strings.push_back(key + "=" + value);
    if (key == "PATH") has_path = true;
  }
  if (!has_path) v.env_strings.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
  // Pointers are taken only once the last string is in: a later push_back could move the strings
  // and leave these dangling.
  for (auto& s : v.env_strings) v.envp.push_back(s.data());
  v.envp.push_back(nullptr);
  v.arg_strings = argv;
  for (auto& s : v.arg_strings) v.args.push_back(s.data());
  v.args.push_back(nullptr);
  return v;
}

void child_stdio(int out_fd, int err_fd) {
  int devnull = ::open("/dev/null", O_RDONLY);
  dup2(devnull, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
}

void clear_stale_faketime_files() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 is a prefix test. The pid is what follows the last underscore:
    // "sem.faketime_sem_4242" gives "4242".
    if (name.rfind("sem.faketime_sem_", 0) != 0 && name.rfind("faketime_shm_", 0) != 0) continue;
    const std::string pid = name.substr(name.rfind('_') + 1);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (file_present("/proc/" + pid)) continue;
    std::error_code ignored;  // another user's stays: see run_program
    std::filesystem::remove(entry.path(), ignored);
  }
}

namespace {

RUN_RESULT run_once(const std::vector<std::string>& argv, const std::string& cwd,
                    const std::map<std::string, std::string>& env, int timeout_seconds,
                    int stdout_fd) {
  RUN_RESULT result;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  // Built before the fork, so the child allocates nothing before execve.
  EXEC_VECTORS exec = exec_vectors(argv, env);

  pid_t pid = fork();
  if (pid == 0) {
    child_stdio(stdout_fd >= 0 ? stdout_fd : out_pipe[1], err_pipe[1]);
    // The child drops its pipe ends even when stdout_fd is used; out_pipe then reaches its end at
    // once and result.out stays empty.
    close(out_pipe[0]);
    close(err_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // _exit skips the exit handlers and buffered output inherited from the test program. 126 means
    // the directory failed, 127 that execve did.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(exec.args[0], exec.args.data(), exec.envp.data());
    _exit(127);
  }
  // While the parent held a write end, the pipes would never report their end.
  close(out_pipe[1]);
  close(err_pipe[1]);

  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    // Waking every 200 ms lets the deadline be checked even when the child is silent.
    int ready = poll(fds, 2, 200);
    if (ready > 0) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
          std::string& into = i == 0 ? result.out : result.err;
          size_t before = into.size();
          drain(fds[i].fd, into);
          if (into.size() == before) (i == 0 ? out_open : err_open) = false;
        }
      }
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds are compared, so a limit of 120 fires once the difference is 121.
    if (now.tv_sec - start.tv_sec > timeout_seconds) {
      kill(pid, SIGKILL);
      break;
    }
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace

RUN_RESULT run_program(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::map<std::string, std::string>& env, int timeout_seconds,
                       int stdout_fd) {
  const bool faked = !argv.empty() && std::filesystem::path(argv[0]).filename() == "faketime";
  if (!faked) return run_once(argv, cwd, env, timeout_seconds, stdout_fd);
  // A stale file that could not be removed (another user's) stops only the
  // wrapper that drew its pid: the next one draws another.
  RUN_RESULT result;
  // Each attempt gets the full timeout and replaces the previous result; after five, the last
  // refusal is returned.
  for (int attempt = 0; attempt < 5; ++attempt) {
    clear_stale_faketime_files();
    result = run_once(argv, cwd, env, timeout_seconds, stdout_fd);
    if (result.err.find("sem_open: File exists") == std::string::npos) break;
  }
  return result;
}

bool has_sgr(const std::string& out) {
  // "\x1b[1;31m" stops at 'm' and counts, as does a bare "\x1b[m"; "\x1b[2J" stops at 'J' and the
  // search moves on.
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    size_t end = at + 2;
    while (end < out.size() && (isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';'))
      ++end;
    if (end < out.size() && out[end] == 'm') return true;
  }
  return false;
}
