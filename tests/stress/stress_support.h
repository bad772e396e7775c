// Stress tests of a live BBS: child processes (nodes, glimra, glimra under a
// file size limit, as another user, or stopped after N system calls), and the
// BBS's files read at raw offsets, independently of the program's code.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/pause.h"
#include "support/support.h"

namespace stress {

// ---------------------------------------------------------------- processes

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
};

inline double now_seconds() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline CHILD spawn(const std::vector<std::string>& argv, const SPAWN_OPTIONS& options) {
  CHILD child;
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

// Whether a system call about to run can change a file: writes (not to the
// screen), truncations, renames, removals, opens that create or empty.
inline bool changes_files(const __ptrace_syscall_info& info) {
  const uint64_t nr = info.entry.nr;
  const uint64_t* a = info.entry.args;
  switch (nr) {
    case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_pwritev: case SYS_pwritev2:
      return a[0] > 2;
    case SYS_ftruncate: case SYS_truncate: case SYS_rename: case SYS_renameat:
    case SYS_renameat2: case SYS_unlink: case SYS_unlinkat: case SYS_mkdir: case SYS_mkdirat:
    case SYS_fallocate:
      return true;
    case SYS_open: return (a[1] & (O_CREAT | O_TRUNC)) != 0;
    case SYS_openat: return (a[2] & (O_CREAT | O_TRUNC)) != 0;
    default: return false;
  }
}

inline bool starts_a_process(uint64_t nr) {
  return nr == SYS_execve || nr == SYS_execveat || nr == SYS_fork || nr == SYS_vfork ||
         nr == SYS_clone || nr == SYS_clone3;
}

inline bool is_write(uint64_t nr) {
  return nr == SYS_write || nr == SYS_pwrite64 || nr == SYS_writev || nr == SYS_pwritev ||
         nr == SYS_pwritev2;
}

// A string in the traced process, read through its memory file one page at a
// time, so a name that ends near an unmapped page is still read.
inline std::string tracee_string(pid_t pid, uint64_t address) {
  const std::string mem = "/proc/" + std::to_string(pid) + "/mem";
  int fd = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string s;
  while (s.size() < 4096) {
    char chunk[256];
    const uint64_t to_page_end = 4096 - (address & 4095);
    const size_t want = size_t(std::min<uint64_t>(sizeof chunk, to_page_end));
    const ssize_t n = pread(fd, chunk, want, off_t(address));
    if (n <= 0) break;
    const char* nul = static_cast<const char*>(memchr(chunk, '\0', size_t(n)));
    s.append(chunk, nul ? size_t(nul - chunk) : size_t(n));
    if (nul) break;
    address += uint64_t(n);
  }
  ::close(fd);
  return s;
}

// Bytes of the traced process's memory; false when they cannot be read.
inline bool tracee_bytes(pid_t pid, uint64_t address, void* out, size_t length) {
  const std::string mem = "/proc/" + std::to_string(pid) + "/mem";
  int fd = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read_all = pread(fd, out, length, off_t(address)) == ssize_t(length);
  ::close(fd);
  return read_all;
}

// Whether a call asks for a region lock (not its release).
inline bool takes_lock(pid_t pid, const __ptrace_syscall_info& info) {
  const uint64_t cmd = info.entry.args[1];
  if (info.entry.nr != SYS_fcntl ||
      (cmd != F_SETLK && cmd != F_SETLKW && cmd != F_OFD_SETLK && cmd != F_OFD_SETLKW))
    return false;
  struct flock l = {};
  return tracee_bytes(pid, info.entry.args[2], &l, sizeof l) && l.l_type != F_UNLCK;
}

// The last component of the file a call that can change files works on:
// where its descriptor leads, or the (first) path it names.
inline std::string call_target(pid_t pid, const __ptrace_syscall_info& info) {
  const uint64_t* a = info.entry.args;
  std::string path;
  switch (info.entry.nr) {
    case SYS_open: case SYS_truncate: case SYS_rename: case SYS_unlink: case SYS_mkdir:
      path = tracee_string(pid, a[0]);
      break;
    case SYS_openat: case SYS_renameat: case SYS_renameat2: case SYS_unlinkat: case SYS_mkdirat:
      path = tracee_string(pid, a[1]);
      break;
    default: {
      char link[4096];
      const std::string fd = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(a[0]);
      const ssize_t n = readlink(fd.c_str(), link, sizeof link - 1);
      if (n > 0) path.assign(link, size_t(n));
    }
  }
  return path.substr(path.find_last_of('/') + 1);
}

struct TRACE_LOG {
  std::vector<long> changing;   // numbers (from 0) of the calls that could change a file
  std::vector<std::string> targets;  // for each of them: the file's name (call_target)
  std::vector<bool> writes;          // ... and whether it writes into the file
  std::vector<uint64_t> spawns; // calls that start a process or run a program
  std::string killed;           // the file of the call the kill came before
};

// For a traced run among other processes. The kill comes on the way into the
// `occurrence`-th (from 0) call that writes into `file` (with `write` false:
// that changes it otherwise, e.g. creates it); counted per file, so calls on
// other files whose number varies from run to run, such as a creating open
// another process made unnecessary, do not move it. The pause before every
// call that takes a region lock widens each window in which the program holds
// no lock, so that a change another process makes between a read and a write
// the program did not hold together is lost for sure, not by chance.
struct CHANGE_PLAN {
  std::string file;
  bool write = true;
  long occurrence = -1;  // no kill when negative
  long pause_us = 0;
};

// A traced child (spawned with `traced`): lets it make `calls` system calls,
// then kills it on the way into the next one (calls < 0: to its end); or, with
// `changes` >= 0, kills it on the way into the call after its first `changes`
// calls that could change a file; or as `plan` says. Returns the number of
// calls it made; `log` gets what they were. Output is collected meanwhile.
inline long run_traced(CHILD& child, long calls, TRACE_LOG* log = nullptr, long changes = -1,
                       const CHANGE_PLAN& plan = {}) {
  TRACE_LOG own;
  if (log == nullptr && (changes >= 0 || plan.occurrence >= 0)) log = &own;
  std::map<std::pair<std::string, bool>, long> seen;  // calls per file and kind
  int status = 0;
  if (waitpid(child.pid, &status, 0) < 0 || !WIFSTOPPED(status)) {
    reap(child, status);
    return 0;
  }
  ptrace(PTRACE_SETOPTIONS, child.pid, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  long entered = 0;
  bool inside = false;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child.pid, nullptr, reinterpret_cast<void*>(long(deliver))) != 0)
      break;
    deliver = 0;
    if (waitpid(child.pid, &status, 0) < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      reap(child, status);
      break;
    }
    if (WIFSTOPPED(status) && WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      if (!inside) {
        if (calls >= 0 && entered == calls) {
          kill(child.pid, SIGKILL);
          waitpid(child.pid, &status, 0);
          reap(child, status);
          break;
        }
        if (log != nullptr) {
          __ptrace_syscall_info info = {};
          if (ptrace(PTRACE_GET_SYSCALL_INFO, child.pid, reinterpret_cast<void*>(sizeof info),
                     &info) > 0 &&
              info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            if (changes_files(info)) {
              const std::string target = call_target(child.pid, info);
              const bool write = is_write(info.entry.nr);
              const long nth = seen[{target, write}]++;
              if (long(log->changing.size()) == changes ||
                  (write == plan.write && nth == plan.occurrence &&
                   strcasecmp(target.c_str(), plan.file.c_str()) == 0)) {
                log->killed = target;
                kill(child.pid, SIGKILL);
                waitpid(child.pid, &status, 0);
                reap(child, status);
                break;
              }
              log->changing.push_back(entered);
              log->targets.push_back(target);
              log->writes.push_back(write);
            }
            if (plan.pause_us > 0 && takes_lock(child.pid, info)) {
              struct timespec t = {plan.pause_us / 1000000, plan.pause_us % 1000000 * 1000};
              while (nanosleep(&t, &t) != 0 && errno == EINTR) {
              }
            }
            if (starts_a_process(info.entry.nr)) log->spawns.push_back(info.entry.nr);
          }
        }
        ++entered;
      }
      inside = !inside;
    } else if (WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP) {
      deliver = WSTOPSIG(status);
    }
    if ((entered & 255) == 0) pump(child, 0);
  }
  finish(child, 10);
  return entered;
}

