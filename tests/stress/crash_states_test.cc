// A month cut short, whatever cut it, finishes itself exactly once at the
// next start. One run's changes are recorded call by call, with their bytes,
// on a sample BBS; from them every state a stop could leave is made (a kill
// after any prefix of the changes; a power cut that loses any of the changes
// not yet synced, each alone, all together and in seeded random sets), and
// Glimra is started once on each as a scheduler starts it. Then: glimra
// killed at every change of a run and of a resume, each followed by one plain
// start. After that one start the month must be whole: every anniversary user
// raised once with one message that points at its text, no number given
// twice, the counts never ahead of the messages (and behind them only by
// the postings the stops caught: a batch's, whose counts are begun and
// synced together), both reports listing the whole month,
// nothing unfinished left, exit 0.
#include <gtest/gtest.h>
#include <semaphore.h>
#include <sys/mman.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

#include "msgbase/anniversary_post.h"
#include "stress/crash_model.h"
#include "stress/fs_record.h"
#include "stress/month_checks.h"
#include "stress/stress_support.h"

namespace {

using namespace stress;

// Every start runs under this frozen clock, so the month cannot turn during
// the test; it lies in the past, so that the real times the files are written
// at never make the run marker look older than the month.
constexpr const char* FAKED_NOW = "2026-06-15 10:00:00";
constexpr int RANDOM_LOSSES_PER_POINT = 4;
constexpr uint64_t SEED = 20270104;
// The postings one stop can catch between taking a user and making his
// counts are a batch's (their marks are set, and their counts synced,
// together): their counts may stay behind (never ahead). More than that
// behind means counts a batch's end left unsynced.
long postings_one_stop_catches(const RUN_FACTS& facts) {
  return std::min<long>(POSTINGS_PER_SYNC, long(facts.anniversary.size()));
}

CALENDAR faked_month() {
  struct tm t = {};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 5;
  t.tm_mday = 15;
  t.tm_hour = 10;
  t.tm_isdst = -1;
  return calendar_at(mktime(&t));
}

std::string faketime_library() {
  for (const char* p : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                        "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                        "/usr/lib/faketime/libfaketime.so.1"})
    if (file_present(p)) return p;
  return "";
}

// The shared memory and semaphore libfaketime keeps its state in, made once
// for the test program (as the faketime command makes them for its child):
// without them each process makes its own, and a killed one leaves it behind.
struct FAKETIME_SHARED {
  std::string sem, shm;
  FAKETIME_SHARED() {
    const std::string tag = std::to_string(getpid());
    sem = "/glimra_crash_sem_" + tag;
    shm = "/glimra_crash_shm_" + tag;
    sem_t* s = sem_open(sem.c_str(), O_CREAT | O_EXCL, 0600, 1);
    if (s != SEM_FAILED) sem_close(s);
    const int fd = shm_open(shm.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd >= 0) {
      if (ftruncate(fd, 4096) != 0) shm.clear();
      close(fd);
    }
  }
  ~FAKETIME_SHARED() {
    sem_unlink(sem.c_str());
    shm_unlink(shm.c_str());
  }
  std::string value() const { return sem + " " + shm; }
};

const FAKETIME_SHARED& faketime_shared() {
  static const FAKETIME_SHARED shared;
  return shared;
}

std::map<std::string, std::string> faked_env(const std::string& root) {
  return {{"GLIMRA_DRIVE_C", root},
          {"GLIMRA_PAUSE_SCALE", "0"},
          {"FAKETIME", FAKED_NOW},
          {"FAKETIME_SHARED", faketime_shared().value()},
          {"LD_PRELOAD", faketime_library()},
          // Traced runs cannot run the leak check; faketime comes before the runtime.
          {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}};
}

SPAWN_OPTIONS glimra_in(const BBS& bbs, bool traced) {
  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  options.env = faked_env(bbs.root);
  options.traced = traced;
  return options;
}

// The samples: one whose conference has no message files yet (the run
// creates them), one where a node has posted into it before; the first of
// them with its run killed halfway, the start that finishes it recorded; and
// one whose month is two batches (42 anniversary users), whose power cuts
// lose every pending change or random sets of them (each alone would be
// tens of thousands of starts).
struct SAMPLE_KIND {
  const char* name;
  int node_posts;
  bool resume;
  int users = 24;
  bool each_loss = true;  // each pending change lost alone, and all but each
};
const SAMPLE_KIND samples[] = {{"files_created", 0, false},
                               {"files_there", 3, false},
                               {"resume_of_a_killed_run", 0, true},
                               {"two_batches", 0, false, 900, false}};
void PrintTo(const SAMPLE_KIND& kind, std::ostream* os) { *os << kind.name; }

std::string make_faked_sample(const std::string& root, const SAMPLE_KIND& kind) {
  make_dirs(root);
  RUN_RESULT r = run_program({GLIMRA_BBS_BIN, "init", root, "--users", str(kind.users), "--conferences", "2",
                              "--seed", "3"},
                             root, faked_env(root));
  if (r.exit_code != 0) return "glimra-bbs init failed: " + r.err;
  if (kind.node_posts > 0) {
    const BBS bbs(root);
    const SETTINGS s = read_settings(bbs);
    RUN_RESULT node = run_program({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "work", "--ops", str(kind.node_posts),
                                   "--seed", "7", "--node", "1", "--month", str(faked_month().month),
                                   "--new-level", str(s.new_level), "--post", "1", "--user", "0",
                                   "--conferences", str(s.conference)},
                                  root, {});
    if (node.exit_code != 0) return "the node could not post: " + node.err;
    if (!file_present(bbs.hdr(s.conference))) return "the node's posts made no header file";
  }
  return "";
}

// A copy of the sample for one start: files the run never changes and that
// are large (the name indexes) linked, the rest copied.
void copy_sample(const std::string& from, const std::string& to, const std::set<std::string>& linked) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(from)) {
    const std::string p = e.path().string().substr(from.size() + 1);
    if (e.is_directory()) std::filesystem::create_directories(to + "/" + p);
    else if (linked.count(p)) std::filesystem::create_hard_link(e.path(), to + "/" + p);
    else std::filesystem::copy_file(e.path(), to + "/" + p);
  }
}

