// GLIMRA.CFG short of a line: the run stops before it changes anything and
// says which line, and glimra --check lists the same as a problem. A value of
// the wrong form is a warning, and the run goes through. Under faketime, on
// 15 May 1996 (check_support.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/check_support.h"
#include "support/support.h"

namespace {

const std::vector<std::string> sample_lines = {"C:\\TRIBBS", "Y", "1", "20", "ANNIV.BBS", "Y",
                                               "@X0E", "@X0B"};

void write_lines(const CHECK_BBS& bbs, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  write_file(bbs.glimra + "/GLIMRA.CFG", text);
}

bool has_line_starting(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0 || text.find("\n" + start) != std::string::npos;
}

// What each line left out is said as: the line that can be seen to hold the
// next one's value, or the end of the file.
struct LEFT_OUT_CASE {
  int left_out;
  const char* said;
};

const LEFT_OUT_CASE left_out_cases[] = {
    {1, "GLIMRA.CFG line 1 holds `Y`, where the BBS directory should be a path such as "
        "C:\\TRIBBS: a line seems to be missing above line 1"},
    // Reported: the private answer took the conference, the conference the level.
    {2, "GLIMRA.CFG line 2 holds `1`, where the private answer should be Y or N: a line seems "
        "to be missing above line 2"},
    {3, "GLIMRA.CFG line 4 holds `ANNIV.BBS`, where the new level should be a number: a line "
        "seems to be missing above line 4"},
    {4, "GLIMRA.CFG line 4 holds `ANNIV.BBS`, where the new level should be a number: a line "
        "seems to be missing above line 4"},
    {5, "GLIMRA.CFG line 6 holds `@X0E`, where the move answer should be Y or N: a line seems "
        "to be missing above line 6"},
    // Reported: "@X0E" became the move answer and the report stayed unmoved.
    {6, "GLIMRA.CFG line 6 holds `@X0E`, where the move answer should be Y or N: a line seems "
        "to be missing above line 6"},
    {7, "GLIMRA.CFG ends before line 8, where the second row colour should be a colour code "
        "such as @X0B: a line seems to be missing above line 8"},
    // Reported: no warning at all.
    {8, "GLIMRA.CFG ends before line 8, where the second row colour should be a colour code "
        "such as @X0B: a line seems to be missing above line 8"},
};

class SettingsLineLeftOut : public testing::TestWithParam<LEFT_OUT_CASE> {};

TEST_P(SettingsLineLeftOut, StopsTheRunAndTheCheckAlike) {
  const LEFT_OUT_CASE& c = GetParam();
  CHECK_BBS bbs(12, 5);
  std::vector<std::string> lines = sample_lines;
  lines.erase(lines.begin() + (c.left_out - 1));
  write_lines(bbs, lines);

  const FACTS facts = check_both(bbs, 1);
  EXPECT_FALSE(facts.would_run);
  // The first problem, in the text and the JSON alike: what the run stops on.
  ASSERT_FALSE(facts.problems.empty());
  EXPECT_EQ(facts.problems[0], std::string("[settings] ") + c.said);

  const auto before = safe_tree(bbs.root);
  const RUN_RESULT run = bbs.run();
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_TRUE(has_line_starting(run.err, std::string("glimra: ") + c.said +
                                             ": correct it and run again; nothing was changed"))
      << run.err;
  // On the screen in the program's words, fitted to its rows.
  EXPECT_NE(run.out.find("GLIMRA.CFG "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Nothing was changed."), std::string::npos) << run.out;
  // Nothing changed: no report, no user, GLIMRA.DAT put back as it was (none).
  EXPECT_TRUE(safe_tree(bbs.root) == before) << run.out;
}

INSTANTIATE_TEST_SUITE_P(EachLine, SettingsLineLeftOut, testing::ValuesIn(left_out_cases),
                         [](const testing::TestParamInfo<LEFT_OUT_CASE>& info) {
                           return "line_" + std::to_string(info.param.left_out);
                         });

// A value of the wrong form that moves no line: a warning in --check and on
// the run's screen, and the month goes through on the DOS program's reading.
TEST(SettingsWrongForm, IsAWarningAndTheRunGoesThrough) {
  struct CASE {
    int line;
    const char* holds;
    const char* warning;
  } cases[] = {
      {7, "@Y0E", "GLIMRA.CFG line 7 holds `@Y0E`, where the first row colour should be a colour "
                  "code such as @X0E: it goes into the display report as it is"},
      {2, "P", "GLIMRA.CFG line 2 holds `P`, where the private answer should be Y or N: the "
               "messages are posted public"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.holds);
    CHECK_BBS bbs(12, 5);
    std::vector<std::string> lines = sample_lines;
    lines[c.line - 1] = c.holds;
    write_lines(bbs, lines);
    const FACTS facts = check_both(bbs, 0);
    EXPECT_EQ(facts.warnings, std::vector<std::string>{c.warning});
    EXPECT_TRUE(facts.problems.empty()) << testing::PrintToString(facts.problems);
    const RUN_RESULT run = bbs.run();
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    // Under the banner, on the two rows it may take.
    EXPECT_EQ(screen_row(run.out, 2) + " " + screen_row(run.out, 3), c.warning) << run.out;
  }
}

}  // namespace
