// The run against a host that fails it anywhere: strace makes one kind of
// call fail (EIO, ENOSPC, EINTR) once at its Nth call, or at every call from
// the Nth on, at a spread of N over the whole run and at the calls of the
// first batch (from its first raise to its first posting's BBS total); and a
// node holds each record a posting touches past the wait. After each case, and after the
// rerun its line advises, one check (bbs_changes.h) compares every record of
// every BBS file with the tree before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>

#include "stress/bbs_changes.h"
#include "stress/stress_support.h"

namespace {

using namespace stress;

const char* const STRACE = "/usr/bin/strace";

// The kinds of call a run makes (as strace names them on a 64-bit host) and
// the errors each is given. ftruncate is made only after a write cut short,
// so a write's ENOSPC reaches it. A persistent EINTR is left out: every call
// is made again on EINTR (system_calls.h), as the host never returns it for
// good.
struct KIND {
  const char* call;
  std::vector<const char*> errors;
};
const KIND kinds[] = {
    {"pread64", {"EIO", "EINTR"}},
    {"pwrite64", {"EIO", "ENOSPC", "EINTR"}},
    {"fdatasync", {"EIO", "ENOSPC", "EINTR"}},
    {"fsync", {"EIO", "ENOSPC"}},
    {"fcntl", {"EIO", "EINTR"}},
    {"openat", {"EIO", "ENOSPC", "EINTR"}},
    {"newfstatat", {"EIO"}},
    {"rename", {"EIO", "ENOSPC"}},
    {"write", {"EIO", "ENOSPC"}},
    {"close", {"EIO"}},
    {"unlink", {"EIO"}},
};
constexpr int SPREAD = 6;  // points over the whole run, per kind

struct CALLS {
  int before_own = 0;       // the loader's, before the program's first call
  int total = 0;
  std::vector<int> posting;  // numbers (from 1) of those chosen inside the first batch
};

// Of the first batch's calls of one kind on one file, the first few (the
// first two users' raises, texts and headers, each a lock, a write and an
// unlock) and the last (the last text's and header's, the first posting's
// counts); those between repeat them for the users between.
constexpr size_t FIRST_OF_A_FILE = 4, LAST_OF_A_FILE = 2;

// The file a traced call (strace -y) works on: the path it names, else its
// descriptor's.
std::string file_of(const std::string& call, const std::string& line, size_t paren) {
  if (call == "openat" || call == "newfstatat" || call == "rename" || call == "unlink") {
    const size_t quote = line.find("\"/", paren);
    if (quote != std::string::npos) return line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
  }
  const size_t angle = line.find('<', paren);
  const size_t close = line.find(">,", angle);
  if (angle == std::string::npos || close == std::string::npos) return "";
  return line.substr(angle + 1, close - angle - 1);
}

// A clean run's trace (strace -y): per kind, how many calls, and which
// (FIRST_OF_A_FILE, LAST_OF_A_FILE) lie from the first raise's write to the
// first write of SYSDAT1.DAT after it.
std::map<std::string, CALLS> count_calls(const std::string& trace) {
  std::map<std::string, CALLS> calls;
  std::map<std::pair<std::string, std::string>, std::vector<int>> in_batch;
  bool own = false, in_posting = false, posting_done = false;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const size_t name_at = line.find_first_not_of("0123456789 ");
    if (name_at == std::string::npos) continue;
    const size_t paren = line.find('(', name_at);
    if (paren == std::string::npos) continue;
    const std::string call = line.substr(name_at, paren - name_at);
    if (!own && line.find("fcntl(0", name_at) == name_at && line.find("F_GETFD") != std::string::npos)
      own = true;
    CALLS& kind = calls[call];
    ++kind.total;
    if (!own) ++kind.before_own;
    const bool writes = call == "pwrite64";
    if (!posting_done && writes && line.find("/MWORK/USERS.DAT>") != std::string::npos)
      in_posting = true;
    if (in_posting) in_batch[{call, file_of(call, line, paren)}].push_back(kind.total);
    if (in_posting && writes && line.find("/SYSDAT1.DAT>") != std::string::npos) {
      in_posting = false;
      posting_done = true;
    }
  }
  for (const auto& [key, numbers] : in_batch) {
    std::set<int> chosen(numbers.begin(), numbers.begin() + long(std::min(numbers.size(), FIRST_OF_A_FILE)));
    chosen.insert(numbers.end() - long(std::min(numbers.size(), LAST_OF_A_FILE)), numbers.end());
    std::vector<int>& posting = calls[key.first].posting;
    posting.insert(posting.end(), chosen.begin(), chosen.end());
  }
  for (auto& [call, kind] : calls) std::sort(kind.posting.begin(), kind.posting.end());
  return calls;
}

struct FAULT_CASE {
  std::string call, error;
  int n;
  bool persistent;
  std::string name() const {
    return call + ":error=" + error + ":when=" + std::to_string(n) + (persistent ? "+" : "");
  }
};

std::vector<std::string> glimra_lines(const std::string& err) {
  std::vector<std::string> found;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("glimra: ", 0) == 0) found.push_back(line);
  return found;
}

