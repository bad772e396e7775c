// glimra-bench BIN_DIR CACHE_DIR WORK_DIR: makes the sample BBSs (cached),
// measures the run against its limits and prints one table. Every figure is
// measured here; nothing is taken from an earlier run.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/selection.h"
#include "bbsdata/user_files.h"
#include "text_lines.h"

namespace {

std::string bin_dir, cache_dir, work_dir;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "glimra-bench: %s\n", what.c_str());
  std::exit(1);
}

struct CHILD {
  int status = -1;
  double seconds = 0;
  double cpu_seconds = 0;  // user + system
  long peak_kib = 0;
};

// Runs argv in cwd with extra environment; its output goes to out_path
// (never a terminal). Wall time and peak resident memory come from the
// kernel's figures for this child alone.
CHILD run(const std::vector<std::string>& argv, const std::string& cwd,
          const std::vector<std::string>& env = {}, const std::string& out_path = "/dev/null") {
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  CHILD child;
  struct rusage usage;
  if (wait4(pid, &child.status, 0, &usage) != pid) fail("wait4 failed");
  clock_gettime(CLOCK_MONOTONIC, &end);
  child.seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
  child.peak_kib = usage.ru_maxrss;
  child.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return child;
}

bool exited_zero(const CHILD& c) { return WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0; }

void must(const CHILD& c, const std::string& what) {
  if (!exited_zero(c)) fail(what + " failed (status " + std::to_string(c.status) + ")");
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void remove_tree(const std::string& path) {
  if (exists(path)) must(run({"/bin/rm", "-rf", path}, ""), "rm " + path);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int current_month() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return local.tm_mon + 1;
}

std::string month_key() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char key[32];
  std::snprintf(key, sizeof key, "%04d%02d", local.tm_year + 1900, local.tm_mon + 1);
  return key;
}

std::vector<std::string> config_lines(const std::string& bbs) {
  return text_lines(bbs + "/GLIMRA/GLIMRA.CFG");
}

int16_t new_level_of(const std::string& bbs) {
  std::vector<std::string> lines = config_lines(bbs);
  if (lines.size() < 4) fail("GLIMRA.CFG of " + bbs + " has no new level");
  return int16_t(std::atoi(lines[3].c_str()));
}

bool moves_display(const std::string& bbs) {
  std::vector<std::string> lines = config_lines(bbs);
  return lines.size() >= 2 && !lines[1].empty() && (lines[1][0] == 'Y' || lines[1][0] == 'y');
}

bool qualifies(const USERSDATA& user, int16_t new_level, int16_t month) {
  return is_anniversary(user.level.get(), new_level, user.first_call_date.c,
                        sizeof user.first_call_date.c, month);
}

// Rewrites USERS.DAT so that exactly `wanted` users, spread evenly over the
// file, are anniversary users this month: the others get another first-call
// month, the chosen ones this month and a level below the new one.
int shape_users(const std::string& bbs, int wanted) {
  const std::string path = bbs + "/TRIBBS/MWORK/USERS.DAT";
  int fd = open(path.c_str(), O_RDWR);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) fail("cannot open " + path);
  const int16_t new_level = new_level_of(bbs);
  const int16_t month = int16_t(current_month());
  const long records = long(st.st_size / sizeof(USERSDATA));
  int selected = 0;
  for (long n = 1; n <= records; ++n) {
    USERSDATA user;
    const off_t at = off_t(n - 1) * off_t(sizeof user);
    if (pread(fd, &user, sizeof user, at) != ssize_t(sizeof user)) fail("short read of " + path);
    const bool chosen = (n * wanted) / records != ((n - 1) * wanted) / records;
    const int first_month = chosen ? month : month % 12 + 1;
    user.first_call_date.c[0] = char('0' + first_month / 10);
    user.first_call_date.c[1] = char('0' + first_month % 10);
    if (chosen && user.level.get() >= new_level) user.level.set(int16_t(new_level - 10));
    normalise(user);
    if (pwrite(fd, &user, sizeof user, at) != ssize_t(sizeof user)) fail("short write of " + path);
    if (qualifies(user, new_level, month)) ++selected;
  }
  close(fd);
  if (selected != wanted) fail("shaped " + std::to_string(selected) + " anniversary users, not " +
                               std::to_string(wanted));
  return selected;
}

