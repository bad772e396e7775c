/*
 * Writes the display and the plain report into a temporary drive C: and compares their bytes with
 * golden files or with rows built by hand. A report goes through start, its rows and finish, and
 * its text is read back after finish, which closes the file. Bare report names land in the
 * fixture's starting directory, so loops that reuse a name rely on start emptying the older file.
 * Tests that vary the BBS name derive the expected text from the golden empty report.
 */
#include "reports/display_report.h"
#include "reports/plain_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "reports/dos_fixture.h"
#include "support/golden.h"
#include "support/support.h"

namespace {

const LOCAL_TIME MARCH_7 = {1996, 3, 7, 9, 5, 2};

std::string blanks(size_t n) { return std::string(n, ' '); }

// 28 characters just fill the name column, which one blank follows; 29 overrun it and push the
// rest of the row right.
const std::string NAME_28 = "Abcdefghijklmnopqrstuvwxyz12";
const std::string NAME_29 = "Bartholomew Quincy Fitzgerald";
// 23 characters, the full width of the town column.
const std::string TOWN_23 = "Lake Wobegon, Minnesota";

struct ROW {
  std::string name, town, date;
  int32_t number;
};

// The numbers 99, 100 and 1000 stand where the plain report's trailing blanks go from 7 to 6 to 5.
// The texts above must stay defined before this array, which copies them during initialisation.
const ROW THREE_ROWS[] = {
    {NAME_28, "Springfield, IL", "03/15/90", 99},
    {NAME_29, ", ", "03/01/89", 100},
    {"Al Bundy", TOWN_23, "03/31/95", 1000},
};

// The golden reports of a run on 7 March 1996 at 09:05:02 for "Test BBS",
// whose display report names the BBS on its second line, padded to 38.
const char THREE_ROWS_PLAIN[] = "reports/three_rows/MARCH.96";
const char THREE_ROWS_DISPLAY[] = "reports/three_rows/ANNIV.BBS";
const char EMPTY_PLAIN[] = "reports/empty/MARCH.96";
const char EMPTY_DISPLAY[] = "reports/empty/ANNIV.BBS";
const size_t FIRST_ROW = 7;  // the line after the seven of the header

// The empty display report of another BBS name: `name_and_padding` in place of
// "Test BBS" and its 30 blanks.
std::string empty_display_for(const std::string& name_and_padding) {
  std::string report = golden(EMPTY_DISPLAY);
  const std::string test_bbs = "@X9A Test BBS" + blanks(30) + "@X1F";
  const size_t at = report.find(test_bbs);
  // An ASSERT cannot be used in a function that returns a value, so a missing name is recorded
  // here and the golden text goes back unaltered.
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) {
    report.replace(at, test_bbs.size(), "@X9A " + name_and_padding + "@X1F");
  }
  return report;
}

// A fresh drive for each test, with the process started in C:\GLIMRA. `home` is built from
// `drives` and so must be declared after it.
struct ReportTest : ::testing::Test {
  DOS_DRIVES drives{"GLIMRA"};
  std::string home = drives.c_root + "/GLIMRA";
};

TEST_F(ReportTest, ThreeRowsByteForByte) {
  // Older files of the same names are emptied, not appended to.
  write_file(home + "/ANNIV.BBS", std::string(5000, 'x'));
  write_file(home + "/MARCH.96", std::string(5000, 'x'));

  DISPLAY_REPORT display;
  TEXT_FILE plain;
  EXPECT_TRUE(start_display_report(display, "", "ANNIV.BBS", "@X0E", "@X0A", "Test BBS", MARCH_7));
  EXPECT_TRUE(start_plain_report(plain, "", "MARCH", "96", "Test BBS", MARCH_7));
  for (const ROW& row : THREE_ROWS) {
    write_display_row(display, row.name.c_str(), row.town.c_str(), row.date.c_str(), row.number);
    write_plain_row(plain, row.name.c_str(), row.town.c_str(), row.date.c_str(), row.number);
  }
  // The number of rows is passed in by the caller and has to agree with the rows written above.
  EXPECT_TRUE(finish_display_report(display, 3, "v. 1.0"));
  EXPECT_TRUE(finish_plain_report(plain, 3, "v. 1.0"));
  EXPECT_FALSE(display.file.is_open);
  EXPECT_FALSE(plain.is_open);

  const std::string plain_text = read_file(home + "/MARCH.96");
  EXPECT_EQ(plain_text, golden(THREE_ROWS_PLAIN));
  EXPECT_EQ(read_file(home + "/ANNIV.BBS"), golden(THREE_ROWS_DISPLAY));

  // The columns of the layout: town at 30, date at 57, number at 70.
  const std::string first_row = line_at(plain_text, FIRST_ROW);
  // find() counts from 0, so column 30 is offset 29. The first row serves here because its name
  // fits the column and moves nothing.
  EXPECT_EQ(first_row.find("Springfield"), 29u);
  EXPECT_EQ(first_row.find("03/15/90"), 56u);
  EXPECT_EQ(first_row.find("99"), 69u);
}