std::map<std::string, std::string> run_env(const BBS& bbs, const std::string& sysop) {
  auto env = traced_env(bbs);
  env["TZ"] = "UTC0";
  if (!sysop.empty()) env["GLIMRA_SYSOP"] = sysop;
  return env;
}

// Whether the trace shows an injected fault on a write to standard error.
bool injected_on_stderr(const std::string& trace) {
  size_t at = 0;
  while ((at = trace.find("(INJECTED)", at)) != std::string::npos) {
    const size_t line = trace.rfind('\n', at);
    const std::string start = trace.substr(line == std::string::npos ? 0 : line + 1, 40);
    if (start.find("write(2,") != std::string::npos) return true;
    ++at;
  }
  return false;
}

// What a case found, in words; empty when nothing.
struct OUTCOME {
  std::string faults;
  double seconds = 0;
};

// A failed run's BBS checked, then the rerun its line advises, checked with
// what the lines said was left undone.
// `mute`: standard error itself refuses every write, so no line can say why.
std::string check_and_rerun(const RUN_FACTS& facts, const std::map<std::string, std::string>& others,
                            const BBS& bbs, const RUN_RESULT& first, const std::string& sysop,
                            bool mute = false) {
  std::string problems;
  auto say = [&](const std::string& what) { problems += "  " + what + "\n"; };
  if (first.exit_code != 0 && first.exit_code != 1)
    say("exit " + std::to_string(first.exit_code) + " (signal " + std::to_string(first.signal) + ")");
  const std::vector<std::string> lines = glimra_lines(first.err);
  if (first.exit_code != 0 && lines.empty() && !mute) say("no line on standard error says why");
  UNMADE unmade;
  FAULTS f;
  const LEFT_UNDONE left = read_left_undone(first.err, facts.sysop);
  add_unmade(facts, snapshot(bbs), left, unmade, f);
  // Counts the lines leave to the next start are short until it runs.
  UNMADE before_rerun = unmade;
  add_deferred(facts, snapshot(bbs), left, before_rerun, f);
  check_changes(facts, others, bbs, before_rerun, first.exit_code == 0, f);
  if (!f.empty()) say("after the run: " + f.str());
  if (first.exit_code == 0 || !problems.empty()) {
    if (!problems.empty()) problems += "  its standard error: " + first.err + "\n";
    return problems;
  }

  // A month the failed run finished stays done: the rerun refuses it.
  FAULTS unfinished;
  check_changes(facts, others, bbs, before_rerun, true, unfinished);
  if (first.err.find("delete GLIMRA.DAT") != std::string::npos)
    std::filesystem::remove(bbs.glimra + "/GLIMRA.DAT");
  const RUN_RESULT again = run_program({GLIMRA_BIN}, bbs.glimra, run_env(bbs, sysop), 120);
  const bool refused_as_done = again.exit_code == 1 &&
                               again.err.find("Already processed") != std::string::npos &&
                               unfinished.empty();
  if (again.exit_code != 0 && !refused_as_done)
    say("the rerun ended " + std::to_string(again.exit_code) + ": " + again.err);
  FAULTS rerun;
  check_changes(facts, others, bbs, unmade, again.exit_code == 0, rerun);
  if (!rerun.empty()) say("after the rerun: " + rerun.str());
  if (!problems.empty()) problems += "  the first run's standard error: " + first.err + "\n";
  return problems;
}

class FaultSweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!file_present(STRACE) || sizeof(void*) != 8) return;
    sample = new TEMP_DIR;
    made = make_sample(sample->path, 40, 2, 7);
  }
  static void TearDownTestSuite() { delete sample; }
  static TEMP_DIR* sample;
  static std::string made;
};
TEMP_DIR* FaultSweep::sample = nullptr;
std::string FaultSweep::made;