// --------------------------------------------------------------- the files

inline int16_t le16(const std::string& b, size_t at) {
  return int16_t(uint16_t(uint8_t(b.at(at)) | uint8_t(b.at(at + 1)) << 8));
}
inline int32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b.at(at + size_t(i)));
  return int32_t(v);
}
inline std::string text(const std::string& b, size_t at, size_t width) {
  std::string field = b.substr(at, width);
  return field.substr(0, field.find('\0'));
}

// The name hash, written out on its own: case-folded, modulo 65521.
inline int32_t name_hash(const std::string& name) {
  int32_t h = 0;
  for (char c : name) {
    signed char s = static_cast<signed char>(c);
    int folded = s >= 'a' && s <= 'z' ? s - 32 : (s == -1 ? -1 : static_cast<unsigned char>(s));
    h = int32_t((int64_t(h) * 256 + folded) % 65521);
  }
  return h;
}

inline int first_call_month(const std::string& date) { return std::atoi(date.substr(0, 2).c_str()); }

struct USER {
  int number = 0;
  std::string name, first_call, level_date;
  int level = 0;
  uint32_t posted = 0;
};

struct HEADER {
  int record = 0;
  std::string from, to, subject, date_time;
  uint32_t text_offset = 0, text_length = 0;
  int32_t number = 0, from_hash = 0, to_hash = 0;
  uint8_t flags = 0;
};

