// Text from Linux in UTF-8 meets a BBS that keeps CP437: whole runs, in a
// UTF-8 and in the C locale, on a BBS whose sysop and users are named in CP437.
#include <gtest/gtest.h>

#include <cstring>

#include "bbsdata/record_helpers.h"
#include "e2e/e2e_bbs.h"

namespace {

// "Björn Ångström" and "Åsa Öberg" of Göteborg, as the BBS stores them.
const USER_ROW cp437_people[] = {
    {"Bj\x94rn \x8Fngstr\x94m", "Malm\x94", "SE", "05/01/90", 100, true},
    {"\x8Fsa \x99" "berg", "G\x94teborg", "SE", "05/14/91", 10, true},
};
const std::span<const USER_ROW> cp437_rows(cp437_people);
const char* const sysop_cp437 = "Bj\x94rn \x8Fngstr\x94m";
const char* const bbs_cp437 = "Caf\x82 \x99ver";

const char* const locales[] = {"C.UTF-8", "C"};

RUN_RESULT run_as(const SMALL_BBS& bbs, const char* locale, const char* sysop, const char* name) {
  return run_glimra(bbs.tree.root.path, bbs.tree.glimra, "1996-05-15 10:00:00", {},
                    {{"GLIMRA_SYSOP", sysop}, {"GLIMRA_BBS", name}, {"LANG", locale}});
}

TEST(CodePage, Utf8IdentityAndTextReachTheBbsInCp437) {
  // A greeting from a Linux editor: a byte-order mark, Swedish letters, a
  // box-drawing line, an emoji, and 255 non-ASCII letters on one line.
  const std::string long_line_utf8 = [] {
    std::string s;
    for (int i = 0; i < 255; ++i) s += "\xC3\xA4";
    return s;
  }();
  const std::string text_utf8 = "\xEF\xBB\xBFGrattis p\xC3\xA5 \xC3\xA5rsdagen! \xC3\x84\xC3\x96\n"
                                "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xF0\x9F\x8E\x82\n" +
                                long_line_utf8 + "\nHej\n";
  const std::string body = "Grattis p\x86 \x86rsdagen! \x8E\x99\r\xC9\xCD\xBB ?\r" +
                           std::string(255, '\x84') + "\rHej\r";

  for (const char* locale : locales) {
    SCOPED_TRACE(locale);
    SMALL_BBS bbs(cp437_rows);
    // The BBS lives in a host directory named on Linux, FÖRENING; the BBS's
    // data path names it in CP437, the settings file in UTF-8, with a display
    // report named ÅRSDAG.BBS.
    const std::string bbs_dir = bbs.tree.root / "F\xC3\x96RENING";
    ASSERT_EQ(rename(bbs.tree.tribbs.c_str(), bbs_dir.c_str()), 0);
    const std::string mwork = bbs_dir + "/MWORK";
    SYSDAT2DATA sysdat2;
    std::memset(&sysdat2, 0, sizeof sysdat2);
    sysdat2.data_path.assign("C:\\F\x99RENING\\");
    write_file(bbs_dir + "/SYSDAT2.DAT", bytes_of(sysdat2));
    bbs.tree.settings("C:\\F\xC3\x96RENING\nY\n1\n20\n\xC3\x85RSDAG.BBS\nY\n@X0E\n@X0B\n");
    write_file(bbs.tree.glimra + "/GLIMRA.TXT", text_utf8);
    const USERSDATA sysop_before = record_at<USERSDATA>(read_file(mwork + "/USERS.DAT"), 1);

    RUN_RESULT result = run_as(bbs, locale, "Bj\xC3\xB6rn \xC3\x85ngstr\xC3\xB6m",
                               "Caf\xC3\xA9 \xC3\x96ver");
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    // The snapshot is UTF-8 in every locale.
    EXPECT_EQ(screen_row(result.out, 4), "Sysop Name: Bj\xC3\xB6rn \xC3\x85ngstr\xC3\xB6m");
    EXPECT_EQ(screen_row(result.out, 23), "Now Returning To: Caf\xC3\xA9 \xC3\x96ver");

    EXPECT_EQ(read_file(mwork + "/M0001.TXT"), body + '\0');
    const std::string headers = read_file(mwork + "/M0001.HDR");
    ASSERT_EQ(headers.size(), sizeof(MHDRDATA));
    MHDRDATA header = record_at<MHDRDATA>(headers, 1);
    EXPECT_STREQ(header.from_name.c, sysop_cp437);
    EXPECT_STREQ(header.to_name.c, cp437_people[1].name);
    EXPECT_EQ(std::string(header.subject.c), std::string("Happy Anniversary From:---> ") + bbs_cp437);
    EXPECT_EQ(header.from_hash.get(), NameHash(sysop_cp437));

    // The display report was made and moved under its name in UTF-8.
    EXPECT_EQ(file_names(bbs_dir + "/DISPLAY"), std::set<std::string>{"\xC3\x85RSDAG.BBS"});
    EXPECT_NE(screen_row(result.out, 21).find("Moving \xC3\x85RSDAG.BBS to C:\\F\xC3\x96RENING\\DISPLAY"),
              std::string::npos)
        << result.out;

    // The name index knows the sysop by the CP437 name: his count went up.
    const USERSDATA sysop_after = record_at<USERSDATA>(read_file(mwork + "/USERS.DAT"), 1);
    EXPECT_EQ(sysop_after.messages_posted.get(), sysop_before.messages_posted.get() + 1);

    // One code page in each report: the BBS's name and the rows alike.
    for (const std::string& report :
         {read_file(bbs.tree.glimra + "/MAY.96"), read_file(bbs_dir + "/DISPLAY/\xC3\x85RSDAG.BBS")}) {
      EXPECT_NE(report.find(std::string("Brought To You By:")), std::string::npos);
      EXPECT_NE(report.find(bbs_cp437), std::string::npos) << report;
      EXPECT_NE(report.find("\x8Fsa \x99" "berg"), std::string::npos) << report;
      EXPECT_NE(report.find("G\x94teborg, SE"), std::string::npos) << report;
      EXPECT_EQ(report.find("\xC3"), std::string::npos) << report;  // no UTF-8 letter
    }
  }
}

// Everything that is not UTF-8 reaches the BBS byte for byte, as before.
TEST(CodePage, Cp437AndInvalidUtf8PassUnchanged) {
  struct CASE {
    const char* name;
    std::string sysop, text, body;
  } cases[] = {
      {"CP437", sysop_cp437, "Grattis p\x86 \x86rsdagen!\r\n\xC9\xCD\xBB\r\n",
       "Grattis p\x86 \x86rsdagen!\r\xC9\xCD\xBB\r"},
      // Valid UTF-8 on one line, a CP437 letter on the next: the file is not UTF-8.
      {"invalid UTF-8", sysop_cp437, "\xC3\xA5 ok\n\x86\n\xE2\x95\n", "\xC3\xA5 ok\r\x86\r\xE2\x95\r"},
  };
  for (const char* locale : locales) {
    for (const CASE& c : cases) {
      SCOPED_TRACE(std::string(locale) + " " + c.name);
      SMALL_BBS bbs(cp437_rows);
      write_file(bbs.tree.glimra + "/GLIMRA.TXT", c.text);
      RUN_RESULT result = run_as(bbs, locale, c.sysop.c_str(), bbs_cp437);
      ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
      EXPECT_EQ(read_file(bbs.mwork + "/M0001.TXT"), c.body + '\0');
      MHDRDATA header = record_at<MHDRDATA>(read_file(bbs.mwork + "/M0001.HDR"), 1);
      EXPECT_STREQ(header.from_name.c, sysop_cp437);
      EXPECT_EQ(std::string(header.subject.c), std::string("Happy Anniversary From:---> ") + bbs_cp437);
      const USERSDATA sysop = record_at<USERSDATA>(read_file(bbs.mwork + "/USERS.DAT"), 1);
      EXPECT_EQ(sysop.messages_posted.get(), 8);
      EXPECT_EQ(screen_row(result.out, 4), "Sysop Name: Bj\xC3\xB6rn \xC3\x85ngstr\xC3\xB6m");
    }
  }
}

}  // namespace
