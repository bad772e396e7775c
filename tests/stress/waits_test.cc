// A node holding any region the run needs is waited for as long as a node
// holding a user record: past one round of attempts the run still waits and
// goes on when the region is let go, and a region held for good ends the run
// after the same time, whatever it is and whichever lock the node takes.
// The short-retry build makes a round 3 attempts 100 ms apart.
#include <gtest/gtest.h>

#include <signal.h>

#include <iterator>
#include <ostream>
#include <string>

#include "stress/stress_support.h"

using namespace stress;

namespace {

struct REGION_CASE {
  const char* name;
  const char* file;   // under TRIBBS; {c} is the configured conference
  int record_size;
  int record;         // 0: the second anniversary user's; -1: after the end;
                      // -2: his mail record in the configured conference
  const char* words;  // on the screen when the region stays held
};

const REGION_CASE regions[] = {
    {"user_record", "MWORK/USERS.DAT", 1024, 0, "USERS.DAT stayed locked by another program"},
    {"conference_record", "MWORK/MCONF.DAT", 1024, 1,
     "MCONF.DAT stayed locked by another program"},
    {"system_record", "SYSDAT1.DAT", 4096, 1, "SYSDAT1.DAT stayed locked by another program"},
    {"mail_count_record", "MWORK/USERS.SPM", 13, -2, "USERS.SPM stayed locked by another program"},
    {"text_end", "MWORK/M{c}.TXT", 1, -1, "M{c}.TXT: another program keeps it locked"},
    {"header_end", "MWORK/M{c}.HDR", 1024, -1, "M{c}.HDR: another program keeps it locked"},
};

struct WAIT_CASE {
  REGION_CASE region;
  bool ofd;  // the node's lock: OFD (as smbd's), else classic POSIX (as wineserver's)
};

void PrintTo(const WAIT_CASE& c, std::ostream* os) {
  *os << c.region.name << (c.ofd ? " (OFD lock)" : " (POSIX lock)");
}

std::vector<WAIT_CASE> all_cases() {
  std::vector<WAIT_CASE> cases;
  for (const REGION_CASE& r : regions)
    for (bool ofd : {false, true}) cases.push_back({r, ofd});
  return cases;
}

std::string with_conference(std::string text, int conference) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", conference);
  for (size_t at; (at = text.find("{c}")) != std::string::npos;) text.replace(at, 3, number);
  return text;
}

class RegionWait : public ::testing::TestWithParam<WAIT_CASE> {
 protected:
  void SetUp() override { ASSERT_EQ(make_sample(dir.path, 60, 2, 7), ""); }

  // Starts a node holding the case's region for hold_ms, then the run.
  CHILD run_against_node(const WAIT_CASE& c, int hold_ms) {
    RUN_FACTS facts(bbs);
    EXPECT_GE(facts.anniversary.size(), 2u);
    const int second = *std::next(facts.anniversary.begin());
    std::string record = str(c.region.record);
    if (c.region.record == 0) record = str(second);
    if (c.region.record == -1) record = "end";
    if (c.region.record == -2) record = str(facts.spm_record(second, facts.settings.conference));
    file = with_conference(c.region.file, facts.settings.conference);
    std::vector<std::string> argv = {GLIMRA_NODE_SIM_BIN, bbs.tribbs,      "hold", file,
                                     str(c.region.record_size), record, str(hold_ms)};
    if (c.ofd) argv.push_back("ofd");
    node = spawn(argv, {});
    EXPECT_TRUE(wait_for_line(node, "held", 30)) << node.err;
    SPAWN_OPTIONS options;
    options.cwd = bbs.glimra;
    options.env = glimra_env(bbs);
    CHILD glimra = spawn({GLIMRA_SHORT_RETRY_BIN}, options);
    finish(glimra, 90);
    kill(node.pid, SIGKILL);
    finish(node, 10);
    words = with_conference(c.region.words, facts.settings.conference);
    return glimra;
  }

  TEMP_DIR dir;
  BBS bbs{dir.path};
  CHILD node;
  std::string file, words;
};

// Held for three rounds: a wait of one round would end the run.
TEST_P(RegionWait, PastOneRoundIsWaitedOut) {
  CHILD glimra = run_against_node(GetParam(), 900);
  EXPECT_EQ(glimra.exit_code, 0) << file << "\n" << glimra.out << glimra.err;
  EXPECT_NE(glimra.out.find("Now Returning To:"), std::string::npos) << glimra.out;
}

// Held for good: five rounds of 300 ms, 1.5 s counted, for every region.
TEST_P(RegionWait, HeldForGoodEndsTheRunAfterTheSameWait) {
  CHILD glimra = run_against_node(GetParam(), 60000);
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  EXPECT_NE(screen_words(glimra.out).find(words), std::string::npos) << glimra.out;
  EXPECT_NE(glimra.err.find("another program held the record through every attempt, 1 s in all"),
            std::string::npos)
      << glimra.err;
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionWait, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) {
                           return std::string(info.param.region.name) +
                                  (info.param.ofd ? "_ofd" : "_posix");
                         });

}  // namespace