struct BBS {
  std::string root, tribbs, mwork, glimra;
  explicit BBS(const std::string& root_dir)
      : root(root_dir), tribbs(root_dir + "/TRIBBS"), mwork(root_dir + "/TRIBBS/MWORK"),
        glimra(root_dir + "/GLIMRA") {}
  std::string hdr(int c) const { return mwork + "/" + name_of(c, "HDR"); }
  std::string txt(int c) const { return mwork + "/" + name_of(c, "TXT"); }
  static std::string name_of(int c, const char* ext) {
    char name[32];
    std::snprintf(name, sizeof name, "M%04d.%s", c, ext);
    return name;
  }
};

// Everything a check compares, read at one moment.
struct SNAPSHOT {
  std::string users, spm, sysdat1, mconf;
  std::map<int, std::string> hdr, txt;
  int conferences() const { return int(mconf.size() / 1024); }
  int32_t last_number(int c) const { return le32(mconf, size_t(c - 1) * 1024 + 47); }
  int16_t messages_posted() const { return le16(sysdat1, 1431); }
  int16_t waiting(long record) const { return le16(spm, size_t(record - 1) * 13 + 8); }
  std::vector<USER> user_list() const {
    std::vector<USER> list;
    for (size_t n = 0; (n + 1) * 1024 <= users.size(); ++n) {
      USER u;
      u.number = int(n + 1);
      u.name = text(users, n * 1024, 61);
      u.first_call = text(users, n * 1024 + 364, 9);
      u.level_date = text(users, n * 1024 + 382, 9);
      u.level = le16(users, n * 1024 + 408);
      u.posted = uint32_t(le32(users, n * 1024 + 448));
      list.push_back(u);
    }
    return list;
  }
  std::vector<HEADER> headers(int c) const {
    std::vector<HEADER> list;
    auto found = hdr.find(c);
    if (found == hdr.end()) return list;
    const std::string& b = found->second;
    for (size_t n = 0; (n + 1) * 1024 <= b.size(); ++n) {
      const size_t at = n * 1024;
      HEADER h;
      h.record = int(n + 1);
      h.from = text(b, at, 61);
      h.to = text(b, at + 61, 61);
      h.subject = text(b, at + 122, 142);
      h.date_time = text(b, at + 264, 31);
      h.text_offset = uint32_t(le32(b, at + 295));
      h.text_length = uint32_t(le32(b, at + 299));
      h.number = le32(b, at + 303);
      h.from_hash = le32(b, at + 311);
      h.to_hash = le32(b, at + 315);
      h.flags = uint8_t(b[at + 319]);
      list.push_back(h);
    }
    return list;
  }
};

