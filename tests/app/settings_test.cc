/*
 * Checks how scan_settings turns the text of a settings file into the fields of a RunContext and a
 * list of notices. Eight values are read in a fixed order: directory, private answer, conference,
 * level, display file, move answer and two row colours. They come from a stream split at white
 * space, so characters one value leaves behind go to the next, and several table rows trace such
 * shifts. The whole-scan tests put a scanner over text in memory, scan once into a fresh
 * RunContext and compare the results. The last test calls the number and word scans directly, to
 * fix what a failed number consumes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"

namespace {

// A table row holds the text to scan and the state expected afterwards. Fields the scan finds no
// value for keep their defaults, so the row for an empty file lists 1 for the conference, 0 for
// the level and empty strings.
struct SETTINGS_CASE {
  const char* name;
  std::string file;
  // Left empty in the over-long row, where FillsTheFields works out the expected directory itself.
  const char* bbs_dir;
  const char* bbs_drive;
  bool private_flag;
  int conference;
  int new_level;
  const char* display_file;
  // 1 when the character taken is Y or y. N, another character or no answer at all gives 0.
  int move_display;
  const char* row_colour_a;
  const char* row_colour_b;
  std::vector<std::string> notices;  // in order, each naming the line it concerns
};

// 3 + 97 = 100 characters, 20 more than the directory field keeps. It has to stand above the
// table: both are built at start-up in the order they are written, and the over-long row copies
// this string.
const std::string long_dir = "C:\\" + std::string(97, 'A');

const SETTINGS_CASE cases[] = {
    {"plain", "C:\\TRIBBS\nY\n3\n20\nANNIV.BBS\nY\n@X0E\n@X0B\n",
     "C:\\TRIBBS", "C:", true, 3, 20, "ANNIV.BBS", 1, "@X0E", "@X0B", {}},
    {"blank lines and leading blanks",
     "\n\n  C:\\TRIBBS\n\n   Y\n\n 3\n\t20\n\n ANNIV.BBS\n Y\n  @X0E\n\n@X0B\n\n",
     "C:\\TRIBBS", "C:", true, 3, 20, "ANNIV.BBS", 1, "@X0E", "@X0B", {}},
    {"DOS line ends already turned into LF, lone CRs as white space",
     "C:\\TRIBBS\r\rN\r3\r20\rANNIV.BBS\rn\r@X0E\r@X0B",
     "C:\\TRIBBS", "C:", false, 3, 20, "ANNIV.BBS", 0, "@X0E", "@X0B", {}},
    // Scan 2 takes the B of "BBS"; 3 and 4 meet "BS" and keep their defaults.
    {"a path with a blank shifts every later value",
     "C:\\TRI BBS\nY\n3\n20\nANNIV.BBS\nY\n@X0E\n@X0B\n",
     "C:\\TRI", "C:", false, 1, 0, "BS", 1, "3", "20",
     {"GLIMRA.CFG line 1 holds `C:\\TRI BBS`: took C:\\TRI; `BBS` became line 2's value",
      "GLIMRA.CFG line 3 holds `3`, where the first row colour should be a colour code such as "
      "@X0E: it goes into the display report as it is",
      "GLIMRA.CFG line 4 holds `20`, where the second row colour should be a colour code such as "
      "@X0B: it goes into the display report as it is"}},
    {"lower-case y is private", "D:\\BBS\ny\n2\n5\nA.BBS\ny\n@X0E\n@X0B\n",
     "D:\\BBS", "D:", true, 2, 5, "A.BBS", 1, "@X0E", "@X0B", {}},
    // "Yes": Y private, "es" stops both numbers, scan 5 takes "es"; row b is cut.
    {"Yes leaves the numbers and gives es to the file name",
     "E:\\BBS\nYes\n3\n20\nANNIV.BBS\nY\n@X0E\n@X0B\n",
     "E:\\BBS", "E:", true, 1, 0, "es", 0, "20", "ANNIV",
     {"GLIMRA.CFG line 2 holds `Yes`: took Y; `es` became line 3's value",
      "GLIMRA.CFG line 5: the second row colour was cut to 5 characters",
      "GLIMRA.CFG line 3 holds `3`, where the move answer should be Y or N: the display report "
      "is not moved",
      "GLIMRA.CFG line 4 holds `20`, where the first row colour should be a colour code such as "
      "@X0E: it goes into the display report as it is"}},
    {"a word where the conference is expected",
     "F:\\BBS\nN\nten\n20\nANNIV.BBS\nN\n@X0E\n@X0B\n",
     "F:\\BBS", "F:", false, 1, 0, "ten", 0, "0", "ANNIV",
     {"GLIMRA.CFG line 3 holds `ten`: took no number; `ten` became line 4's value",
      "GLIMRA.CFG line 4 holds `20`: took 2; `0` became line 7's value",
      "GLIMRA.CFG line 5: the second row colour was cut to 5 characters"}},
    {"a sign is taken with the number", "C:\\BBS\nN\n+4\n-7\nX.BBS\nN\n@X0E\n@X0B\n",
     "C:\\BBS", "C:", false, 4, -7, "X.BBS", 0, "@X0E", "@X0B", {}},
    {"short file keeps the defaults", "C:\\TRIBBS\nY\n",
     "C:\\TRIBBS", "C:", true, 1, 0, "", 0, "", "", {}},
    {"empty file", "", "", "", false, 1, 0, "", 0, "", "", {}},
    {"only white space", "\n \n\t\n", "", "", false, 1, 0, "", 0, "", "", {}},
    {"over-long values are cut without shifting the rest",
     long_dir + "\nY\n3\n20\nVERYLONGNAME1234.BBS\nY\n@X0E123\n@X0B456\n",
     "", "C:", true, 3, 20, "VERYLONGNAME12", 1, "@X0E1", "@X0B4",
     {"GLIMRA.CFG line 1: the BBS directory was cut to 80 characters",
      "GLIMRA.CFG line 5: the display file name was cut to 14 characters",
      "GLIMRA.CFG line 7: the first row colour was cut to 5 characters",
      "GLIMRA.CFG line 8: the second row colour was cut to 5 characters"}},
    {"16-bit limits are kept", "C:\\BBS\nN\n32767\n-32768\nA\nN\n@X0E\n@X0B\n",
     "C:\\BBS", "C:", false, 32767, -32768, "A", 0, "@X0E", "@X0B", {}},
    {"numbers beyond 16 bits keep the defaults and are consumed",
     "C:\\BBS\nN\n99999999999999999999\n-40000\nA\nN\n@X0E\n@X0B\n",
     "C:\\BBS", "C:", false, 1, 0, "A", 0, "@X0E", "@X0B", {}},
    // The typo is named where it is, not at the later values it shifts.
    {"a letter after a number", "C:\\TRIBBS\nY\n3\n2O\nANNIV.BBS\nY\n@X0E\n@X0B\n",
     "C:\\TRIBBS", "C:", true, 3, 2, "O", 0, "NNIV.", "Y",
     {"GLIMRA.CFG line 4 holds `2O`: took 2; `O` became line 5's value",
      "GLIMRA.CFG line 5 holds `ANNIV.BBS`: took A; `NNIV.BBS` became line 7's value",
      "GLIMRA.CFG line 5: the first row colour was cut to 5 characters",
      "GLIMRA.CFG line 6 holds `Y`, where the second row colour should be a colour code such as "
      "@X0B: it goes into the display report as it is"}},
    {"lines are counted as the file holds them, blank ones too",
     "\nC:\\TRIBBS\n\nY\n3\n2O\nX.BBS\nN\n@X0E\n@X0B\n",
     "C:\\TRIBBS", "C:", true, 3, 2, "O", 0, ".BBS", "N",
     {"GLIMRA.CFG line 6 holds `2O`: took 2; `O` became the display file name",
      "GLIMRA.CFG line 7 holds `X.BBS`: took X; `.BBS` became the first row colour",
      "GLIMRA.CFG line 8 holds `N`, where the second row colour should be a colour code such as "
      "@X0B: it goes into the display report as it is"}},
    {"a sign alone", "C:\\BBS\nN\n-\n5\nA\nN\n@X0E\n@X0B\n",
     "C:\\BBS", "C:", false, 1, 5, "A", 0, "@X0E", "@X0B",
     {"GLIMRA.CFG line 3 holds `-`: took no number; the conference stays 1"}},
    {"more on the last line", "C:\\BBS\nN\n1\n5\nA\nN\n@X0E\n@X0B @X0C  \n",
     "C:\\BBS", "C:", false, 1, 5, "A", 0, "@X0E", "@X0B",
     {"GLIMRA.CFG line 8 holds `@X0B @X0C`: took @X0B; `@X0C` was not used"}},
    {"a long line is shown shortened", "C:\\TRIBBS " + std::string(100, 'Q') + "\n",
     "C:\\TRIBBS", "C:", false, 1, 0, "QQQQQQQQQQQQQQ", 0, "", "",
     {"GLIMRA.CFG line 1 holds `C:\\TRIBBS QQQQQQQQQQQ...`: took C:\\TRIBBS; `QQQQQQQQQQQQQ...` "
      "became line 2's value",
      "GLIMRA.CFG line 1: the display file name was cut to 14 characters"}},
    {"lower-case drive letter gives no drive", "c:\\tribbs\nN\n1\n1\nA\nN\n@X0E\n@X0B\n",
     "c:\\tribbs", "", false, 1, 1, "A", 0, "@X0E", "@X0B", {}},
    {"only C to F are changed to", "G:\\TRIBBS\nN\n1\n1\nA\nN\n@X0E\n@X0B\n",
     "G:\\TRIBBS", "", false, 1, 1, "A", 0, "@X0E", "@X0B", {}},
};

class SettingsScan : public testing::TestWithParam<SETTINGS_CASE> {};

TEST_P(SettingsScan, FillsTheFields) {
  const SETTINGS_CASE& c = GetParam();
  // A new RunContext and an empty notice list for each row keep the results of one row out of the
  // next.
  RunContext run{};
  // The scanner gets a pointer and a length. The text belongs to the table, so it outlives the
  // scan.
  SCANNER in = scanner_over_text(c.file.data(), c.file.size());
  SETTINGS_NOTICES notices{};
  scan_settings(in, run, notices);
  std::string expected_dir = c.bbs_dir;
  if (std::string(c.name).rfind("over-long", 0) == 0) expected_dir = long_dir.substr(0, 80);
  EXPECT_EQ(run.bbs_dir, expected_dir);
  // The expected value is a plain pointer, so the text has to be compared with STREQ; EXPECT_EQ on
  // two C strings would compare addresses.
  EXPECT_STREQ(run.bbs_drive, c.bbs_drive);
  EXPECT_EQ(run.private_flag, c.private_flag);
  EXPECT_EQ(run.conference, c.conference);
  EXPECT_EQ(run.new_level, c.new_level);
  EXPECT_STREQ(run.display_file, c.display_file);
  EXPECT_EQ(run.move_display, c.move_display);
  EXPECT_STREQ(run.row_colour_a, c.row_colour_a);
  EXPECT_STREQ(run.row_colour_b, c.row_colour_b);
  std::vector<std::string> got;
  for (int i = 0; i < notices.count; ++i) got.push_back(notices.line[i]);
  EXPECT_EQ(got, c.notices);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsScan, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<SETTINGS_CASE>& info) {
                           // GoogleTest wants parameter names that are unique and made of letters,
                           // digits and underscores, so "16-bit limits are kept" becomes
                           // 16_bit_limits_are_kept. Two row names that differ only in punctuation
                           // would clash here.
                           std::string name;
                           // The cast matters because isalnum is undefined for negative values,
                           // which a plain char above 127 can be.
                           for (const char* p = info.param.name; *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Numbers beyond 16 bits on lines 3 and 4 are kept aside for the run to stop
// on; a number within them, or no number at all, is taken as before.
TEST(SettingsNumbers, BeyondSixteenBitsAreUnfit) {
  struct CASE {
    // Chooses which number is under test: 3 puts the value in the conference, 4 in the level.
    int line;
    const char* value;
    bool unfit;
    int field;  // the field after the scan
  } cases[] = {
      {3, "32767", false, 32767},  {3, "32768", true, 1},   {3, "-32768", false, -32768},
      {3, "-32769", true, 1},      {3, "99999999999999999999999", true, 1},
      {3, "-", false, 1},          {4, "32767", false, 32767}, {4, "32768", true, 0},
      {4, "-32768", false, -32768}, {4, "-32769", true, 0}, {4, "+40000", true, 0},
      {4, "+", false, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ": " + c.value);
    // The line not under test gets a good number, 2 for the conference or 7 for the level, so that
    // the second check below can show that a bad neighbour leaves it alone. For {4, "32768"} the
    // file holds 2 and 32768, and the scan must give conference 2 and level 0.
    const std::string file = std::string("C:\\BBS\nN\n") + (c.line == 3 ? c.value : "2") + "\n" +
                             (c.line == 4 ? c.value : "7") + "\nA\nN\n@X0E\n@X0B\n";
    RunContext run{};
    SCANNER in = scanner_over_text(file.data(), file.size());
    SETTINGS_NOTICES notices{};
    scan_settings(in, run, notices);
    EXPECT_EQ(c.line == 3 ? run.conference : run.new_level, c.field);
    EXPECT_EQ(c.line == 3 ? run.new_level : run.conference, c.line == 3 ? 7 : 2);
    EXPECT_STREQ(run.display_file, "A");  // nothing shifted
    // An ASSERT, because the lines below read unfit[0], which means something only when an entry
    // was stored.
    ASSERT_EQ(notices.unfit_count, c.unfit ? 1 : 0);
    if (!c.unfit) continue;
    EXPECT_EQ(notices.unfit[0].line, c.line);
    // The number of the value equals the number of its line here, since the file built above has
    // one value on each line and no blank lines.
    EXPECT_EQ(notices.unfit[0].value, c.line);
    const std::string shown = notices.unfit[0].text;
    // A long number is kept as its first 20 characters and three dots; the short ones must come
    // back whole, sign included.
    if (std::strlen(c.value) < 20) {
      EXPECT_EQ(shown, c.value);
    } else {
      EXPECT_EQ(shown, "99999999999999999999...");
    }
  }
}

// Widths count CP437 characters: "ÅRSDAG" plus ".BBS" fits the 14 of the
// display file name only after the conversion.
TEST(SettingsText, Utf8FileIsScannedInCp437) {
  // The first two rows hold the same settings in both encodings and must give the same bytes.
  // ÅRSDAGEN12.BBS is 15 bytes in UTF-8 but 14 characters in CP437, so it fits without a notice; a
  // second Å makes it 15 characters, and the last S is cut with one notice. The UTF-8 row starts
  // with a byte order mark, which must not end up in the directory. Its literal is split after the
  // mark because the C that follows would be read as another hex digit.
  struct CASE {
    const char* name;
    std::string file;
    const char* bbs_dir;
    const char* display_file;
    int notices;
  } cases[] = {
      {"UTF-8", "\xEF\xBB\xBF" "C:\\F\xC3\x96RENING\nN\n1\n20\n\xC3\x85RSDAGEN12.BBS\nN\n@X0E\n@X0B\n",
       "C:\\F\x99RENING", "\x8FRSDAGEN12.BBS", 0},
      {"CP437", "C:\\F\x99RENING\nN\n1\n20\n\x8FRSDAGEN12.BBS\nN\n@X0E\n@X0B\n", "C:\\F\x99RENING",
       "\x8FRSDAGEN12.BBS", 0},
      {"too long in CP437 too", "C:\\X\nN\n1\n20\n\xC3\x85\xC3\x85RSDAGEN12.BBS\nN\n@X0E\n@X0B\n", "C:\\X",
       "\x8F\x8FRSDAGEN12.BB", 1},
  };
  // The reference is not const, so data() below hands over a writable buffer.
  for (CASE& c : cases) {
    SCOPED_TRACE(c.name);
    RunContext run{};
    SCANNER in = scanner_over_settings_text(c.file.data(), c.file.size(), false);
    SETTINGS_NOTICES notices{};
    scan_settings(in, run, notices);
    EXPECT_STREQ(run.bbs_dir, c.bbs_dir);
    EXPECT_STREQ(run.display_file, c.display_file);
    // The last value of the file: if it is right, nothing before it shifted the rest.
    EXPECT_STREQ(run.row_colour_b, "@X0B");
    EXPECT_EQ(notices.count, c.notices);
  }
}

// A failed number pushes back only the character that failed, as the C
// library does: the sign before it is gone.
TEST(NumberScan, SignWithoutDigitsLosesTheSign) {
  // The first number scan consumes the minus, fails on x and puts x back. The word scan then gets
  // x alone, and the next number scan skips the blank and stores 5.
  const std::string text = "-x 5";
  SCANNER in = scanner_over_text(text.data(), text.size());
  // 9 appears nowhere in the text, so finding it again after the failure shows that the variable
  // was not written.
  int16_t value = 9;
  EXPECT_EQ(scan_int16(in, value), SCAN_RESULT::no_match);
  EXPECT_EQ(value, 9);
  char word[8];
  EXPECT_EQ(scan_word(in, word, sizeof word), SCAN_RESULT::stored);
  EXPECT_STREQ(word, "x");
  EXPECT_EQ(scan_int16(in, value), SCAN_RESULT::stored);
  EXPECT_EQ(value, 5);
  // Running out of text is reported apart from meeting a wrong character, which gave no_match
  // above.
  EXPECT_EQ(scan_int16(in, value), SCAN_RESULT::end_of_input);
}

}  // namespace