// A cached sample BBS with `users` users of whom `anniversaries` are
// anniversary users this month.
std::string template_bbs(int users, int anniversaries) {
  const std::string dir = cache_dir + "/u" + std::to_string(users) + "-a" +
                          std::to_string(anniversaries) + "-m" + month_key();
  if (exists(dir + "/.ready")) return dir;
  remove_tree(dir);
  must(run({"/bin/mkdir", "-p", dir}, ""), "mkdir " + dir);
  must(run({bin_dir + "/glimra-bbs", "init", dir, "--users", std::to_string(users),
            "--conferences", "2", "--seed", "1"},
           dir, {"GLIMRA_DRIVE_C=" + dir}),
       "glimra-bbs init " + dir);
  shape_users(dir, anniversaries);
  std::ofstream(dir + "/.ready") << "ready\n";
  return dir;
}

int copies = 0;

// A fresh copy of a template: the run changes the users it raises.
// A fresh directory on tmpfs, where a sync has no disk to wait for, or ""
// when /dev/shm is not tmpfs here.
std::string tmpfs_work_dir() {
  struct statfs fs = {};
  if (statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) return "";
  char dir[] = "/dev/shm/glimra-bench-XXXXXX";
  return mkdtemp(dir) != nullptr ? dir : "";
}

std::string fresh_copy(const std::string& bbs, const std::string& base = work_dir) {
  const std::string dir = base + "/run" + std::to_string(copies++ % 2);
  remove_tree(dir);
  must(run({"/bin/cp", "-a", bbs, dir}, ""), "cp " + bbs);
  return dir;
}

std::vector<std::string> run_env(const std::string& bbs, const char* scale) {
  return {"GLIMRA_DRIVE_C=" + bbs, std::string("GLIMRA_PAUSE_SCALE=") + scale,
          "GLIMRA_SYSOP=Bench Sysop", "GLIMRA_BBS=Bench BBS"};
}

CHILD run_glimra(const std::string& bbs, const char* scale = "0") {
  CHILD c = run({bin_dir + "/glimra"}, bbs + "/GLIMRA", run_env(bbs, scale), work_dir + "/out.txt");
  must(c, "glimra on " + bbs);
  return c;
}

CHILD run_floor(const std::string& bbs, bool sync) {
  std::vector<std::string> argv = {bin_dir + "/bench-run-floor"};
  if (sync) argv.push_back("--sync");
  argv.push_back(bbs);
  CHILD c = run(argv, "", run_env(bbs, "0"), work_dir + "/out.txt");
  must(c, "bench-run-floor on " + bbs);
  return c;
}

CHILD run_baseline(const std::string& bbs) {
  CHILD c = run({bin_dir + "/bench-baseline", bbs + "/TRIBBS/MWORK/USERS.DAT"}, "");
  must(c, "bench-baseline on " + bbs);
  return c;
}

// System calls of one whole run (every process), by name, with "total":
// of glimra, or with `floor` of bench-run-floor on the same files.
std::map<std::string, long> syscalls(const std::string& tmpl, bool floor = false) {
  const std::string bbs = fresh_copy(tmpl);
  const std::string out = work_dir + "/strace.txt";
  std::vector<std::string> env = run_env(bbs, "0");
  std::vector<std::string> argv = {"/usr/bin/strace", "-c", "-f", "-o", out};
  if (floor) {
    argv.push_back(bin_dir + "/bench-run-floor");
    argv.push_back(bbs);
  } else {
    argv.push_back(bin_dir + "/glimra");
  }
  CHILD c = run(argv, bbs + "/GLIMRA", env, work_dir + "/out.txt");
  must(c, "strace on " + bbs);
  std::map<std::string, long> calls;
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '%' || line[0] == '-') continue;
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string w;
    while (fields >> w) f.push_back(w);
    if (f.size() < 5) continue;
    // % time, seconds, usecs/call, calls, [errors,] name
    calls[f.back()] += std::atol(f[3].c_str());
  }
  if (calls.find("total") == calls.end()) fail("no strace summary in " + out);
  return calls;
}