inline SNAPSHOT snapshot(const BBS& bbs) {
  SNAPSHOT s;
  s.users = read_file(bbs.mwork + "/USERS.DAT");
  s.spm = read_file(bbs.mwork + "/USERS.SPM");
  s.sysdat1 = read_file(bbs.tribbs + "/SYSDAT1.DAT");
  s.mconf = read_file(bbs.mwork + "/MCONF.DAT");
  for (int c = 1; c <= s.conferences(); ++c) {
    if (file_present(bbs.hdr(c))) s.hdr[c] = read_file(bbs.hdr(c));
    if (file_present(bbs.txt(c))) s.txt[c] = read_file(bbs.txt(c));
  }
  return s;
}

// --------------------------------------------------------- the sample BBS

struct SETTINGS {
  int conference = 0, new_level = 0;
  bool private_messages = false;
};

inline SETTINGS read_settings(const BBS& bbs) {
  std::istringstream in(read_file(bbs.glimra + "/GLIMRA.CFG"));
  std::vector<std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) values.push_back(line.substr(start));
  }
  SETTINGS s;
  if (values.size() >= 4) {
    s.private_messages = values[1] == "Y" || values[1] == "y";
    s.conference = std::atoi(values[2].c_str());
    s.new_level = std::atoi(values[3].c_str());
  }
  return s;
}

// The message text as it is stored: each line of GLIMRA.TXT and a CR.
inline std::string stored_body(const BBS& bbs) {
  std::string file = read_file(bbs.glimra + "/GLIMRA.TXT");
  size_t eof = file.find('\x1a');
  if (eof != std::string::npos) file.resize(eof);
  std::string body, line;
  int lines = 0;
  auto add = [&](std::string l) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty()) l = " ";
    body += l + "\r";
    ++lines;
  };
  std::istringstream in(file);
  while (std::getline(in, line) && lines < 200) add(line);
  return body;
}

struct CALENDAR {
  int month = 0;
  std::string next_month_date;  // MM/01/YY
};

inline CALENDAR calendar_now() {
  time_t t = time(nullptr);
  struct tm local;
  localtime_r(&t, &local);
  CALENDAR c;
  c.month = local.tm_mon + 1;
  int next = c.month == 12 ? 1 : c.month + 1;
  int year = (local.tm_year + 1900 + (c.month == 12 ? 1 : 0)) % 100;
  char text[32];
  std::snprintf(text, sizeof text, "%02d/01/%02d", next % 100, year % 100);
  c.next_month_date = text;
  return c;
}

// Runs glimra-bbs init; the reason in words when it failed.
inline std::string make_sample(const std::string& root, int users, int conferences, int seed) {
  RUN_RESULT r = run_program({GLIMRA_BBS_BIN, "init", root, "--users", std::to_string(users),
                              "--conferences", std::to_string(conferences), "--seed",
                              std::to_string(seed)},
                             root, {{"GLIMRA_DRIVE_C", root}});
  if (r.exit_code != 0) return "glimra-bbs init failed (" + std::to_string(r.exit_code) + "): " + r.err;
  return "";
}

inline void copy_tree(const std::string& from, const std::string& to) {
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
}

// Gives the tree under root to `uid` (and the group of that number) with a
// copy of `binary` in it, since the build may lie in a directory that user
// cannot enter; returns the copy's path.
inline std::string hand_tree_to(const std::string& root, const char* binary, int uid) {
  const std::string program = root + "/" + std::filesystem::path(binary).filename().string();
  std::filesystem::copy_file(binary, program);
  chmod(program.c_str(), 0755);
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (lchown(e.path().c_str(), uid_t(uid), gid_t(uid)) != 0) return "";
  if (lchown(root.c_str(), uid_t(uid), gid_t(uid)) != 0) return "";
  return program;
}

inline std::map<std::string, std::string> glimra_env(const BBS& bbs,
                                                     const char* pause_scale = "0") {
  return {{"GLIMRA_DRIVE_C", bbs.root}, {"GLIMRA_PAUSE_SCALE", pause_scale}};
}

