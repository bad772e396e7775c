/*
 * Checks two report writers, one for a display file with @X colour codes and one for plain text,
 * byte for byte against layouts built here by hand. A typical test starts a report, feeds it rows,
 * finishes it and then reads the file back through the host directory that stands for drive C:.
 * The header builders serve twice: as expected text and, by their size, as the offset at which the
 * first row begins. A header change they do not follow therefore breaks the row checks too.
 */
#include "reports/display_report.h"
#include "reports/plain_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "reports/dos_fixture.h"
#include "support/support.h"

namespace {

// Month, day, hour, minute and second are single digits, so the expected "03/07/96 At 09:05:02"
// also proves the zero padding of each.
const LOCAL_TIME MARCH_7 = {1996, 3, 7, 9, 5, 2};

std::string blanks(size_t n) { return std::string(n, ' '); }
std::string crlf(const std::string& line) { return line + "\r\n"; }

// The names lie on both sides of the 28-column field: 28 characters fill it and leave one blank,
// while 29 overrun it and push the rest of the row one column to the right. TOWN_23 fills the town
// field exactly.
const std::string NAME_28 = "Abcdefghijklmnopqrstuvwxyz12";
const std::string NAME_29 = "Bartholomew Quincy Fitzgerald";
const std::string TOWN_23 = "Lake Wobegon, Minnesota";

struct ROW {
  std::string name, town, date;
  int32_t number;
};

// The numbers have two, three and four digits, the lengths at which the blanks after the number in
// the plain report go from 7 to 6 to 5.
const ROW THREE_ROWS[] = {
    {NAME_28, "Springfield, IL", "03/15/90", 99},
    {NAME_29, ", ", "03/01/89", 100},
    {"Al Bundy", TOWN_23, "03/31/95", 1000},
};

// The rows as laid out by hand: a name column of 28 and a town column of 23,
// always at least one blank after each.
const std::string ROW_FIELDS[] = {
    NAME_28 + " " + "Springfield, IL" + blanks(9) + "   03/15/90" + "     99",
    NAME_29 + " " + ", " + blanks(22) + "   03/01/89" + "     100",
    "Al Bundy" + blanks(21) + TOWN_23 + " " + "   03/31/95" + "     1000",
};

// The BBS name ends its line without padding, so the header's size depends on it. A test that
// skips the header by size must pass the same name it gave the report.
std::string plain_header(const std::string& bbs_name) {
  return crlf("                         Glimra! (R)") +
         crlf("                     Brought To You By: " + bbs_name) +
         crlf("                      Report Created On: 03/07/96 At 09:05:02") + crlf("") +
         crlf(std::string(77, '-')) +
         crlf("*     User Name               *    Home Town        * Anniversary * User # *") +
         crlf(std::string(77, '='));
}

// The version is fixed in both footers, so the finish calls have to pass "v. 1.0" for the texts to
// match.
std::string plain_footer(const std::string& total) {
  return crlf(std::string(77, '-')) +
         crlf("                        T O T A L  A N N I V E R S A R Y S  !  --->   " + total) +
         crlf(std::string(77, '-')) + crlf("GLIMRA v. 1.0 ");
}

// Each box character is one byte, not UTF-8, so a line is 4 + 76 + 2 = 82 bytes with its colour
// code and CR LF, and sizes can serve as offsets.
std::string single_box() { return crlf("@X05" + std::string(76, '\xC4')); }
std::string double_box() { return crlf("@X05" + std::string(76, '\xCD')); }

// The caller does the padding: blanks up to 38 characters, or none for a longer name. "Test BBS"
// has 8 characters and so needs 30.
std::string display_header(const std::string& bbs_name_and_padding) {
  return crlf("@CLS@@X1F                       Glimra! (R)                    @X1F") +
         crlf("@X1F                   Brought To You By:@X9A " + bbs_name_and_padding + "@X1F") +
         crlf("@X1F                    Report Created On: 03/07/96 At 09:05:02                 @X1F") +
         crlf("") + single_box() +
         crlf("@X0B*@X0F        User Name       @X0B    *@X0F      Home Town       @X0B*"
              "@X0F Anniversary @X0B* @X0FUser # @X0B*") +
         double_box();
}

std::string display_footer(const std::string& total) {
  return single_box() +
         crlf("                        @X0F T O T A L  A N N I V E R S A R Y S !  --->@X8C   " + total) +
         double_box() + crlf("@X09GLIMRA @X0Bv. 1.0 ") + crlf("@X08@PAUSE@");
}

// Starting in C:\GLIMRA makes the bare file names given to the writers land in home. Members are
// built in order of declaration, so home must stay after drives, whose c_root it reads.
struct ReportTest : ::testing::Test {
  DOS_DRIVES drives{"GLIMRA"};
  std::string home = drives.c_root + "/GLIMRA";
};

TEST_F(ReportTest, ThreeRowsByteForByte) {
  // Older files of the same names are emptied, not appended to.
  write_file(home + "/ANNIV.BBS", std::string(5000, 'x'));
  // 5000 bytes are more than either report here, so an open that did not truncate would leave a
  // tail of x's for the whole-file comparison to find.
  write_file(home + "/MARCH.96", std::string(5000, 'x'));

  DISPLAY_REPORT display;
  TEXT_FILE plain;
  EXPECT_TRUE(start_display_report(display, "ANNIV.BBS", "@X0E", "@X0A", "Test BBS", MARCH_7));
  EXPECT_TRUE(start_plain_report(plain, "MARCH", "96", "Test BBS", MARCH_7));
  // Both reports are open at once and take their rows in turn, so a row that went to the wrong
  // file would show.
  for (const ROW& row : THREE_ROWS) {
    write_display_row(display, row.name.c_str(), row.town.c_str(), row.date.c_str(), row.number);
    write_plain_row(plain, row.name.c_str(), row.town.c_str(), row.date.c_str(), row.number);
  }
  EXPECT_TRUE(finish_display_report(display, 3, "v. 1.0"));
  EXPECT_TRUE(finish_plain_report(plain, 3, "v. 1.0"));
  // Finishing has to close the files, because they are read back next and text still buffered
  // would be missing.
  EXPECT_FALSE(display.file.is_open);
  EXPECT_FALSE(plain.is_open);

  // Number and trailing blanks together take nine columns here: 2 + 7, 3 + 6 and 4 + 5.
  std::string expected_plain = plain_header("Test BBS") + crlf(ROW_FIELDS[0] + blanks(7)) +
                               crlf(ROW_FIELDS[1] + blanks(6)) + crlf(ROW_FIELDS[2] + blanks(5)) +
                               plain_footer("3");
  EXPECT_EQ(read_file(home + "/MARCH.96"), expected_plain);

  // Unlike the plain rows, display rows end in four blanks however long the number is.
  std::string expected_display = display_header("Test BBS" + blanks(30)) +
                                 crlf("@X0E" + ROW_FIELDS[0] + blanks(4)) +
                                 crlf("@X0A" + ROW_FIELDS[1] + blanks(4)) +
                                 crlf("@X0E" + ROW_FIELDS[2] + blanks(4)) + display_footer("3");
  EXPECT_EQ(read_file(home + "/ANNIV.BBS"), expected_display);

  // The columns of the layout: town at 30, date at 57, number at 70.
  size_t row_start = plain_header("Test BBS").size();
  // The columns above count from 1 and find() counts from 0: 28 + 1 = 29 for the town, 29 + 24 + 3
  // = 56 for the date, 56 + 8 + 5 = 69 for the number. They hold for this row because its name
  // does not exceed 28 characters.
  std::string first_row = expected_plain.substr(row_start, 80);
  EXPECT_EQ(first_row.find("Springfield"), 29u);
  EXPECT_EQ(first_row.find("03/15/90"), 56u);
  EXPECT_EQ(first_row.find("99"), 69u);
}

TEST_F(ReportTest, EmptyRunHasHeaderAndFooterOnly) {
  DISPLAY_REPORT display;
  TEXT_FILE plain;
  EXPECT_TRUE(start_display_report(display, "ANNIV.BBS", "@X0E", "@X0A", "Test BBS", MARCH_7));
  EXPECT_TRUE(start_plain_report(plain, "MARCH", "96", "Test BBS", MARCH_7));
  EXPECT_TRUE(finish_display_report(display, 0, "v. 1.0"));
  EXPECT_TRUE(finish_plain_report(plain, 0, "v. 1.0"));
  EXPECT_EQ(read_file(home + "/MARCH.96"), plain_header("Test BBS") + plain_footer("0"));
  EXPECT_EQ(read_file(home + "/ANNIV.BBS"), display_header("Test BBS" + blanks(30)) + display_footer("0"));
}

// Checks the file that is really created as well as the name helper, so the two cannot drift
// apart.
TEST_F(ReportTest, PlainFileNameIsMonthDotYear) {
  TEXT_FILE plain;
  EXPECT_TRUE(start_plain_report(plain, "SEPTEM", "96", "Test BBS", MARCH_7));
  EXPECT_TRUE(finish_plain_report(plain, 0, "v. 1.0"));
  EXPECT_TRUE(file_present(home + "/SEPTEM.96"));
  char name[16];
  plain_report_name("SEPTEM", "96", name, sizeof name);
  EXPECT_STREQ(name, "SEPTEM.96");
}

// The line of one row, the CR LF included, from a report holding only it.
std::string only_row(const std::string& report, size_t header_size) {
  // header_size must be the exact size of the header in that report. One byte off shifts the row,
  // and an offset past the end makes substr throw.
  std::string rest = report.substr(header_size);
  return rest.substr(0, rest.find("\r\n") + 2);
}

TEST_F(ReportTest, BlanksAfterUserNumber) {
  // The plain row has 7 blanks after numbers below 100, 6 below 1000 and 5 from there on, however
  // many digits follow. 32767 and 32768 straddle the limit of a signed 16-bit integer, so a number
  // narrowed to that size would print wrongly.
  struct CASE {
    int32_t number;
    size_t plain_blanks;
  } cases[] = {{1, 7}, {99, 7}, {100, 6}, {999, 6}, {1000, 5}, {9999, 5}, {10000, 5}, {32767, 5},
               {32768, 5}, {100000, 5}};
  for (const CASE& c : cases) {
    // Fresh objects in each round; the start calls empty the files of the round before, so one row
    // follows the header.
    DISPLAY_REPORT display;
    TEXT_FILE plain;
    EXPECT_TRUE(start_display_report(display, "ANNIV.BBS", "", "", "Test BBS", MARCH_7));
    EXPECT_TRUE(start_plain_report(plain, "MARCH", "96", "Test BBS", MARCH_7));
    write_display_row(display, "Al", "X, Y", "03/01/90", c.number);
    write_plain_row(plain, "Al", "X, Y", "03/01/90", c.number);
    EXPECT_TRUE(finish_display_report(display, 1, "v. 1.0"));
    EXPECT_TRUE(finish_plain_report(plain, 1, "v. 1.0"));

    std::string number = "     " + std::to_string(c.number);
    std::string plain_row = only_row(read_file(home + "/MARCH.96"), plain_header("Test BBS").size());
    EXPECT_EQ(plain_row, "Al" + blanks(27) + "X, Y" + blanks(20) + "   03/01/90" + number +
                             blanks(c.plain_blanks) + "\r\n")
        << c.number;
    std::string display_row =
        only_row(read_file(home + "/ANNIV.BBS"), display_header("Test BBS" + blanks(30)).size());
    // Empty row colours: the row begins with the name itself.
    EXPECT_EQ(display_row, "Al" + blanks(27) + "X, Y" + blanks(20) + "   03/01/90" + number +
                               blanks(4) + "\r\n")
        << c.number;
  }
}

TEST_F(ReportTest, BbsNameIsPaddedToThirtyEightInDisplayHeader) {
  // The padding is 38 minus the length: 10 characters get 28 blanks, 37 get one, 38 none. A name
  // of 50 is written whole, not cut to 38.
  struct CASE {
    std::string name, padding;
  } cases[] = {{"", blanks(38)},
               {"Ten Chars!", blanks(28)},
               {std::string(37, 'N'), blanks(1)},
               {std::string(38, 'N'), ""},
               {std::string(50, 'N'), ""}};
  for (const CASE& c : cases) {
    DISPLAY_REPORT display;
    EXPECT_TRUE(start_display_report(display, "ANNIV.BBS", "@X0E", "@X0A", c.name.c_str(), MARCH_7));
    EXPECT_TRUE(finish_display_report(display, 0, "v. 1.0"));
    EXPECT_EQ(read_file(home + "/ANNIV.BBS"), display_header(c.name + c.padding) + display_footer("0"))
        << c.name.size();
  }
}

TEST_F(ReportTest, RowColoursAlternateFromColourA) {
  DISPLAY_REPORT display;
  EXPECT_TRUE(start_display_report(display, "ANNIV.BBS", "@X1E", "@X2A", "B", MARCH_7));
  for (int32_t i = 1; i <= 4; i++) write_display_row(display, "N", "T", "03/01/90", i);
  EXPECT_TRUE(finish_display_report(display, 4, "v. 1.0"));
  std::string text = read_file(home + "/ANNIV.BBS");
  // The header size is the offset of the first row; "B" is one character, hence 37 blanks.
  size_t at = display_header(std::string("B") + blanks(37)).size();
  for (const char* colour : {"@X1E", "@X2A", "@X1E", "@X2A"}) {
    // Five characters are the four of the colour code and the first letter of the name, so nothing
    // may stand between them.
    EXPECT_EQ(text.substr(at, 5), std::string(colour) + "N") << at;
    at = text.find("\r\n", at) + 2;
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
  EXPECT_TRUE(start_display_report(display, "ANNIV.BBS", colour.get(), colour.get(), bbs.get(), MARCH_7));
  EXPECT_TRUE(start_plain_report(plain, "MARCH", "96", bbs.get(), MARCH_7));
  write_display_row(display, name.get(), town.get(), date.get(), 5);
  write_plain_row(plain, name.get(), town.get(), date.get(), 5);
  EXPECT_TRUE(finish_display_report(display, 1, "v. 1.0"));
  EXPECT_TRUE(finish_plain_report(plain, 1, "v. 1.0"));

  // One character less than each array survives: 80 of 81, 31 of 32, 9 of 10. Name and town
  // overrun their columns, yet one blank still follows each.
  std::string fields = std::string(80, 'n') + " " + std::string(31, 't') + " " + "   " +
                       std::string(9, 'd') + "     5";
  std::string plain_text = read_file(home + "/MARCH.96");
  EXPECT_EQ(only_row(plain_text, plain_header(std::string(50, 'b')).size()),
            fields + blanks(7) + "\r\n");
  std::string display_text = read_file(home + "/ANNIV.BBS");
  // The colour is cut to 5 of its 6 characters. The BBS name keeps 50, which is over 38, so its
  // header has no padding.
  EXPECT_EQ(only_row(display_text, display_header(std::string(50, 'b')).size()),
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
    // An empty display name means that no display report is wanted. That counts as success in both
    // start and finish, although no file is ever open.
    const bool none_asked = display_name[0] == '\0';
    EXPECT_EQ(start_display_report(display, display_name, "@X0E", "@X0A", "Test BBS", MARCH_7),
              none_asked)
        << display_name;
    EXPECT_FALSE(start_plain_report(plain, "MARCH", "96", "Test BBS", MARCH_7));
    EXPECT_FALSE(display.file.is_open) << display_name;
    EXPECT_FALSE(plain.is_open);
    // Rows written after a failed start must be dropped without harm, and finish must still report
    // the failure.
    write_display_row(display, "Al", "X, Y", "03/01/90", 1);
    write_plain_row(plain, "Al", "X, Y", "03/01/90", 1);
    EXPECT_EQ(finish_display_report(display, 1, "v. 1.0"), none_asked) << display_name;
    EXPECT_FALSE(finish_plain_report(plain, 1, "v. 1.0"));
  }
  EXPECT_FALSE(file_present(home + "/NOWHERE"));
  EXPECT_FALSE(file_present(home + "/ANNIVERSARY.BBS"));
  // The first eight letters of ANNIVERSARY, which is the name a silent cut to DOS length would
  // have created.
  EXPECT_FALSE(file_present(home + "/ANNIVERS.BBS"));
  struct stat st;
  ASSERT_EQ(stat((home + "/MARCH.96").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// From C:\GLIMRA the name ..\A.BBS leads to the root of C:, so the report must appear in c_root
// and not in home.
TEST_F(ReportTest, DisplayFileMayNameAnotherDirectoryOfTheDrive) {
  DISPLAY_REPORT display;
  EXPECT_TRUE(start_display_report(display, "..\\A.BBS", "", "", "B", MARCH_7));
  EXPECT_TRUE(finish_display_report(display, 0, "v. 1.0"));
  EXPECT_EQ(read_file(drives.c_root + "/A.BBS"),
            display_header(std::string("B") + blanks(37)) + display_footer("0"));
}

}  // namespace