// The heap allocations of one whole run of glimra on a fresh copy of a
// template, from the allocation counter preloaded into it.
long allocations(const std::string& tmpl) {
  const std::string bbs = fresh_copy(tmpl);
  const std::string out = work_dir + "/allocations.txt";
  unlink(out.c_str());
  std::vector<std::string> env = run_env(bbs, "0");
  env.push_back("LD_PRELOAD=" + bin_dir + "/libbench-alloc-count.so");
  env.push_back("GLIMRA_ALLOC_COUNT=" + out);
  must(run({bin_dir + "/glimra"}, bbs + "/GLIMRA", env, work_dir + "/out.txt"), "glimra counted on " + bbs);
  // One line per process that loaded the counter: "<program> <allocations>".
  std::ifstream in(out);
  std::string program;
  long count = -1, glimra = -1;
  while (in >> program >> count)
    if (program == "glimra") glimra = count;
  if (glimra < 0) fail("the allocation counter wrote no count for glimra in " + out);
  return glimra;
}

struct ROW {
  std::string figure, goal, measured;
  bool met;
};
std::vector<ROW> rows;
std::vector<std::string> notes;

std::string fmt(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The calls per posting, by name, largest first.
std::string per_posting_breakdown(const std::map<std::string, long>& with,
                                  const std::map<std::string, long>& without, int postings,
                                  bool both_ways = false) {
  std::vector<std::pair<double, std::string>> parts;
  std::map<std::string, long> names = with;
  for (const auto& [name, count] : without) names.emplace(name, 0);
  for (const auto& [name, unused] : names) {
    if (name == "total") continue;
    auto mine = with.find(name), other = without.find(name);
    double diff = double((mine == with.end() ? 0 : mine->second) -
                         (other == without.end() ? 0 : other->second)) / postings;
    if (diff >= 0.05 || (both_ways && diff <= -0.05)) parts.push_back({diff, name});
  }
  std::sort(parts.rbegin(), parts.rend());
  std::string text;
  for (const auto& [diff, name] : parts) text += " " + name + " " + fmt("%.1f", diff);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) fail("usage: glimra-bench BIN_DIR CACHE_DIR WORK_DIR");
  bin_dir = argv[1];
  cache_dir = argv[2];
  work_dir = argv[3];
  const int runs = std::getenv("BENCH_RUNS") ? std::max(3, std::atoi(std::getenv("BENCH_RUNS"))) : 7;
  if (!exists("/usr/bin/strace")) fail("strace is needed for the system-call figures (apt-get install strace)");
  must(run({"/bin/mkdir", "-p", cache_dir, work_dir}, ""), "mkdir");

  constexpr int BIG = 32767;
  // About as many as a sample BBS of that size holds this month.
  constexpr int WHOLE_POSTINGS = 1500;
  const int one_percent = (BIG + 50) / 100;
  const std::string big = template_bbs(BIG, one_percent);
  const std::string whole = template_bbs(BIG, WHOLE_POSTINGS);
  const std::string big_none = template_bbs(BIG, 0);
  const std::string small = template_bbs(100, 1);
  const std::string small_none = template_bbs(100, 0);
  const std::string posting_none = template_bbs(1000, 0);
  const std::string posting_all = template_bbs(1000, 1000);
  const std::string mid1 = template_bbs(1000, 10);
  const std::string mid8 = template_bbs(8000, 80);

  // 1. The whole run against its floor (bench-run-floor), on fresh copies of
  // the same files with the same selected users, taken in turn: glimra, the
  // floor, the floor with the run's syncs.
  std::vector<double> a, b, bs;
  for (int i = 0; i < runs; ++i) {
    a.push_back(run_glimra(fresh_copy(whole)).seconds);
    b.push_back(run_floor(fresh_copy(whole), false).seconds);
    bs.push_back(run_floor(fresh_copy(whole), true).seconds);
  }
  const double ratio = median(a) / median(b);
  const std::string postings = std::to_string(WHOLE_POSTINGS);
  rows.push_back({"1. wall time, run / floor without syncs, 32,767 users, " + postings + " postings",
                  "<= 2", fmt("%.2f", ratio), ratio <= 2});
  rows.push_back({"1. wall time, run / floor with four syncs a posting", "report",
                  fmt("%.2f", median(a) / median(bs)), true});
  std::map<std::string, long> run_calls = syscalls(whole), floor_calls = syscalls(whole, true);
  const long run_syncs = run_calls["fdatasync"] + run_calls["fsync"];
  const double call_ratio = double(run_calls["total"] - run_syncs) / double(floor_calls["total"]);
  rows.push_back({"1. system calls, run without its syncs / floor", "<= 1.05", fmt("%.3f", call_ratio),
                  call_ratio <= 1.05});
  rows.push_back({"1. syncs of the run per posting (7 a batch of 32; the floor makes none)", "report",
                  fmt("%.2f", double(run_syncs) / WHOLE_POSTINGS), true});
  notes.push_back("1: glimra " + fmt("%.1f", median(a) * 1e3) + " ms, floor " + fmt("%.1f", median(b) * 1e3) +
                  " ms, floor with syncs " + fmt("%.1f", median(bs) * 1e3) + " ms; system calls " +
                  std::to_string(run_calls["total"]) + " (" + std::to_string(run_syncs) + " syncs) and " +
                  std::to_string(floor_calls["total"]) + "; by name, run minus floor:" +
                  per_posting_breakdown(run_calls, floor_calls, 1, true));
  // The same on tmpfs, where the run's syncs cost nothing: what the run does
  // beyond the floor's calls, against the floor without syncs. Twice the runs
  // at least: a run here takes a quarter of a second, and its time moves
  // with whatever else the machine does; the CPU time moves less.
  if (const std::string shm = tmpfs_work_dir(); !shm.empty()) {
    std::vector<double> at, bt, ac, bc;
    for (int i = 0; i < std::max(2 * runs, 15); ++i) {
      const CHILD g = run_glimra(fresh_copy(whole, shm));
      const CHILD f = run_floor(fresh_copy(whole, shm), false);
      at.push_back(g.seconds);
      bt.push_back(f.seconds);
      ac.push_back(g.cpu_seconds);
      bc.push_back(f.cpu_seconds);
    }
    remove_tree(shm);
    const double tmpfs_ratio = median(at) / median(bt);
    rows.push_back({"1. wall time on tmpfs (syncs cost nothing), run / floor without syncs", "<= 1.15",
                    fmt("%.2f", tmpfs_ratio), tmpfs_ratio <= 1.15});
    rows.push_back({"1. CPU time on tmpfs, run / floor without syncs", "report",
                    fmt("%.2f", median(ac) / median(bc)), true});
    notes.push_back("1: on tmpfs (medians of " + std::to_string(at.size()) + "): glimra " +
                    fmt("%.1f", median(at) * 1e3) + " ms (CPU " + fmt("%.1f", median(ac) * 1e3) +
                    " ms), floor " + fmt("%.1f", median(bt) * 1e3) + " ms (CPU " +
                    fmt("%.1f", median(bc) * 1e3) + " ms)");
  } else {
    notes.push_back("1: /dev/shm is not tmpfs here: no tmpfs rows");
  }
  // The same with nothing to post: the walk alone against the loop.
  std::vector<double> a0, b0;
  for (int i = 0; i < runs; ++i) {
    a0.push_back(run_glimra(fresh_copy(big_none)).seconds);
    b0.push_back(run_baseline(fresh_copy(big_none)).seconds);
  }
  const double ratio0 = median(a0) / median(b0);
  rows.push_back({"1. the walk alone: 0 anniversaries, run / lock-read-unlock loop", "report",
                  fmt("%.2f", ratio0), true});
  notes.push_back("1: the walk alone: glimra " + fmt("%.1f", median(a0) * 1e3) + " ms, loop " +
                  fmt("%.1f", median(b0) * 1e3) + " ms (medians of " + std::to_string(runs) +
                  ", whole processes)");

  // 2. System calls per record with nothing to post.
  std::map<std::string, long> big_calls = syscalls(big_none);
  std::map<std::string, long> small_calls = syscalls(small_none);
  const double per_record = double(big_calls["total"]) / BIG;
  rows.push_back({"2. system calls per record, whole run / records (start-up included)", "report",
                  fmt("%.3f", per_record), true});
  const double marginal = double(big_calls["total"] - small_calls["total"]) / (BIG - 100);
  rows.push_back({"2. system calls per extra record (32,767 vs 100 users)", "<= 3",
                  fmt("%.3f", marginal), marginal < 3.0005});
  const long frame_calls = (big_calls["write"] + big_calls["nanosleep"] + big_calls["clock_nanosleep"]) -
                           (small_calls["write"] + small_calls["nanosleep"] + small_calls["clock_nanosleep"]);
  rows.push_back({"2. output and sleep calls added by 32,667 more spinner steps", "0",
                  std::to_string(frame_calls), frame_calls == 0});
  notes.push_back("2: per extra record:" + per_posting_breakdown(big_calls, small_calls, BIG - 100));

  // 3. One posted message: 1,000 anniversary users into one conference.
  std::map<std::string, long> with = syscalls(posting_all);
  std::map<std::string, long> without = syscalls(posting_none);
  const double calls_per_post = double(with["total"] - without["total"]) / 1000;
  std::vector<double> tw, tn;
  for (int i = 0; i < runs; ++i) {
    tw.push_back(run_glimra(fresh_copy(posting_all)).seconds);
    tn.push_back(run_glimra(fresh_copy(posting_none)).seconds);
  }
  const double us_per_post = (median(tw) - median(tn)) / 1000 * 1e6;
  const double syncs_per_post = double(with["fdatasync"] + with["fsync"] - without["fdatasync"] - without["fsync"]) / 1000;
  rows.push_back({"3. system calls per posted message, its syncs apart (1,000 into one conference)", "<= 46",
                  fmt("%.1f", calls_per_post - syncs_per_post), calls_per_post - syncs_per_post <= 46.05});
  rows.push_back({"3. syncs per posted message (the floor of figure 1 makes none)", "report",
                  fmt("%.1f", syncs_per_post), true});
  rows.push_back({"3. wall time per posted message, microseconds", "report",
                  fmt("%.1f", us_per_post), true});
  notes.push_back("3: per posting:" + per_posting_breakdown(with, without, 1000));

  // 3. Heap allocations: none per posting, none per record; what a run makes
  // is its start-up, and the first posting into a conference creates its
  // message files (1,000 postings are held against 10, not against none).
  const long alloc_all = allocations(posting_all), alloc_ten = allocations(mid1);
  const long alloc_none = allocations(posting_none);
  const long alloc_big = allocations(big_none), alloc_small = allocations(small_none);
  rows.push_back({"3. heap allocations per posted message (1,000 against 10, 1,000 users)", "0",
                  fmt("%.3f", double(alloc_all - alloc_ten) / 990), alloc_all == alloc_ten});
  rows.push_back({"3. heap allocations per extra record (32,767 vs 100 users, none posting)", "0",
                  fmt("%.3f", double(alloc_big - alloc_small) / (BIG - 100)), alloc_big == alloc_small});
  notes.push_back("3: heap allocations of a whole run: 1,000 users with 1,000 postings " +
                  std::to_string(alloc_all) + ", with 10 " + std::to_string(alloc_ten) + ", with none " +
                  std::to_string(alloc_none) + "; 32,767 users " + std::to_string(alloc_big) +
                  ", 100 users " + std::to_string(alloc_small) + " (none posting)");

  // 4. Peak resident memory does not grow with the user file.
  CHILD floor = run({bin_dir + "/bench-floor"}, "");
  must(floor, "bench-floor");
  const long peak_small = run_glimra(fresh_copy(small)).peak_kib;
  const long peak_big = run_glimra(fresh_copy(big)).peak_kib;
  const long growth = peak_big - peak_small;
  rows.push_back({"4. peak memory, 32,767 users minus 100 users, KiB", "<= 1024",
                  std::to_string(growth), std::labs(growth) <= 1024});
  notes.push_back("4: peak resident KiB: 100 users " + std::to_string(peak_small) + ", 32,767 users " +
                  std::to_string(peak_big) + ", empty C++ program " + std::to_string(floor.peak_kib));

  // 5. Real pauses: the run's time over the pauses it must take.
  const int pass_pause_ms = 100 * 4 * 15;
  const int fixed_pause_ms = 1000 + 2000 + (moves_display(small) ? 1000 : 1500) + 3000;
  const double pauses = (pass_pause_ms + fixed_pause_ms) / 1000.0;
  const double wall = run_glimra(fresh_copy(small), "1").seconds;
  const double overhead = (wall - pauses) / pauses * 100;
  rows.push_back({"5. overhead over the pauses, 100 users, real pauses, %", "< 1",
                  fmt("%.2f", overhead), overhead < 1.0});
  notes.push_back("5: wall " + fmt("%.3f", wall) + " s, pauses " + fmt("%.3f", pauses) + " s (" +
                  std::to_string(fixed_pause_ms) + " ms fixed + 100 x 4 x 15 ms)");

  // 6. Growth: time per record past the fixed cost of a 100-user run, the
  // sizes taken in turn so that a change in the machine's load falls on all.
  std::vector<double> g100, g1k, g8k, g32k;
  // Twice the runs: the 1,000-user figure is a difference of two short times.
  for (int i = 0; i < 2 * runs; ++i) {
    g100.push_back(run_glimra(fresh_copy(small)).seconds);
    g1k.push_back(run_glimra(fresh_copy(mid1)).seconds);
    g8k.push_back(run_glimra(fresh_copy(mid8)).seconds);
    g32k.push_back(run_glimra(fresh_copy(big)).seconds);
  }
  const double t100 = median(g100), t1k = median(g1k), t8k = median(g8k), t32k = median(g32k);
  auto per = [&](double t, int n) { return (t - t100) / (n - 100) * 1e6; };
  const double growth_ratio = per(t32k, BIG) / per(t1k, 1000);
  rows.push_back({"6. time per record, 32,767 over 1,000 users (1% anniversaries)", "<= 1.25",
                  fmt("%.2f", growth_ratio), growth_ratio <= 1.25});
  const double growth_ratio8 = per(t32k, BIG) / per(t8k, 8000);
  rows.push_back({"6. time per record, 32,767 over 8,000 users (1% anniversaries)", "<= 1.25",
                  fmt("%.2f", growth_ratio8), growth_ratio8 <= 1.25});
  notes.push_back("6: microseconds per record past a 100-user run: 1,000 " + fmt("%.2f", per(t1k, 1000)) +
                  ", 8,000 " + fmt("%.2f", per(t8k, 8000)) + ", 32,767 " + fmt("%.2f", per(t32k, BIG)));

  time_t now = time(nullptr);
  char date[32];
  strftime(date, sizeof date, "%Y-%m-%d", localtime(&now));
  std::printf("Glimra benchmark, %s, %ld cores, medians of %d runs\n\n", date,
              sysconf(_SC_NPROCESSORS_ONLN), runs);
  std::printf("| %-72s | %-7s | %-8s | %-4s |\n", "figure", "goal", "measured", "met");
  std::printf("|%s|%s|%s|%s|\n", std::string(74, '-').c_str(), std::string(9, '-').c_str(),
              std::string(10, '-').c_str(), std::string(6, '-').c_str());
  bool all = true;
  for (const ROW& r : rows) {
    std::printf("| %-72s | %-7s | %8s | %-4s |\n", r.figure.c_str(), r.goal.c_str(), r.measured.c_str(),
                r.goal == "report" ? "-" : r.met ? "yes" : "NO");
    all = all && r.met;
  }
  std::printf("\n");
  for (const std::string& n : notes) std::printf("%s\n", n.c_str());
  std::printf("\n%s\n", all ? "Every goal is met." : "Some goals are not met (NO above).");
  remove_tree(work_dir);
  return 0;
}
