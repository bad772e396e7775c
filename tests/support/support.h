// Helpers shared by the tests: temporary directories, whole files, and
// running a program of the build as a child process.
#pragma once

#include <map>
#include <string>
#include <vector>

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes away.
struct TEMP_DIR {
  TEMP_DIR();
  ~TEMP_DIR();
  TEMP_DIR(const TEMP_DIR&) = delete;
  TEMP_DIR& operator=(const TEMP_DIR&) = delete;
  std::string path;  // host path, no trailing slash
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

std::string read_file(const std::string& host_path);  // empty when missing
bool file_present(const std::string& host_path);
void write_file(const std::string& host_path, const std::string& bytes);
void make_dirs(const std::string& host_path);  // as mkdir -p
// With symbolic links resolved; as given when it does not resolve.
std::string real_host_path(const std::string& host_path);

// Whether terminal output holds an SGR sequence (a colour or an attribute).
bool has_sgr(const std::string& out);

struct RUN_RESULT {
  int exit_code = -1;   // -1 when killed by a signal
  int signal = 0;
  std::string out;      // standard output
  std::string err;      // standard error
};

// execve's vectors for `argv` and exactly `env` (plus PATH when it has none).
// The pointers point into the strings kept here, so it is moved, not copied.
struct EXEC_VECTORS {
  EXEC_VECTORS() = default;
  EXEC_VECTORS(EXEC_VECTORS&&) = default;
  EXEC_VECTORS(const EXEC_VECTORS&) = delete;
  std::vector<std::string> env_strings, arg_strings;
  std::vector<char*> envp, args;
};
EXEC_VECTORS exec_vectors(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env);

// In a forked child: standard input from /dev/null, output and errors to
// these descriptors.
void child_stdio(int out_fd, int err_fd);

// libfaketime's wrapper names its semaphore and shared memory in /dev/shm by
// its pid and removes them as it ends; one that was killed leaves them, and a
// later wrapper that draws the same pid refuses to start ("sem_open: File
// exists"). Removes those whose process is gone (another user's stay).
void clear_stale_faketime_files();

// Runs `argv[0]` in `cwd` with exactly `env` (plus PATH) as its environment,
// standard input from /dev/null. `timeout_seconds` kills a hung child. With
// `stdout_fd` >= 0 the child's standard output is that descriptor (a full
// device, a pipe nobody reads) and `out` stays empty. A faketime wrapper is
// started only after clear_stale_faketime_files, and again (a few times) when
// it still meets a stale file.
RUN_RESULT run_program(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::map<std::string, std::string>& env,
                       int timeout_seconds = 120, int stdout_fd = -1);