TEST_F(ReportTest, EmptyRunHasHeaderAndFooterOnly) {
  DISPLAY_REPORT display;
  TEXT_FILE plain;
  EXPECT_TRUE(start_display_report(display, "", "ANNIV.BBS", "@X0E", "@X0A", "Test BBS", MARCH_7));
  EXPECT_TRUE(start_plain_report(plain, "", "MARCH", "96", "Test BBS", MARCH_7));
  EXPECT_TRUE(finish_display_report(display, 0, "v. 1.0"));
  EXPECT_TRUE(finish_plain_report(plain, 0, "v. 1.0"));
  EXPECT_EQ(read_file(home + "/MARCH.96"), golden(EMPTY_PLAIN));
  EXPECT_EQ(read_file(home + "/ANNIV.BBS"), golden(EMPTY_DISPLAY));
}

TEST_F(ReportTest, PlainFileNameIsMonthDotYear) {
  TEXT_FILE plain;
  // The month differs from the one in MARCH_7 on purpose: the file name must come from the texts
  // given, not from the clock time.
  EXPECT_TRUE(start_plain_report(plain, "", "SEPTEM", "96", "Test BBS", MARCH_7));
  EXPECT_TRUE(finish_plain_report(plain, 0, "v. 1.0"));
  EXPECT_TRUE(file_present(home + "/SEPTEM.96"));
  char name[16];
  plain_report_name("SEPTEM", "96", name, sizeof name);
  EXPECT_STREQ(name, "SEPTEM.96");
}

TEST_F(ReportTest, BlanksAfterUserNumber) {
  struct CASE {
    int32_t number;
    // The blanks go by thresholds, not by the number's width: 7 below 100, 6 below 1000, 5 from
    // there on. So 1 and 99 both get 7. The pair 32767 and 32768 shows that a number past 16
    // signed bits prints unchanged.
    size_t plain_blanks;
  } cases[] = {{1, 7}, {99, 7}, {100, 6}, {999, 6}, {1000, 5}, {9999, 5}, {10000, 5}, {32767, 5},
               {32768, 5}, {100000, 5}};
  for (const CASE& c : cases) {
    DISPLAY_REPORT display;
    TEXT_FILE plain;
    EXPECT_TRUE(start_display_report(display, "", "ANNIV.BBS", "", "", "Test BBS", MARCH_7));
    EXPECT_TRUE(start_plain_report(plain, "", "MARCH", "96", "Test BBS", MARCH_7));
    write_display_row(display, "Al", "X, Y", "03/01/90", c.number);
    write_plain_row(plain, "Al", "X, Y", "03/01/90", c.number);
    EXPECT_TRUE(finish_display_report(display, 1, "v. 1.0"));
    EXPECT_TRUE(finish_plain_report(plain, 1, "v. 1.0"));

    std::string number = "     " + std::to_string(c.number);
    std::string plain_row = line_at(read_file(home + "/MARCH.96"), FIRST_ROW);
    // "Al" and 27 blanks make 29 characters, the town with its blanks and the gap 27 more, so the
    // date starts at offset 56.
    EXPECT_EQ(plain_row, "Al" + blanks(27) + "X, Y" + blanks(20) + "   03/01/90" + number +
                             blanks(c.plain_blanks) + "\r\n")
        << c.number;
    // The display row ends in four blanks whatever the number's size.
    std::string display_row = line_at(read_file(home + "/ANNIV.BBS"), FIRST_ROW);
    // Empty row colours: the row begins with the name itself.
    EXPECT_EQ(display_row, "Al" + blanks(27) + "X, Y" + blanks(20) + "   03/01/90" + number +
                               blanks(4) + "\r\n")
        << c.number;
  }
}

TEST_F(ReportTest, BbsNameIsPaddedToThirtyEightInDisplayHeader) {
  struct CASE {
    // The padding is 38 less the name's length, and none from 38 on: a name of 50 is written
    // whole, not cut.
    std::string name, padding;
  } cases[] = {{"", blanks(38)},
               {"Ten Chars!", blanks(28)},
               {std::string(37, 'N'), blanks(1)},
               {std::string(38, 'N'), ""},
               {std::string(50, 'N'), ""}};
  for (const CASE& c : cases) {
    DISPLAY_REPORT display;
    EXPECT_TRUE(start_display_report(display, "", "ANNIV.BBS", "@X0E", "@X0A", c.name.c_str(), MARCH_7));
    EXPECT_TRUE(finish_display_report(display, 0, "v. 1.0"));
    EXPECT_EQ(read_file(home + "/ANNIV.BBS"), empty_display_for(c.name + c.padding))
        << c.name.size();
  }
}

TEST_F(ReportTest, RowColoursAlternateFromColourA) {
  DISPLAY_REPORT display;
  EXPECT_TRUE(start_display_report(display, "", "ANNIV.BBS", "@X1E", "@X2A", "B", MARCH_7));
  // Odd rows take the first colour and even rows the second.
  for (int32_t i = 1; i <= 4; i++) write_display_row(display, "N", "T", "03/01/90", i);
  EXPECT_TRUE(finish_display_report(display, 4, "v. 1.0"));
  std::string text = read_file(home + "/ANNIV.BBS");
  size_t row = FIRST_ROW;
  for (const char* colour : {"@X1E", "@X2A", "@X1E", "@X2A"}) {
    // Four characters of colour code and the name's first letter, so nothing may stand between
    // them.
    EXPECT_EQ(line_at(text, row).substr(0, 5), std::string(colour) + "N") << row;
    row++;
  }
}