// glimra started in the BBS's own directory, its pauses scaled as given.
inline CHILD start_glimra(const BBS& bbs, const char* pause_scale) {
  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  options.env = glimra_env(bbs, pause_scale);
  return spawn({GLIMRA_BIN}, options);
}

// For a run under ptrace or strace: a sanitizer build's leak check cannot
// work there (it traces the process itself, from a thread of its own).
inline std::map<std::string, std::string> traced_env(const BBS& bbs) {
  auto env = glimra_env(bbs);
  env["ASAN_OPTIONS"] = "detect_leaks=0";
  return env;
}

// glimra in the BBS's own directory, stopped for tracing at its exec.
inline SPAWN_OPTIONS traced_in(const BBS& bbs) {
  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  options.env = traced_env(bbs);
  options.traced = true;
  return options;
}

// ------------------------------------------------------------ expectations

// What every process added, summed.
struct INCREMENTS {
  std::map<int, long> posts;     // conference -> messages
  std::map<int, long> posted;    // user -> messages_posted
  std::map<int, long> level;     // user -> level
  std::map<long, long> waiting;  // USERS.SPM record -> messages_waiting
  long sysdat1 = 0;
  long holds = 0, ops = 0;
  // Adds a node's report; false when a line is not understood.
  bool add_report(const std::string& report) {
    std::istringstream in(report);
    std::string word;
    while (in >> word) {
      long a = 0, b = 0;
      if (word == "ready") continue;
      if (word == "sysdat1" && in >> a) sysdat1 += a;
      else if (word == "holds" && in >> a) holds += a;
      else if (word == "ops" && in >> a) ops += a;
      else if (word == "posts" && in >> a >> b) posts[int(a)] += b;
      else if (word == "posted" && in >> a >> b) posted[int(a)] += b;
      else if (word == "level" && in >> a >> b) level[int(a)] += b;
      else if (word == "waiting" && in >> a >> b) waiting[a] += b;
      else return false;
    }
    return true;
  }
};

// Collects failures in words, and keeps the first ones for the message.
struct FAULTS {
  std::vector<std::string> list;
  long count = 0;
  void add(const std::string& what) {
    if (++count <= 30) list.push_back(what);
  }
  bool empty() const { return count == 0; }
  std::string str() const {
    std::string s = std::to_string(count) + " fault(s):\n";
    for (const auto& f : list) s += "  " + f + "\n";
    return s;
  }
};

inline std::string str(long v) { return std::to_string(v); }

// Every header file is whole records, numbers are unique and rising in
// header order, every text lies inside its file, ends with its NUL and holds
// none before it, and no two texts overlap. With `no_gaps`, the texts fill
// the file exactly (nothing appended without a header).
inline void check_message_files(const SNAPSHOT& s, FAULTS& f, bool no_gaps) {
  for (int c = 1; c <= s.conferences(); ++c) {
    auto h = s.hdr.find(c);
    if (h != s.hdr.end() && h->second.size() % 1024 != 0)
      f.add("conference " + str(c) + ": header file of " + str(long(h->second.size())) +
            " bytes is not whole records");
    std::vector<HEADER> headers = s.headers(c);
    const std::string empty;
    auto t = s.txt.find(c);
    const std::string& txt = t == s.txt.end() ? empty : t->second;
    for (size_t i = 1; i < headers.size(); ++i)
      if (headers[i].number <= headers[i - 1].number)
        f.add("conference " + str(c) + ": record " + str(headers[i].record) + " (\"" +
              headers[i].subject + "\") has number " + str(headers[i].number) + " after " +
              str(headers[i - 1].number) + " (\"" + headers[i - 1].subject + "\")");
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const HEADER& x : headers) {
      const uint64_t end = uint64_t(x.text_offset) + x.text_length;
      if (x.text_length == 0 || end > txt.size()) {
        f.add("conference " + str(c) + " record " + str(x.record) + ": text " +
              str(x.text_offset) + "+" + str(x.text_length) + " outside the text file of " +
              str(long(txt.size())));
        continue;
      }
      if (txt[end - 1] != '\0')
        f.add("conference " + str(c) + " record " + str(x.record) + ": text not ended by NUL");
      else if (txt.find('\0', x.text_offset) != end - 1)
        f.add("conference " + str(c) + " record " + str(x.record) + ": NUL inside the text");
      spans.push_back({x.text_offset, end});
    }
    std::sort(spans.begin(), spans.end());
    uint64_t covered = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
      if (i > 0 && spans[i].first < spans[i - 1].second)
        f.add("conference " + str(c) + ": texts at " + str(long(spans[i - 1].first)) + " and " +
              str(long(spans[i].first)) + " overlap");
      covered += spans[i].second - spans[i].first;
    }
    if (no_gaps && covered != txt.size())
      f.add("conference " + str(c) + ": headers cover " + str(long(covered)) + " of the " +
            str(long(txt.size())) + " text bytes");
  }
}

