// An interrupted system call (EINTR) changes nothing a run does: strace makes
// every call of one kind fail once with EINTR (the 1st, 3rd, 5th ... call of
// the program's own, the loader's left alone), and the run must end as a run
// without it does, byte for byte in the BBS and on the screen. The lock
// probe's and the message ends' locks are fcntl calls like every other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "stress/stress_support.h"

using namespace stress;

namespace {

const char* const STRACE = "/usr/bin/strace";

// The kinds of call a run makes (as strace names them on this host), and
// which of the program's own calls of the kind fail: "+2" every other one,
// from the first; else the one numbered.
struct CALL_CASE {
  const char* call;
  int nth;  // 0: every other one
};
const CALL_CASE calls[] = {
    {"openat", 0},     {"close", 0},  {"read", 0},      {"write", 0},  {"pread64", 0},
    {"pwrite64", 0},   {"fcntl", 0},  {"newfstatat", 0}, {"fdatasync", 0}, {"fsync", 0},
    {"rename", 0},     {"unlink", 0}, {"getdents64", 0}, {"chdir", 0},  {"getcwd", 0},
    {"flock", 0},      {"fchown", 0}, {"lchown", 0},    {"access", 0},
    // Made inside the C library's realpath, which starts over from the first
    // component after a failure: every other one would fail it for good.
    {"readlink", 1},   {"readlink", 4},
};

// The BBS's files and the program's marker, without the times a run writes
// (a run may cross a minute): the headers' posting time, and of the display
// report only its size.
std::string outcome(const BBS& bbs) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(bbs.tribbs)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = read_file(entry.path().string());
    if (entry.path().extension() == ".HDR")
      for (size_t at = 0; at + 1024 <= bytes.size(); at += 1024)
        bytes.replace(at + 264, 31, 31, '#');
    if (entry.path().parent_path().filename() == "DISPLAY") bytes = std::to_string(bytes.size());
    files[entry.path().string().substr(bbs.root.size())] = bytes;
  }
  std::string all;
  for (const auto& [name, bytes] : files) all += name + "\n" + bytes + "\n";
  return all + read_file(bbs.glimra + "/GLIMRA.DAT");
}

struct RUN {
  RUN_RESULT result;
  std::string files;
};

class Eintr : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!file_present(STRACE) || sizeof(void*) != 8) return;
    sample = new TEMP_DIR;
    made = make_sample(sample->path, 40, 2, 11);
    if (!made.empty()) return;
    // No message files yet: the first posting creates both.
    for (int c = 1; c <= 2; ++c) {
      std::filesystem::remove(BBS(sample->path).hdr(c));
      std::filesystem::remove(BBS(sample->path).txt(c));
    }
    plain = new RUN(run_copy({}));
    first_own_call = own_calls_start(plain_trace);
  }
  static void TearDownTestSuite() {
    delete plain;
    delete sample;
  }

  // A fresh copy of the sample, run under strace with `strace_args`.
  static RUN run_copy(const std::vector<std::string>& strace_args) {
    TEMP_DIR copy;
    copy_tree(sample->path, copy.path);
    const BBS bbs(copy.path);
    std::vector<std::string> argv = {STRACE, "-f", "-qq", "-o", copy / "trace"};
    argv.insert(argv.end(), strace_args.begin(), strace_args.end());
    argv.push_back(GLIMRA_BIN);
    auto env = traced_env(bbs);
    env["TZ"] = "UTC0";  // no time-zone file read: the calls are the program's
    RUN run;
    run.result = run_program(argv, bbs.glimra, env);
    run.files = outcome(bbs);
    if (strace_args.empty()) plain_trace = read_file(copy / "trace");
    return run;
  }

  // For each kind of call, how many the loader made before the program's
  // first (its check of the standard descriptors, fcntl(0, F_GETFD)).
  static std::map<std::string, int> own_calls_start(const std::string& trace) {
    std::map<std::string, int> before;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      const size_t name_at = line.find_first_not_of("0123456789 ");
      if (name_at == std::string::npos) continue;
      const std::string call = line.substr(name_at, line.find('(', name_at) - name_at);
      if (line.find("fcntl(0, F_GETFD)", name_at) == name_at) {
        found_start = true;
        return before;
      }
      ++before[call];
    }
    return before;
  }

  static TEMP_DIR* sample;
  static std::string made;
  static RUN* plain;
  static std::string plain_trace;
  static std::map<std::string, int> first_own_call;
  static bool found_start;
};

TEMP_DIR* Eintr::sample = nullptr;
std::string Eintr::made;
RUN* Eintr::plain = nullptr;
std::string Eintr::plain_trace;
std::map<std::string, int> Eintr::first_own_call;
bool Eintr::found_start = false;

TEST_F(Eintr, OnEachKindOfCallChangesNoOutcome) {
  if (!file_present(STRACE)) GTEST_SKIP() << "strace is not installed";
  // A 32-bit program makes other calls for the same work (fcntl64, _llseek,
  // statx): the kinds below are those of a 64-bit one.
  if (sizeof(void*) != 8) GTEST_SKIP() << "the call kinds are those of a 64-bit program";
  ASSERT_EQ(made, "");
  ASSERT_TRUE(found_start) << "the program's first call was not found in\n" << plain_trace;
  ASSERT_EQ(plain->result.exit_code, 0) << plain->result.out << plain->result.err;
  for (const CALL_CASE& c : calls) {
    SCOPED_TRACE(std::string(c.call) + (c.nth == 0 ? " every other" : " " + std::to_string(c.nth)));
    const int start = first_own_call[c.call] + (c.nth == 0 ? 1 : c.nth);
    const std::string when = std::to_string(start) + (c.nth == 0 ? "+2" : "");
    const RUN run = run_copy({"-e", std::string("trace=") + c.call, "-e",
                              std::string("inject=") + c.call + ":error=EINTR:when=" + when});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    EXPECT_EQ(run.result.err, plain->result.err);  // the summary line alone
    EXPECT_EQ(run.result.out, plain->result.out);
    const auto differ = std::mismatch(run.files.begin(), run.files.end(), plain->files.begin(),
                                      plain->files.end());
    EXPECT_TRUE(run.files == plain->files)
        << "the BBS's files differ from a run without EINTR at byte "
        << (differ.first - run.files.begin()) << ", after: "
        << run.files.substr(0, size_t(differ.first - run.files.begin())).substr(
               run.files.rfind("\n/", size_t(differ.first - run.files.begin())) + 1, 80);
  }
}

}  // namespace