// Runs `job(i)` for i in [0, count) on a few threads.
template <class JOB>
void in_parallel(size_t count, JOB job) {
  const unsigned workers = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w)
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < count;) job(i);
    });
  for (auto& t : threads) t.join();
}

// One start as a scheduler makes it, then the month checked; empty when whole.
std::string start_and_check(const RUN_FACTS& facts, const BBS& bbs,
                            const std::vector<std::string>& arguments, SHORTFALL* shortfall) {
  std::vector<std::string> argv = {GLIMRA_BIN};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  CHILD glimra = spawn(argv, glimra_in(bbs, false));
  finish(glimra, 120);
  FAULTS f;
  if (glimra.exit_code != 0) {
    const std::string err = glimra.err.substr(0, glimra.err.find('\n'));
    f.add("the start ended with exit " + str(glimra.exit_code) + " (signal " + str(glimra.signal) + "): " + err);
    std::string screen = glimra.out;
    while (!screen.empty() && screen.back() == '\n') screen.pop_back();
    const size_t last = screen.find_last_of('\n');
    f.add("its screen ends \"" + screen.substr(last == std::string::npos ? 0 : last + 1) + "\"");
  }
  const SHORTFALL s = check_month_done(facts, bbs, f);
  if (shortfall != nullptr) *shortfall = s;
  return f.empty() ? std::string() : f.str();
}

// The month done, a second scheduled start changes nothing.
std::string second_start_changes_nothing(const BBS& bbs) {
  const SNAPSHOT done = snapshot(bbs);
  CHILD again = spawn({GLIMRA_BIN, "--if-due"}, glimra_in(bbs, false));
  finish(again, 120);
  const SNAPSHOT now = snapshot(bbs);
  if (again.exit_code != 0) return "a second --if-due start ended with exit " + str(again.exit_code);
  if (now.users != done.users || now.hdr != done.hdr || now.txt != done.txt || now.spm != done.spm ||
      now.sysdat1 != done.sysdat1 || now.mconf != done.mconf)
    return "a second --if-due start changed the BBS's files";
  return "";
}