// Sizes of the record files stay whole records, and those nothing appends
// to keep their size.
inline void check_record_files(const SNAPSHOT& before, const SNAPSHOT& after, FAULTS& f) {
  struct { const char* name; const std::string *a, *b; size_t size; } files[] = {
      {"USERS.DAT", &before.users, &after.users, 1024},
      {"USERS.SPM", &before.spm, &after.spm, 13},
      {"SYSDAT1.DAT", &before.sysdat1, &after.sysdat1, 4096},
      {"MCONF.DAT", &before.mconf, &after.mconf, 1024},
  };
  for (const auto& file : files) {
    if (file.b->size() != file.a->size())
      f.add(std::string(file.name) + " changed size from " + str(long(file.a->size())) + " to " +
            str(long(file.b->size())));
    if (file.b->size() % file.size != 0)
      f.add(std::string(file.name) + " is not whole records");
  }
}

// Bytes of a user record that a run or a node may change: level_date,
// level, messages_posted.
inline bool user_byte_may_change(size_t at) {
  return (at >= 382 && at < 391) || (at >= 408 && at < 410) || (at >= 448 && at < 452);
}

// What a run is checked against: the BBS before it, its settings and month.
struct RUN_FACTS {
  SNAPSHOT before;
  SETTINGS settings;
  CALENDAR calendar;
  std::string sysop = "Joe Sysop";
  std::string subject = "Happy Anniversary From:---> Unnamed BBS";
  std::string body;                  // the stored text, without its NUL
  std::vector<USER> users;           // as before the run
  std::set<int> anniversary;         // user numbers
  int sysop_number = 0;
  int conference_count = 0;

  explicit RUN_FACTS(const BBS& bbs)
      : before(snapshot(bbs)), settings(read_settings(bbs)), calendar(calendar_now()),
        body(stored_body(bbs)) {
    users = before.user_list();
    conference_count = before.conferences();
    for (const USER& u : users) {
      if (u.level < settings.new_level && first_call_month(u.first_call) == calendar.month)
        anniversary.insert(u.number);
      if (sysop_number == 0 && strcasecmp(u.name.c_str(), sysop.c_str()) == 0)
        sysop_number = u.number;
    }
  }
  long spm_record(int user, int conference) const {
    return long(user - 1) * conference_count + conference;
  }
  bool is_glimra(const HEADER& h) const { return h.subject == subject; }
};

// The anniversary users listed in the plain report (MONTH.YY) of the last run.
inline std::set<int> listed_users(const RUN_FACTS& facts, const BBS& bbs) {
  std::set<int> listed;
  for (const auto& entry : std::filesystem::directory_iterator(bbs.glimra)) {
    const std::string name = entry.path().filename().string();
    const size_t dot = name.find('.');
    if (dot == std::string::npos || name.size() != dot + 3 || !isdigit(name[dot + 1])) continue;
    std::istringstream lines(read_file(entry.path().string()));
    std::string line;
    while (std::getline(lines, line))
      for (int u : facts.anniversary) {
        const std::string& user = facts.users[size_t(u - 1)].name;
        if (line.rfind(user + " ", 0) == 0 &&
            line.find(" " + str(u) + " ") != std::string::npos)
          listed.insert(u);
      }
  }
  return listed;
}

