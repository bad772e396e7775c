// A GLIMRA.CFG short of a line stops the run; a value of the wrong form is
// a notice; a well-formed file is read as it always was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "app/settings_forms.h"

namespace {

const std::vector<std::string> good_lines = {"C:\\TRIBBS", "Y", "1", "20", "ANNIV.BBS", "Y",
                                             "@X0E", "@X0B"};

std::string file_of(const std::vector<std::string>& lines) {
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

struct JUDGED {
  RunContext run{};
  SETTINGS_NOTICES notices{};
  std::vector<std::string> unfit;
  std::vector<std::string> notes;
};

JUDGED judged(std::string file) {
  JUDGED j;
  SCANNER in = scanner_over_settings_text(file.data(), file.size(), false);
  scan_settings(in, j.run, j.notices);
  for (int i = 0; i < j.notices.unfit_count; ++i) {
    char text[200];
    settings_unfit_text(j.notices.unfit[i], text, sizeof text);
    j.unfit.push_back(text);
  }
  for (int i = 0; i < j.notices.count; ++i) j.notes.push_back(j.notices.line[i]);
  return j;
}

// Each line left out in turn: the line named is the first one that can be
// seen to hold the next line's value, or where the file ends.
TEST(SettingsLineMissing, EachLineLeftOutInTurnStopsTheRun) {
  const char* const expected[] = {
      "GLIMRA.CFG line 1 holds `Y`, where the BBS directory should be a path such as C:\\TRIBBS: "
      "a line seems to be missing above line 1",
      "GLIMRA.CFG line 2 holds `1`, where the private answer should be Y or N: a line seems to "
      "be missing above line 2",
      "GLIMRA.CFG line 4 holds `ANNIV.BBS`, where the new level should be a number: a line seems "
      "to be missing above line 4",
      "GLIMRA.CFG line 4 holds `ANNIV.BBS`, where the new level should be a number: a line seems "
      "to be missing above line 4",
      // "Y" is a name as good as any: the move answer's line is the first wrong one.
      "GLIMRA.CFG line 6 holds `@X0E`, where the move answer should be Y or N: a line seems to "
      "be missing above line 6",
      "GLIMRA.CFG line 6 holds `@X0E`, where the move answer should be Y or N: a line seems to "
      "be missing above line 6",
      "GLIMRA.CFG ends before line 8, where the second row colour should be a colour code such "
      "as @X0B: a line seems to be missing above line 8",
      "GLIMRA.CFG ends before line 8, where the second row colour should be a colour code such "
      "as @X0B: a line seems to be missing above line 8",
  };
  for (int left_out = 1; left_out <= SETTINGS_VALUES; ++left_out) {
    SCOPED_TRACE("line " + std::to_string(left_out) + " left out");
    std::vector<std::string> lines = good_lines;
    lines.erase(lines.begin() + (left_out - 1));
    const JUDGED j = judged(file_of(lines));
    ASSERT_EQ(j.unfit.size(), 1u);
    EXPECT_EQ(j.notices.unfit[0].kind, UNFIT_KIND::line_missing);
    EXPECT_EQ(j.unfit[0], expected[left_out - 1]);
  }
}

TEST(SettingsLineMissing, ShortAndEmptyFiles) {
  struct CASE {
    const char* name;
    std::string file;
    const char* unfit;
  } cases[] = {
      {"empty", "", "GLIMRA.CFG holds no settings: it should hold eight, one a line, the first "
                    "the BBS directory (a path such as C:\\TRIBBS)"},
      {"blank lines only", "\r\n  \r\n\r\n", "GLIMRA.CFG holds no settings: it should hold eight, "
                                             "one a line, the first the BBS directory (a path such "
                                             "as C:\\TRIBBS)"},
      {"two lines", "C:\\TRIBBS\nY\n",
       "GLIMRA.CFG ends before line 3, where the conference should be a number: a line seems to "
       "be missing above line 3"},
      // Blank lines count as the file's lines.
      {"blank lines between", "C:\\TRIBBS\n\nY\n\n1\n20\nANNIV.BBS\n@X0E\n@X0B\n",
       "GLIMRA.CFG line 8 holds `@X0E`, where the move answer should be Y or N: a line seems to "
       "be missing above line 8"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const JUDGED j = judged(c.file);
    ASSERT_EQ(j.unfit.size(), 1u);
    EXPECT_EQ(j.unfit[0], c.unfit);
  }
}

// Files the DOS program read well, and mistakes that move no line, do not
// stop the run: the values are the DOS reading's.
TEST(SettingsLineMissing, FilesThatAreNotShortOfALineRun) {
  const std::string all_on_one_line = "C:\\TRIBBS Y 1 20 ANNIV.BBS Y @X0E @X0B\n";
  const std::string typo_in_level = file_of({"C:\\TRIBBS", "Y", "1", "2O", "ANNIV.BBS", "Y",
                                             "@X0E", "@X0B"});
  const std::string relative_dir = file_of({"..\\BBS\\TRIBBS", "n", "+3", "-1", "A", "N",
                                            "@x0e", "@X0b"});
  for (const std::string& file : {file_of(good_lines), all_on_one_line, typo_in_level,
                                   relative_dir}) {
    SCOPED_TRACE(file);
    const JUDGED j = judged(file);
    EXPECT_TRUE(j.unfit.empty()) << j.unfit[0];
  }
  const JUDGED good = judged(file_of(good_lines));
  EXPECT_TRUE(good.notes.empty());
  EXPECT_STREQ(good.run.display_file, "ANNIV.BBS");
  EXPECT_EQ(good.run.move_display, 1);
}

// A value of the wrong form on a line of its own: a notice naming the line,
// what it holds and what it should hold; the value is taken as the DOS
// program took it.
TEST(SettingsForms, WrongFormIsANotice) {
  struct CASE {
    int line;
    const char* holds;
    const char* notice;  // null: no notice
  } cases[] = {
      {1, "3", "GLIMRA.CFG line 1 holds `3`, where the BBS directory should be a path such as "
               "C:\\TRIBBS: it is taken as the BBS directory"},
      {2, "X", "GLIMRA.CFG line 2 holds `X`, where the private answer should be Y or N: the "
               "messages are posted public"},
      {2, "n", nullptr},
      {6, "J", "GLIMRA.CFG line 6 holds `J`, where the move answer should be Y or N: the display "
               "report is not moved"},
      {7, "@Y0E", "GLIMRA.CFG line 7 holds `@Y0E`, where the first row colour should be a colour "
                  "code such as @X0E: it goes into the display report as it is"},
      {7, "@X0G", "GLIMRA.CFG line 7 holds `@X0G`, where the first row colour should be a colour "
                  "code such as @X0E: it goes into the display report as it is"},
      {8, "1F", "GLIMRA.CFG line 8 holds `1F`, where the second row colour should be a colour code "
                "such as @X0B: it goes into the display report as it is"},
      {8, "@X1f", nullptr},
      // The display name's own check refuses a name that is no DOS name.
      {5, "ANNIV.BBBS", nullptr},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ": " + c.holds);
    std::vector<std::string> lines = good_lines;
    lines[c.line - 1] = c.holds;
    const JUDGED j = judged(file_of(lines));
    EXPECT_TRUE(j.unfit.empty()) << j.unfit[0];
    if (c.notice == nullptr) {
      EXPECT_TRUE(j.notes.empty()) << j.notes[0];
    } else {
      EXPECT_EQ(j.notes, std::vector<std::string>{c.notice});
    }
  }
}

}  // namespace