TEST_F(ReportTest, TextsAreReadNoFurtherThanTheirFieldWidths) {
  // Exactly the fields' sizes, with no terminator: a read past them is caught
  // by the address sanitizer, a write past them shows in the bytes.
  std::unique_ptr<char[]> name(new char[81]);
  std::unique_ptr<char[]> town(new char[32]);
  std::unique_ptr<char[]> date(new char[10]);
  std::unique_ptr<char[]> colour(new char[6]);
  std::unique_ptr<char[]> bbs(new char[51]);
  std::memset(name.get(), 'n', 81);
  std::memset(town.get(), 't', 32);
  std::memset(date.get(), 'd', 10);
  std::memset(colour.get(), 'c', 6);
  std::memset(bbs.get(), 'b', 51);

  DISPLAY_REPORT display;
  TEXT_FILE plain;
  EXPECT_TRUE(start_display_report(display, "", "ANNIV.BBS", colour.get(), colour.get(), bbs.get(), MARCH_7));
  EXPECT_TRUE(start_plain_report(plain, "", "MARCH", "96", bbs.get(), MARCH_7));
  write_display_row(display, name.get(), town.get(), date.get(), 5);
  write_plain_row(plain, name.get(), town.get(), date.get(), 5);
  EXPECT_TRUE(finish_display_report(display, 1, "v. 1.0"));
  EXPECT_TRUE(finish_plain_report(plain, 1, "v. 1.0"));

  // One byte less than each array is expected: 80 of 81, 31 of 32, 9 of 10. Overlong texts still
  // keep the single blank after them.
  std::string fields = std::string(80, 'n') + " " + std::string(31, 't') + " " + "   " +
                       std::string(9, 'd') + "     5";
  std::string plain_text = read_file(home + "/MARCH.96");
  EXPECT_EQ(line_at(plain_text, FIRST_ROW),
            fields + blanks(7) + "\r\n");
  std::string display_text = read_file(home + "/ANNIV.BBS");
  EXPECT_EQ(line_at(display_text, FIRST_ROW),
            "ccccc" + fields + blanks(4) + "\r\n");
}

TEST_F(ReportTest, ReportsThatCannotBeCreatedWriteNothing) {
  // A directory stands where the plain report would go; the display file
  // names a directory that does not exist; a name too long for its field is
  // refused rather than cut.
  make_dirs(home + "/MARCH.96");
  const char* display_names[] = {"NOWHERE\\ANNIV.BBS", "", "ANNIVERSARY.BBS"};
  for (const char* display_name : display_names) {
    DISPLAY_REPORT display;
    TEXT_FILE plain;
    // With no display name no report is wanted, so start and finish succeed though the file stays
    // closed. The other two names must fail at both calls.
    const bool none_asked = display_name[0] == '\0';
    EXPECT_EQ(start_display_report(display, "", display_name, "@X0E", "@X0A", "Test BBS", MARCH_7),
              none_asked)
        << display_name;
    EXPECT_FALSE(start_plain_report(plain, "", "MARCH", "96", "Test BBS", MARCH_7));
    EXPECT_FALSE(display.file.is_open) << display_name;
    EXPECT_FALSE(plain.is_open);
    // Rows sent to a report that never opened must do no harm, as callers need not check first.
    write_display_row(display, "Al", "X, Y", "03/01/90", 1);
    write_plain_row(plain, "Al", "X, Y", "03/01/90", 1);
    EXPECT_EQ(finish_display_report(display, 1, "v. 1.0"), none_asked) << display_name;
    EXPECT_FALSE(finish_plain_report(plain, 1, "v. 1.0"));
  }
  EXPECT_FALSE(file_present(home + "/NOWHERE"));
  EXPECT_FALSE(file_present(home + "/ANNIVERSARY.BBS"));
  // The name cut to eight letters, as DOS would shorten it, must not appear either.
  EXPECT_FALSE(file_present(home + "/ANNIVERS.BBS"));
  struct stat st;
  // The directory in the way must still be one, neither removed nor replaced by the failed start.
  ASSERT_EQ(stat((home + "/MARCH.96").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(ReportTest, DisplayFileMayNameAnotherDirectoryOfTheDrive) {
  DISPLAY_REPORT display;
  EXPECT_TRUE(start_display_report(display, "", "..\\A.BBS", "", "", "B", MARCH_7));
  EXPECT_TRUE(finish_display_report(display, 0, "v. 1.0"));
  // From C:\GLIMRA the path leads up to the drive's root. The row colours given differ from the
  // golden run's, which changes nothing in a report without rows.
  EXPECT_EQ(read_file(drives.c_root + "/A.BBS"), empty_display_for("B" + blanks(37)));
}

}  // namespace