// The headers glimra posted, by recipient.
inline std::map<std::string, int> glimra_messages(const RUN_FACTS& facts, const SNAPSHOT& after) {
  std::map<std::string, int> to;
  for (const HEADER& h : after.headers(facts.settings.conference))
    if (facts.is_glimra(h)) ++to[h.to];
  return to;
}

// A header and its text as glimra writes them, or as a node did.
inline void check_header(const RUN_FACTS& facts, const SNAPSHOT& after, int c, const HEADER& h,
                         FAULTS& f) {
  const std::string where = "conference " + str(c) + " record " + str(h.record) + ": ";
  auto t = after.txt.find(c);
  if (t == after.txt.end() || uint64_t(h.text_offset) + h.text_length > t->second.size()) return;
  const std::string stored = t->second.substr(h.text_offset, h.text_length);
  if (h.from_hash != name_hash(h.from) || h.to_hash != name_hash(h.to))
    f.add(where + "name hashes do not match the names");
  if (facts.is_glimra(h)) {
    if (h.from != facts.sysop) f.add(where + "glimra's message is from \"" + h.from + "\"");
    if (stored != facts.body + std::string(1, '\0'))
      f.add(where + "glimra's text differs from GLIMRA.TXT");
    const uint8_t conf_bit = uint8_t(facts.before.mconf[size_t(c - 1) * 1024 + 53] & 1);
    const uint8_t want = uint8_t(conf_bit | (facts.settings.private_messages ? 4 : 0));
    if (h.flags != want) f.add(where + "flags " + str(h.flags) + ", not " + str(want));
    if (h.date_time.size() != 14 || h.date_time[2] != '/' || h.date_time[5] != '/' ||
        h.date_time[8] != ' ' || h.date_time[11] != ':')
      f.add(where + "date and time \"" + h.date_time + "\"");
  } else if (h.subject.rfind("Node ", 0) == 0) {
    if (stored.rfind(h.subject + "\r", 0) != 0)
      f.add(where + "the text is not the one node posted (\"" + stored.substr(0, 30) + "\")");
  }
}

