#include <gtest/gtest.h>

#include <string>

#include "app/settings.h"

namespace {

struct SETTINGS_CASE {
  const char* name;
  std::string file;
  const char* bbs_dir;
  const char* bbs_drive;
  bool private_flag;
  int conference;
  int new_level;
  const char* display_file;
  int move_display;
  const char* row_colour_a;
  const char* row_colour_b;
  int notices;
};

const std::string long_dir = "C:\\" + std::string(97, 'A');

const SETTINGS_CASE cases[] = {
    {"plain", "C:\\TRIBBS\nY\n3\n20\nANNIV.BBS\nY\n@X0E\n@X0B\n",
     "C:\\TRIBBS", "C:", true, 3, 20, "ANNIV.BBS", 1, "@X0E", "@X0B", 0},
    {"blank lines and leading blanks",
     "\n\n  C:\\TRIBBS\n\n   Y\n\n 3\n\t20\n\n ANNIV.BBS\n Y\n  @X0E\n\n@X0B\n\n",
     "C:\\TRIBBS", "C:", true, 3, 20, "ANNIV.BBS", 1, "@X0E", "@X0B", 0},
    {"DOS line ends already turned into LF, lone CRs as white space",
     "C:\\TRIBBS\r\rN\r3\r20\rANNIV.BBS\rn\r@X0E\r@X0B",
     "C:\\TRIBBS", "C:", false, 3, 20, "ANNIV.BBS", 0, "@X0E", "@X0B", 0},
    // Scan 2 takes the B of "BBS"; 3 and 4 meet "BS" and keep their defaults.
    {"a path with a blank shifts every later value",
     "C:\\TRI BBS\nY\n3\n20\nANNIV.BBS\nY\n@X0E\n@X0B\n",
     "C:\\TRI", "C:", false, 1, 0, "BS", 1, "3", "20", 0},
    {"lower-case y is private", "D:\\BBS\ny\n2\n5\nA.BBS\ny\n@X0E\n@X0B\n",
     "D:\\BBS", "D:", true, 2, 5, "A.BBS", 1, "@X0E", "@X0B", 0},
    // "Yes": Y private, "es" stops both numbers, scan 5 takes "es"; row b is cut.
    {"Yes leaves the numbers and gives es to the file name",
     "E:\\BBS\nYes\n3\n20\nANNIV.BBS\nY\n@X0E\n@X0B\n",
     "E:\\BBS", "E:", true, 1, 0, "es", 0, "20", "ANNIV", 1},
    {"a word where the conference is expected",
     "F:\\BBS\nN\nten\n20\nANNIV.BBS\nN\n@X0E\n@X0B\n",
     "F:\\BBS", "F:", false, 1, 0, "ten", 0, "0", "ANNIV", 1},
    {"a sign is taken with the number", "C:\\BBS\nN\n+4\n-7\nX.BBS\nN\n@X0E\n@X0B\n",
     "C:\\BBS", "C:", false, 4, -7, "X.BBS", 0, "@X0E", "@X0B", 0},
    {"short file keeps the defaults", "C:\\TRIBBS\nY\n",
     "C:\\TRIBBS", "C:", true, 1, 0, "", 0, "", "", 0},
    {"empty file", "", "", "", false, 1, 0, "", 0, "", "", 0},
    {"only white space", "\n \n\t\n", "", "", false, 1, 0, "", 0, "", "", 0},
    {"over-long values are cut without shifting the rest",
     long_dir + "\nY\n3\n20\nVERYLONGNAME1234.BBS\nY\n@X0E123\n@X0B456\n",
     "", "C:", true, 3, 20, "VERYLONGNAME12", 1, "@X0E1", "@X0B4", 4},
    {"16-bit limits are kept", "C:\\BBS\nN\n32767\n-32768\nA\nN\nB\nC\n",
     "C:\\BBS", "C:", false, 32767, -32768, "A", 0, "B", "C", 0},
    {"numbers beyond 16 bits keep the defaults and are consumed",
     "C:\\BBS\nN\n99999999999999999999\n-40000\nA\nN\nB\nC\n",
     "C:\\BBS", "C:", false, 1, 0, "A", 0, "B", "C", 2},
    {"lower-case drive letter gives no drive", "c:\\tribbs\nN\n1\n1\nA\nN\nB\nC\n",
     "c:\\tribbs", "", false, 1, 1, "A", 0, "B", "C", 0},
    {"only C to F are changed to", "G:\\TRIBBS\nN\n1\n1\nA\nN\nB\nC\n",
     "G:\\TRIBBS", "", false, 1, 1, "A", 0, "B", "C", 0},
};

class SettingsScan : public testing::TestWithParam<SETTINGS_CASE> {};

TEST_P(SettingsScan, FillsTheFields) {
  const SETTINGS_CASE& c = GetParam();
  RunContext run{};
  SCANNER in = scanner_over_text(c.file.data(), c.file.size());
  SETTINGS_NOTICES notices{};
  scan_settings(in, run, notices);
  std::string expected_dir = c.bbs_dir;
  if (std::string(c.name).rfind("over-long", 0) == 0) expected_dir = long_dir.substr(0, 80);
  EXPECT_EQ(run.bbs_dir, expected_dir);
  EXPECT_STREQ(run.bbs_drive, c.bbs_drive);
  EXPECT_EQ(run.private_flag, c.private_flag);
  EXPECT_EQ(run.conference, c.conference);
  EXPECT_EQ(run.new_level, c.new_level);
  EXPECT_STREQ(run.display_file, c.display_file);
  EXPECT_EQ(run.move_display, c.move_display);
  EXPECT_STREQ(run.row_colour_a, c.row_colour_a);
  EXPECT_STREQ(run.row_colour_b, c.row_colour_b);
  EXPECT_EQ(notices.count, c.notices);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsScan, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<SETTINGS_CASE>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(SettingsNotices, NameTheValueAndWhatWasKept) {
  const std::string file = "C:\\BBS\nN\n1\n70000\nA\nN\nB\nC\n";
  RunContext run{};
  SCANNER in = scanner_over_text(file.data(), file.size());
  SETTINGS_NOTICES notices{};
  scan_settings(in, run, notices);
  ASSERT_EQ(notices.count, 1);
  EXPECT_STREQ(notices.line[0], "GLIMRA.CFG: the new level (line 4) is out of range; it stays 0");
}

// A failed number pushes back only the character that failed, as the C
// library does: the sign before it is gone.
TEST(NumberScan, SignWithoutDigitsLosesTheSign) {
  const std::string text = "-x 5";
  SCANNER in = scanner_over_text(text.data(), text.size());
  int16_t value = 9;
  EXPECT_EQ(scan_int16(in, value), SCAN_RESULT::no_match);
  EXPECT_EQ(value, 9);
  char word[8];
  EXPECT_EQ(scan_word(in, word, sizeof word), SCAN_RESULT::stored);
  EXPECT_STREQ(word, "x");
  EXPECT_EQ(scan_int16(in, value), SCAN_RESULT::stored);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(scan_int16(in, value), SCAN_RESULT::end_of_input);
}

}  // namespace