// The failures of many starts: how many of each kind (their first fault,
// numbers and paths left out), and a few in full.
struct TALLY {
  std::mutex lock;
  long runs = 0, failed = 0, short_counts = 0;
  std::map<std::string, long> kinds;
  std::vector<std::string> shown;
  static std::string kind_of(const std::string& faults) {
    const size_t start = faults.find("\n  ");
    std::string first = start == std::string::npos ? faults : faults.substr(start + 3);
    first = first.substr(0, first.find('\n'));
    std::string kind;
    for (char c : first.substr(0, 90)) {
      if (c == '/') break;
      if (!isdigit(static_cast<unsigned char>(c))) kind += c;
      else if (kind.empty() || kind.back() != '#') kind += '#';
    }
    return kind;
  }
  explicit TALLY(long per_stop) : per_stop(per_stop) {}
  const long per_stop;  // the postings one stop can catch
  std::map<long, long> behind;  // states whose counts were this many messages behind at most
  // Whole months whose counts lag more than the stops explain, kept apart
  // from the months that are not whole; those after a power cut apart too.
  long lagging = 0, lagging_after_power_cut = 0;
  long power_cuts = 0, most_behind_after_power_cut = 0;
  std::vector<std::string> shown_lagging;
  void add(const std::string& label, const std::string& faults, const SHORTFALL& s, long stops,
           bool power_cut = false) {
    const long most = std::max({s.bbs_total, s.sender, s.waiting});
    std::lock_guard<std::mutex> hold(lock);
    ++runs;
    if (most > 0) {
      ++short_counts;
      ++behind[most];
    }
    if (power_cut) ++power_cuts;
    if (faults.empty() && power_cut) most_behind_after_power_cut = std::max(most_behind_after_power_cut, most);
    if (faults.empty() && most > stops * per_stop) {
      ++(power_cut ? lagging_after_power_cut : lagging);
      if (shown_lagging.size() < 4)
        shown_lagging.push_back(label + ":\n  the counts are behind the messages (BBS total by " + stress::str(s.bbs_total) +
                                ", the sender's by " + stress::str(s.sender) + ", messages_waiting by " +
                                stress::str(s.waiting) + ") after " + stress::str(stops) +
                                " stop(s): more than the postings the stops caught\n");
    }
    if (faults.empty()) return;
    ++failed;
    ++kinds[kind_of(faults)];
    if (shown.size() < 8) shown.push_back(label + ":\n" + faults);
  }
  std::string lagging_str() const {
    std::string s;
    for (const auto& x : shown_lagging) s += x + "\n";
    return s;
  }
  void print(const char* name) const {
    if (lagging > 0)
      std::printf("[ figures  ] %s: %5ld whole months with a count behind by more than the stops caught\n", name,
                  lagging);
    if (lagging_after_power_cut > 0)
      std::printf("[ figures  ] %s: %5ld whole months after a power cut with a count behind by more than "
                  "the stops caught\n",
                  name, lagging_after_power_cut);
    if (power_cuts > 0)
      std::printf("[ figures  ] %s: after a power cut the counts were at most %ld message(s) behind "
                  "(a stop catches at most %ld postings, one batch)\n",
                  name, most_behind_after_power_cut, per_stop);
    for (const auto& [most, count] : behind)
      std::printf("[ figures  ] %s: %5ld left a count %ld message(s) behind\n", name, count, most);
    for (const auto& [kind, count] : kinds)
      std::printf("[ figures  ] %s: %5ld failed with: %s\n", name, count, kind.c_str());
  }
  std::string str() const {
    std::string s;
    for (const auto& x : shown) s += x + "\n";
    return s;
  }
};

class CrashStates : public ::testing::TestWithParam<SAMPLE_KIND> {};

