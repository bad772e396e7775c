// What the run accepts without stopping but the sysop should know: each kind
// of warning in both forms of glimra --check, the verdict "would go through,
// with N warnings" and exit 0, and exit 1 with --strict; the run itself goes
// through. Under faketime, on 15 May 1996 (check_support.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "e2e/check_support.h"
#include "support/support.h"

namespace {

struct WARNING_CASE {
  const char* name;
  void (*make)(CHECK_BBS&);
  const char* warning;  // the start of a warning it gives (a shift may give more)
  bool run_too = true;  // the real run as well (not with full-length pauses)
};

void settings_text(CHECK_BBS& b, const std::string& text) { write_file(b.glimra + "/GLIMRA.CFG", text); }

const WARNING_CASE warning_cases[] = {
    {"Yes on line 2 shifts every later value",
     [](CHECK_BBS& b) {
       settings_text(b, "C:\\TRIBBS\r\nYes\r\n1\r\n20\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n");
     },
     "GLIMRA.CFG line 2 holds `Yes`: took Y; `es` became line 3's value"},
    {"2O on line 4 takes 2 and names the display file O",
     [](CHECK_BBS& b) {
       settings_text(b, "C:\\TRIBBS\r\nY\r\n1\r\n2O\r\nY\r\n@X0E\r\n@X0B\r\n");
     },
     "GLIMRA.CFG line 4 holds `2O`: took 2; `O` became line 5's value"},
    {"a colour cut to its field",
     [](CHECK_BBS& b) {
       settings_text(b, "C:\\TRIBBS\r\nY\r\n1\r\n20\r\nANNIV.BBS\r\nY\r\n@X0E0E\r\n@X0B\r\n");
     },
     "GLIMRA.CFG line 7: the first row colour was cut to 5 characters"},
    {"an empty message text", [](CHECK_BBS& b) { write_file(b.glimra + "/GLIMRA.TXT", ""); },
     "GLIMRA.TXT holds no text: every anniversary message is posted empty"},
    {"blank lines only", [](CHECK_BBS& b) { write_file(b.glimra + "/GLIMRA.TXT", "\r\n  \r\n\x1a"); },
     "GLIMRA.TXT holds no text: every anniversary message is posted empty"},
    {"an emoji and a dash in the message text",
     [](CHECK_BBS& b) {
       write_file(b.glimra + "/GLIMRA.TXT",
                  "Happy anniversary!\r\nFrom all of us \xe2\x80\x94 the sysop \xf0\x9f\x8e\x89\r\n");
     },
     "GLIMRA.TXT: 2 characters have no CP437 form and become \"?\": U+2014 on line 2, U+1F389 on line 2"},
    {"an emoji in the sysop's name",
     [](CHECK_BBS& b) { b.env["GLIMRA_SYSOP"] = "Joe Sysop \xf0\x9f\x98\x80"; },
     "GLIMRA_SYSOP: 1 character has no CP437 form and becomes \"?\": U+1F600"},
    {"a data file the start-up creates",
     [](CHECK_BBS& b) { std::filesystem::remove(b.mwork + "/USERS.SPF"); },
     "C:\\TRIBBS\\MWORK\\USERS.SPF was not there: the data-file start-up creates it empty"},
    {"a sysop who is no user of the BBS",
     [](CHECK_BBS& b) { b.env["GLIMRA_SYSOP"] = "Nobody Known"; },
     "The sysop \"Nobody Known\" is in neither USERS.IDX nor ALIAS.IDX"},
    {"a pause scale that is no number", [](CHECK_BBS& b) { b.env["GLIMRA_PAUSE_SCALE"] = "1e9"; },
     "GLIMRA_PAUSE_SCALE=\"1e9\" is not a non-negative number; pauses keep their full length", false},
};

class CheckWarning : public testing::TestWithParam<WARNING_CASE> {};

TEST_P(CheckWarning, IsListedTheRunGoesThroughAndStrictFails) {
  const WARNING_CASE& c = GetParam();
  CHECK_BBS bbs(12, 5);
  bbs.settings("1", "20");
  c.make(bbs);

  const FACTS facts = check_both(bbs, 0);
  bool listed = false;
  for (const std::string& w : facts.warnings) listed = listed || w.rfind(c.warning, 0) == 0;
  EXPECT_TRUE(listed) << testing::PrintToString(facts.warnings);
  EXPECT_TRUE(facts.problems.empty());
  const size_t n = facts.warnings.size();
  EXPECT_NE(bbs.check().out.find("\nThe run would go through, with " + std::to_string(n) +
                                 (n == 1 ? " warning.\n" : " warnings.\n")),
            std::string::npos);

  const FACTS strict = check_both(bbs, 1, {"--strict"});
  EXPECT_EQ(strict.warnings, facts.warnings);
  EXPECT_TRUE(strict.would_run) << "--strict changes the exit code, not the verdict";

  if (!c.run_too) return;
  const RUN_RESULT run = bbs.run();
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // The run's own log says each warning the look listed, one line each.
  for (const std::string& w : facts.warnings)
    EXPECT_NE(run.err.find("glimra: warning: " + w + "\n"), std::string::npos)
        << "the run did not say: " << w << "\n" << run.err;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CheckWarning, testing::ValuesIn(warning_cases),
                         [](const testing::TestParamInfo<WARNING_CASE>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Several at once are counted, and a clean sample has none.
TEST(CheckWarnings, AreCountedInTheVerdict) {
  CHECK_BBS bbs(12, 5);
  bbs.settings("1", "20");
  EXPECT_TRUE(check_both(bbs, 0, {"--strict"}).warnings.empty());
  EXPECT_NE(bbs.check().out.find("\nThe run would go through.\n"), std::string::npos);
  write_file(bbs.glimra + "/GLIMRA.TXT", "");
  bbs.env["GLIMRA_PAUSE_SCALE"] = "fast";
  const FACTS facts = check_both(bbs, 0);
  EXPECT_EQ(facts.warnings.size(), 2u) << testing::PrintToString(facts.warnings);
  const RUN_RESULT text = bbs.check({"--check", "--strict"});
  EXPECT_EQ(text.exit_code, 1);
  EXPECT_NE(text.out.find("\nThe run would go through, with 2 warnings.\n"
                          "  --strict: a warning fails the check (exit code 1)\n"),
            std::string::npos)
      << text.out;
}

// As a timer or cron runs it: no terminal, standard output and standard
// error in one log. The warnings come after the screen, each on its line.
TEST(CheckWarnings, TheRunsLogHasThemAfterTheScreen) {
  CHECK_BBS bbs(12, 5);
  bbs.settings("1", "20");
  write_file(bbs.glimra + "/GLIMRA.TXT", "");
  bbs.env["GLIMRA_SYSOP"] = "Nobody Known";
  const RUN_RESULT log = run_program(
      {"/bin/sh", "-c", "exec /usr/bin/faketime -f \"$0\" \"$1\" 2>&1 </dev/null", MAY_1996,
       bbs.program},
      bbs.glimra,
      {{"GLIMRA_DRIVE_C", bbs.root}, {"GLIMRA_PAUSE_SCALE", "0"}, {"GLIMRA_SYSOP", "Nobody Known"},
       {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  EXPECT_EQ(log.exit_code, 0) << log.out;
  const size_t empty = log.out.find(
      "\nglimra: warning: GLIMRA.TXT holds no text: every anniversary message is posted empty\n");
  const size_t sysop = log.out.find("\nglimra: warning: The sysop \"Nobody Known\" is in neither");
  ASSERT_NE(empty, std::string::npos) << log.out;
  ASSERT_NE(sysop, std::string::npos) << log.out;
  // Nothing of the screen after the first warning: only the program's lines.
  std::istringstream after(log.out.substr(std::min(empty, sysop) + 1));
  for (std::string line; std::getline(after, line);)
    EXPECT_EQ(line.rfind("glimra: ", 0), 0u) << "a line of the screen after the warnings: " << line
                                             << "\n" << log.out;
}

}  // namespace