TEST_F(FaultSweep, EveryKindOfCallFailingAnywhereLeavesOnlyWhatTheLinesSay) {
  if (!file_present(STRACE)) GTEST_SKIP() << "strace is not installed";
  if (sizeof(void*) != 8) GTEST_SKIP() << "the call kinds are those of a 64-bit program";
  ASSERT_EQ(made, "");

  std::string all_kinds;
  for (const KIND& k : kinds) all_kinds += std::string(all_kinds.empty() ? "" : ",") + k.call;
  std::map<std::string, CALLS> calls;
  {
    TEMP_DIR copy;
    copy_tree(sample->path, copy.path);
    const BBS bbs(copy.path);
    const RUN_RESULT clean =
        run_program({STRACE, "-f", "-qq", "-y", "-o", copy / "trace", "-e", "trace=" + all_kinds,
                     GLIMRA_SHORT_RETRY_BIN},
                    bbs.glimra, run_env(bbs, ""));
    ASSERT_EQ(clean.exit_code, 0) << clean.out << clean.err;
    calls = count_calls(read_file(copy / "trace"));
    ASSERT_FALSE(calls["pwrite64"].posting.empty()) << "no posting found in the trace";
  }

  std::vector<FAULT_CASE> cases;
  for (const KIND& k : kinds) {
    const CALLS& c = calls[k.call];
    const int own = c.total - c.before_own;
    if (own <= 0) continue;
    std::set<int> spread;
    for (int i = 0; i < SPREAD; ++i) spread.insert(c.before_own + 1 + int(long(own - 1) * i / (SPREAD - 1)));
    for (const char* error : k.errors) {
      const bool eintr = std::string(error) == "EINTR";
      std::set<int> points = spread;
      // The first batch's calls: EIO every way, the others once.
      if (!eintr) points.insert(c.posting.begin(), c.posting.end());
      for (int n : points) {
        const bool in_posting = std::find(c.posting.begin(), c.posting.end(), n) != c.posting.end();
        cases.push_back({k.call, error, n, false});
        if (!eintr && (std::string(error) == "EIO" || !in_posting)) cases.push_back({k.call, error, n, true});
      }
    }
  }

  int failed = 0;
  double slowest = 0;
  std::string slowest_case;
  std::string report;
  for (const FAULT_CASE& c : cases) {
    TEMP_DIR copy;
    copy_tree(sample->path, copy.path);
    const BBS bbs(copy.path);
    const RUN_FACTS facts(bbs);
    const std::map<std::string, std::string> others = untouched_files(bbs);
    const auto start = std::chrono::steady_clock::now();
    const std::string trace = copy / "fault.trace";
    const RUN_RESULT first = run_program(
        {STRACE, "-f", "-qq", "-o", trace, "-e", std::string("trace=") + c.call, "-e",
         "inject=" + c.name(), GLIMRA_SHORT_RETRY_BIN},
        bbs.glimra, run_env(bbs, ""), 120);
    // A fault on standard error itself (the run's last line, say) leaves no
    // line that could say why.
    const bool stderr_refused = c.call == "write" && injected_on_stderr(read_file(trace));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > slowest) {
      slowest = seconds;
      slowest_case = c.name();
    }
    const std::string problems =
        check_and_rerun(facts, others, bbs, first, "",
                        (c.persistent && c.call == "write") || stderr_refused);
    if (!problems.empty() && ++failed <= 40) report += c.name() + ":\n" + problems;
  }
  std::printf("%zu fault cases ran (%d failed); the slowest, %s, took %.1f s\n", cases.size(),
              failed, slowest_case.c_str(), slowest);
  EXPECT_EQ(failed, 0) << report;
}

// A node holds a record or a file end a posting needs, past the wait of the
// short-retry build (5 rounds of 3 attempts 100 ms apart).
struct HOLD_CASE {
  const char* name;
  const char* file;  // under TRIBBS
  int record_size;
  const char* record;  // "sender", "recipient_spm", or a number
};

const HOLD_CASE hold_cases[] = {
    // The sender is the last user, so the pass has read his record before
    // the first posting needs it only if he were earlier: it is not.
    {"senders_user_record", "MWORK/USERS.DAT", 1024, "sender"},
    {"recipients_waiting_count", "MWORK/USERS.SPM", 13, "recipient_spm"},
    {"bbs_total", "SYSDAT1.DAT", 4096, "1"},
    {"conference_record", "MWORK/MCONF.DAT", 1024, "1"},
    {"text_file_end", "MWORK/M0001.TXT", 1, "1"},
    {"header_file_end", "MWORK/M0001.HDR", 1024, "1"},
};

class HeldPastTheWait : public ::testing::TestWithParam<HOLD_CASE> {};

TEST_P(HeldPastTheWait, LeavesOnlyWhatTheLinesSay) {
  const HOLD_CASE& c = GetParam();
  TEMP_DIR dir;
  ASSERT_EQ(make_sample(dir.path, 40, 2, 7), "");
  const BBS bbs(dir.path);
  // Made by the BBS, empty: the node locks where the first message goes.
  if (std::string(c.file).find("MWORK/M0001") == 0) write_file(bbs.tribbs + "/" + c.file, "");
  RUN_FACTS facts(bbs);
  ASSERT_GE(facts.anniversary.size(), 2u);
  const USER& last = facts.users.back();
  ASSERT_FALSE(facts.anniversary.count(last.number));
  facts.sysop = last.name;
  facts.sysop_number = last.number;
  const std::map<std::string, std::string> others = untouched_files(bbs);
  std::string record = c.record;
  if (record == "sender") record = str(last.number);
  if (record == "recipient_spm")
    record = str(facts.spm_record(*facts.anniversary.begin(), facts.settings.conference));

  CHILD node = spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "hold", c.file, str(c.record_size), record,
                      "30000"},
                     {});
  ASSERT_TRUE(wait_for_line(node, "held", 30)) << node.err;
  const RUN_RESULT first =
      run_program({GLIMRA_SHORT_RETRY_BIN}, bbs.glimra, run_env(bbs, last.name), 120);
  kill(node.pid, SIGKILL);
  finish(node, 10);
  EXPECT_EQ(first.exit_code, 1) << first.out << first.err;
  const std::string problems = check_and_rerun(facts, others, bbs, first, last.name);
  EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(Records, HeldPastTheWait, ::testing::ValuesIn(hold_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
