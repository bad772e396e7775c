// What the run accepts without stopping but the sysop should know: each kind
// of warning in both forms of glimra --check, the verdict "would go through,
// with N warnings" and exit 0, and exit 1 with --strict; the run itself goes
// through. Under faketime, on 15 May 1996 (check_support.h).
#include <gtest/gtest.h>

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
     "GLIMRA.TXT holds no text: every anniversary message would be empty"},
    {"blank lines only", [](CHECK_BBS& b) { write_file(b.glimra + "/GLIMRA.TXT", "\r\n  \r\n\x1a"); },
     "GLIMRA.TXT holds no text: every anniversary message would be empty"},
    {"an emoji and a dash in the message text",
     [](CHECK_BBS& b) {
       write_file(b.glimra + "/GLIMRA.TXT",
                  "Happy anniversary!\r\nFrom all of us \xe2\x80\x94 the sysop \xf0\x9f\x8e\x89\r\n");
     },
     "GLIMRA.TXT: 2 characters have no CP437 form and become \"?\": U+2014 on line 2, U+1F389 on line 2"},
    {"an emoji in the sysop's name",
     [](CHECK_BBS& b) { b.env["GLIMRA_SYSOP"] = "Joe Sysop \xf0\x9f\x98\x80"; },
     "GLIMRA_SYSOP: 1 character has no CP437 form and becomes \"?\": U+1F600"},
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

}  // namespace