// After a complete run among nodes: every count is its start plus what every
// process added, every anniversary user was raised once and messaged once,
// nobody else was changed but by the nodes.
inline void check_complete_run(const RUN_FACTS& facts, const SNAPSHOT& after,
                               const INCREMENTS& nodes, FAULTS& f) {
  const SNAPSHOT& before = facts.before;
  const int conference = facts.settings.conference;
  const long anniversaries = long(facts.anniversary.size());
  check_record_files(before, after, f);
  check_message_files(after, f, true);
  if (!f.empty()) return;  // the rest reads records at offsets that must exist

  for (int c = 1; c <= after.conferences(); ++c) {
    const long added = (nodes.posts.count(c) ? nodes.posts.at(c) : 0) +
                       (c == conference ? anniversaries : 0);
    const long want_last = long(before.last_number(c)) + added;
    if (after.last_number(c) != want_last)
      f.add("conference " + str(c) + ": last_message_number " + str(after.last_number(c)) +
            ", expected " + str(want_last));
    std::vector<HEADER> old_headers = before.headers(c), headers = after.headers(c);
    if (long(headers.size()) != long(old_headers.size()) + added)
      f.add("conference " + str(c) + ": " + str(long(headers.size())) + " headers, expected " +
            str(long(old_headers.size()) + added));
    for (size_t i = old_headers.size(); i < headers.size(); ++i) {
      const int32_t want = before.last_number(c) + int32_t(i - old_headers.size()) + 1;
      if (headers[i].number != want) {
        f.add("conference " + str(c) + ": record " + str(headers[i].record) + " has number " +
              str(headers[i].number) + ", expected " + str(want));
        break;
      }
    }
    for (const HEADER& h : headers) check_header(facts, after, c, h, f);
    const size_t mc = size_t(c - 1) * 1024;
    for (size_t b = 0; b < 1024; ++b)
      if ((b < 47 || b >= 51) && before.mconf[mc + b] != after.mconf[mc + b]) {
        f.add("conference " + str(c) + ": MCONF.DAT byte " + str(long(b)) + " changed");
        break;
      }
  }

  const int16_t want_posted =
      int16_t(before.messages_posted() + nodes.sysdat1 + anniversaries);
  if (after.messages_posted() != want_posted)
    f.add("SYSDAT1.DAT messages_posted " + str(after.messages_posted()) + ", expected " +
          str(want_posted) + " (start " + str(before.messages_posted()) + ", nodes " +
          str(nodes.sysdat1) + ", glimra " + str(anniversaries) + ")");
  for (size_t b = 0; b < before.sysdat1.size(); ++b)
    if ((b < 1431 || b >= 1433) && before.sysdat1[b] != after.sysdat1[b]) {
      f.add("SYSDAT1.DAT byte " + str(long(b)) + " changed");
      break;
    }

  std::map<std::string, int> messaged = glimra_messages(facts, after);
  std::vector<USER> now = after.user_list();
  for (const USER& u : facts.users) {
    const USER& a = now[size_t(u.number - 1)];
    const bool raised = facts.anniversary.count(u.number) != 0;
    const std::string who = "user " + str(u.number) + " (" + u.name + "): ";
    uint32_t want_posted_by = u.posted + uint32_t(nodes.posted.count(u.number) ? nodes.posted.at(u.number) : 0);
    if (u.number == facts.sysop_number) want_posted_by += uint32_t(anniversaries);
    if (a.posted != want_posted_by)
      f.add(who + "messages_posted " + str(long(a.posted)) + ", expected " + str(long(want_posted_by)));
    const int want_level = raised ? facts.settings.new_level
                                  : int(int16_t(u.level + (nodes.level.count(u.number) ? nodes.level.at(u.number) : 0)));
    if (a.level != want_level)
      f.add(who + "level " + str(a.level) + ", expected " + str(want_level));
    const std::string want_date = raised ? facts.calendar.next_month_date : u.level_date;
    if (a.level_date != want_date)
      f.add(who + "level date " + a.level_date + ", expected " + want_date);
    const int messages = messaged.count(u.name) ? messaged.at(u.name) : 0;
    if (messages != (raised ? 1 : 0))
      f.add(who + str(messages) + " message(s) from glimra, expected " + str(raised ? 1 : 0));
    const size_t at = size_t(u.number - 1) * 1024;
    for (size_t b = 0; b < 1024; ++b)
      if (!user_byte_may_change(b) && before.users[at + b] != after.users[at + b]) {
        f.add(who + "byte " + str(long(b)) + " changed");
        break;
      }
  }

  std::map<long, long> waiting_added = nodes.waiting;
  for (int u : facts.anniversary) ++waiting_added[facts.spm_record(u, conference)];
  for (long r = 1; r * 13 <= long(after.spm.size()); ++r) {
    const long added = waiting_added.count(r) ? waiting_added.at(r) : 0;
    const int16_t want = int16_t(before.waiting(r) + added);
    if (after.waiting(r) != want)
      f.add("USERS.SPM record " + str(r) + " (user " + str((r - 1) / facts.conference_count + 1) +
            ", conference " + str((r - 1) % facts.conference_count + 1) + "): messages_waiting " +
            str(after.waiting(r)) + ", expected " + str(want));
    const size_t at = size_t(r - 1) * 13;
    if (before.spm.compare(at, 8, after.spm, at, 8) != 0 ||
        before.spm.compare(at + 10, 2, after.spm, at + 10, 2) != 0 ||
        (after.spm[at + 12] != before.spm[at + 12] && after.spm[at + 12] != (before.spm[at + 12] & 3)))
      f.add("USERS.SPM record " + str(r) + ": bytes outside messages_waiting changed");
  }
}

// The screen snapshot's words with its rows joined: rows break between
// words (a path after a separator), so a phrase is found whole across them.
inline std::string screen_words(const std::string& out) {
  std::string joined, row;
  auto add_row = [&] {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    size_t start = row.find_first_not_of(' ');
    if (start == std::string::npos) return;
    if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') joined += ' ';
    joined += row.substr(start);
  };
  for (char ch : out) {
    if (ch == '\n') {
      add_row();
      row.clear();
    } else {
      row += ch;
    }
  }
  add_row();
  return joined;
}

}  // namespace stress