TEST_P(CrashStates, OneScheduledStartFinishesTheMonthExactlyOnce) {
  const SAMPLE_KIND& kind = GetParam();
  if (faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
  TEMP_DIR work;
  const std::string root = real_host_path(work.path);
  const std::string sample = root + "/sample";
  ASSERT_EQ(make_faked_sample(sample, kind), "");
  const CALENDAR month = faked_month();
  RUN_FACTS facts(BBS(sample), month);
  ASSERT_GE(facts.anniversary.size(), 3u);
  ASSERT_GT(facts.sysop_number, 0);
  if (kind.users > 24) {
    ASSERT_GT(facts.anniversary.size(), size_t(POSTINGS_PER_SYNC)) << "one batch only";
  }

  // What the recorded start begins on: the sample, or what a kill halfway
  // through its run left.
  std::string base = sample;
  if (kind.resume) {
    base = root + "/cut";
    const std::string count = root + "/count";
    copy_tree(sample, count);
    TRACE_LOG log;
    CHILD whole = spawn({GLIMRA_BIN}, glimra_in(BBS(count), true));
    run_traced(whole, -1, &log);
    if (whole.exit_code == 124) GTEST_SKIP() << "ptrace is not permitted on this host";
    ASSERT_EQ(whole.exit_code, 0) << whole.out << whole.err;
    std::filesystem::remove_all(count);
    copy_tree(sample, base);
    CHILD cut = spawn({GLIMRA_BIN}, glimra_in(BBS(base), true));
    run_traced(cut, -1, nullptr, long(log.changing.size() / 2));
    ASSERT_EQ(cut.signal, SIGKILL);
  }

  // The start recorded, on a copy: the tree it leaves is the model's own last state.
  const std::string recorded = root + "/recorded";
  copy_tree(base, recorded);
  CHILD glimra = spawn({GLIMRA_BIN}, glimra_in(BBS(recorded), true));
  FS_RECORDING rec = record_changes(glimra, recorded);
  if (glimra.exit_code == 124) GTEST_SKIP() << "ptrace is not permitted on this host";
  ASSERT_EQ(glimra.exit_code, 0) << glimra.out << glimra.err;
  ASSERT_TRUE(rec.unfollowed.empty()) << "the record cannot replay: " << rec.unfollowed.front();
  CRASH_MODEL model(base, rec.ops);
  ASSERT_TRUE(model.unfollowed().empty()) << model.unfollowed().front();
  const long changes = long(model.ops().size());
  {
    CRASH_STATE all{changes, std::vector<bool>(size_t(changes), true), "the whole run"};
    const auto tree = model.tree_of(all);
    for (const auto& [p, bytes] : tree.files) {
      if (bytes == std::string("\0dir", 4)) continue;
      ASSERT_EQ(read_file(recorded + "/" + p), bytes) << p << " differs from the recorded run's";
    }
    for (const auto& p : tree.gone) ASSERT_FALSE(file_present(recorded + "/" + p)) << p;
  }

  // The states, each made once however many ways lead to it.
  std::mt19937_64 random(SEED);
  std::set<std::string> seen;
  std::vector<CRASH_STATE> states;
  long prefix_states = 0, prefix_distinct = 0, cut_states = 0, cut_distinct = 0;
  size_t most_pending = 0;
  auto add = [&](CRASH_STATE s, bool prefix) {
    (prefix ? prefix_states : cut_states)++;
    if (!seen.insert(model.tree_of(s).signature()).second) return;
    (prefix ? prefix_distinct : cut_distinct)++;
    states.push_back(std::move(s));
  };
  auto where = [&](long point) {
    return "stopped after change " + str(point) + " of " + str(changes) +
           (point < changes ? " (before " + describe(model.ops()[size_t(point)]) + ")" : "");
  };
  for (long point = 0; point <= changes; ++point) {
    std::vector<bool> all(size_t(changes), true);
    add({point, all, "killed: " + where(point)}, true);
    const std::vector<size_t> pending = model.pending(point);
    most_pending = std::max(most_pending, pending.size());
    if (pending.empty()) continue;
    auto cut = [&](const std::vector<size_t>& lost, const std::string& how) {
      std::vector<bool> kept = all;
      std::string names;
      for (size_t i : lost) {
        kept[i] = false;
        if (names.size() < 600) names += "\n    lost #" + str(long(i)) + " " + describe(model.ops()[i]);
      }
      add({point, kept, "power cut: " + where(point) + ", " + how + names}, false);
    };
    cut(pending, "every pending change lost");
    for (size_t i : pending) {
      if (!kind.each_loss) break;
      cut({i}, "one pending change lost");
      std::vector<size_t> others;
      for (size_t j : pending)
        if (j != i) others.push_back(j);
      cut(others, "all but one pending change lost");
    }
    for (int r = 0; pending.size() > 2 && r < RANDOM_LOSSES_PER_POINT; ++r) {
      std::vector<size_t> lost;
      for (size_t i : pending)
        if (random() & 1) lost.push_back(i);
      cut(lost, "a random set of pending changes lost");
    }
  }

  TALLY tally(postings_one_stop_catches(facts));
  in_parallel(states.size(), [&](size_t i) {
    const std::string dir = root + "/state" + str(long(i));
    model.make(model.tree_of(states[i]), dir);
    const BBS bbs(dir);
    SHORTFALL shortfall;
    std::string faults = start_and_check(facts, bbs, {"--if-due"}, &shortfall);
    // Once a month is whole, how it got there no longer matters: the kill
    // states stand for all in the second start.
    const bool killed = std::find(states[i].kept.begin(), states[i].kept.end(), false) == states[i].kept.end();
    if (faults.empty() && killed) faults = second_start_changes_nothing(bbs);
    tally.add(states[i].label, faults, shortfall, kind.resume ? 2 : 1, !killed);
    std::filesystem::remove_all(dir);
  });
  for (const std::string& p : model.linked_files())
    EXPECT_EQ(read_file(base + "/" + p), read_file(recorded + "/" + p)) << p << " was written by a start";

  std::printf("[ figures  ] %s: %ld changes recorded in %ld system calls, at most %zu pending at once\n",
              kind.name, changes, rec.calls, most_pending);
  std::printf("[ figures  ] %s: %ld kill states (%ld distinct), %ld power-cut states (%ld distinct, "
              "seed %llu): %ld started, %ld failed, %ld left a count behind its messages\n",
              kind.name, prefix_states, prefix_distinct, cut_states, cut_distinct,
              static_cast<unsigned long long>(SEED), tally.runs, tally.failed, tally.short_counts);
  tally.print(kind.name);
  EXPECT_EQ(tally.failed, 0) << tally.str();
  EXPECT_EQ(tally.lagging, 0) << tally.lagging_str();
  EXPECT_EQ(tally.lagging_after_power_cut, 0) << tally.lagging_str();
}

INSTANTIATE_TEST_SUITE_P(Samples, CrashStates, ::testing::ValuesIn(samples),
                         [](const auto& info) { return std::string(info.param.name); });

// glimra killed on the way into each of its file-changing calls: of a whole
// run, then of the resume that follows a kill in the middle of the pass;
// then chains of kills, each start killed again. One plain start ends each.
TEST(KilledAtEveryChange, OnePlainStartFinishesTheMonthExactlyOnce) {
  if (faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
  TEMP_DIR work;
  const std::string root = real_host_path(work.path);
  const std::string sample = root + "/sample";
  ASSERT_EQ(make_faked_sample(sample, samples[0]), "");
  RUN_FACTS facts(BBS(sample), faked_month());
  ASSERT_GE(facts.anniversary.size(), 3u);

  // Which files no start writes (linked into the copies), and how many
  // file-changing calls a whole run makes.
  std::set<std::string> linked;
  {
    const std::string recorded = root + "/recorded";
    copy_tree(sample, recorded);
    CHILD glimra = spawn({GLIMRA_BIN}, glimra_in(BBS(recorded), true));
    FS_RECORDING rec = record_changes(glimra, recorded);
    if (glimra.exit_code == 124) GTEST_SKIP() << "ptrace is not permitted on this host";
    ASSERT_EQ(glimra.exit_code, 0) << glimra.out << glimra.err;
    for (const std::string& p : CRASH_MODEL(sample, rec.ops).linked_files()) linked.insert(p);
  }
  // A start killed before its `changes`-th file-changing call (or left to
  // its end when it makes fewer): how many it made when run whole is in `log`.
  auto killed_start = [&](const std::string& dir, long changes, TRACE_LOG* log) {
    CHILD glimra = spawn({GLIMRA_BIN}, glimra_in(BBS(dir), true));
    run_traced(glimra, -1, log, changes);
    return glimra;
  };
  auto count_changes = [&](const std::string& from, const std::string& dir) {
    copy_sample(from, dir, linked);
    TRACE_LOG log;
    CHILD whole = killed_start(dir, -1, &log);
    std::filesystem::remove_all(dir);
    return long(log.changing.size());
  };
  const long run_changes = count_changes(sample, root + "/count");
  ASSERT_GT(run_changes, 10);

  struct CASE {
    std::string from;            // the tree the first killed start works on
    std::vector<long> kills;     // the kill of each start in turn
    std::string label;
    std::vector<double> chain;   // or: each start killed this far into its changes
    long stopped_before = 0;     // stops the tree `from` has been through
  };
  std::vector<CASE> cases;
  for (long k = 0; k < run_changes; ++k)
    cases.push_back({sample, {k}, "run killed before change " + str(k) + " of " + str(run_changes), {}, 0});

  // The resumes: after kills a third and two thirds into the run.
  long resume_kills = 0;
  std::vector<long> resume_changes;
  for (long first : {run_changes / 3, run_changes * 2 / 3}) {
    const std::string left = root + "/left" + str(first);
    copy_sample(sample, left, linked);
    CHILD cut = killed_start(left, first, nullptr);
    ASSERT_EQ(cut.signal, SIGKILL);
    const long resume = count_changes(left, root + "/count");
    resume_changes.push_back(resume);
    for (long k = 0; k < resume; ++k, ++resume_kills)
      cases.push_back({left, {k}, "run killed before change " + str(first) + ", its resume before change " +
                                      str(k) + " of " + str(resume), {}, 1});
  }
  // Chains: the run and each start after it killed at a random change of
  // its own (counted on a copy first).
  constexpr int CHAINS = 8, CHAIN_KILLS = 4;
  std::mt19937_64 random(SEED);
  for (int chain = 0; chain < CHAINS; ++chain) {
    CASE c{sample, {}, "kills in turn before changes", {}, 0};
    for (int n = 0; n < CHAIN_KILLS; ++n) c.chain.push_back(double(random() % 1000) / 1000);
    cases.push_back(c);
  }

  TALLY tally(postings_one_stop_catches(facts));
  std::atomic<long> ran_out{0};
  in_parallel(cases.size(), [&](size_t i) {
    const CASE& c = cases[i];
    const std::string dir = root + "/kill" + str(long(i));
    copy_sample(c.from, dir, linked);
    std::string label = c.label;
    std::vector<long> kills = c.kills;
    for (double f : c.chain) {
      const long n = count_changes(dir, dir + "_count");
      kills.push_back(long(f * double(n)));
      label += " " + str(kills.back()) + " of " + str(n) + ",";
    }
    const BBS bbs(dir);
    SHORTFALL shortfall;
    std::string faults;
    bool ended = false;  // a start ended before its kill
    long stops = c.stopped_before;
    for (long k : kills) {
      CHILD cut = killed_start(dir, k, nullptr);
      if (cut.signal == SIGKILL) {
        ++stops;
        continue;
      }
      ended = true;
      ++ran_out;
      if (cut.exit_code != 0) {
        faults = "a start before its kill ended with exit " + str(cut.exit_code) + ": " +
                 cut.err.substr(0, cut.err.find('\n')) + "\n";
      } else {
        FAULTS f;
        shortfall = check_month_done(facts, bbs, f);
        if (!f.empty()) faults = f.str();
      }
      break;
    }
    if (!ended) faults = start_and_check(facts, bbs, {}, &shortfall);
    if (faults.empty()) faults = second_start_changes_nothing(bbs);
    tally.add(label, faults, shortfall, stops);
    std::filesystem::remove_all(dir);
  });
  for (const std::string& p : linked)
    EXPECT_EQ(read_file(sample + "/" + p), read_file(root + "/recorded/" + p)) << p << " was written by a start";

  std::printf("[ figures  ] %ld kills of a run of %ld file-changing calls, %ld of resumes (of %ld and %ld "
              "calls), %d chains of %d kills (%ld starts ended before their kill): %ld started, %ld failed, "
              "%ld left a count behind its messages\n",
              run_changes, run_changes, resume_kills, resume_changes[0], resume_changes[1], CHAINS,
              CHAIN_KILLS, ran_out.load(), tally.runs, tally.failed, tally.short_counts);
  tally.print("kills");
  EXPECT_EQ(tally.failed, 0) << tally.str();
  EXPECT_EQ(tally.lagging, 0) << tally.lagging_str();
}

}  // namespace
