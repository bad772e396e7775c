// The sysop's name as a sysop writes it: in capitals and UTF-8, in Latin-1
// by mistake, with a trailing blank. The sender's name is tidied with code
// page 437's own letters, so "JÖRG MÜLLER" is user 1 "Jörg Müller" in the run
// and in glimra --check; the name hash and the index lookups stay ASCII-folded,
// as the BBS stores them.
#include <gtest/gtest.h>

#include "bbsdata/record_helpers.h"
#include "e2e/e2e_bbs.h"

namespace {

const char* const joerg_cp437 = "J\x94rg M\x81ller";

const USER_ROW joerg_people[] = {
    {"J\x94rg M\x81ller", "Z\x81rich", "CH", "05/01/90", 100, true},  // the sysop, user 1
    {"\x8Fsa \x99" "berg", "G\x94teborg", "SE", "05/14/91", 10, true},  // selected
};

RUN_RESULT glimra_as(const SMALL_BBS& bbs, const char* sysop, const char* bbs_name,
                     std::vector<std::string> arguments = {}) {
  return run_glimra(bbs.tree.root.path, bbs.tree.glimra, "1996-05-15 10:00:00", arguments,
                    {{"GLIMRA_SYSOP", sysop}, {"GLIMRA_BBS", bbs_name}, {"LANG", "C.UTF-8"}});
}

TEST(Names, UpperCaseUtf8SysopIsUserOne) {
  SMALL_BBS bbs{std::span<const USER_ROW>(joerg_people)};
  const char* const upper_utf8 = "J\xC3\x96RG M\xC3\x9CLLER";

  const RUN_RESULT check = glimra_as(bbs, upper_utf8, "Test BBS", {"--check"});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_NE(check.out.find("messages sent as \"J\xC3\xB6rg M\xC3\xBCller\""), std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("the sysop is user 1 of the BBS"), std::string::npos) << check.out;

  const USERSDATA before = record_at<USERSDATA>(read_file(bbs.mwork + "/USERS.DAT"), 1);
  const RUN_RESULT run = glimra_as(bbs, upper_utf8, "Test BBS");
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const MHDRDATA header = record_at<MHDRDATA>(read_file(bbs.mwork + "/M0001.HDR"), 1);
  EXPECT_STREQ(header.from_name.c, joerg_cp437);
  EXPECT_EQ(header.from_hash.get(), NameHash(joerg_cp437));
  const USERSDATA after = record_at<USERSDATA>(read_file(bbs.mwork + "/USERS.DAT"), 1);
  EXPECT_EQ(after.messages_posted.get(), before.messages_posted.get() + 1);
}

// Latin-1 bytes under a UTF-8 locale: said on the run's standard error and
// listed by --check; the bytes go on as CP437, as before.
TEST(Names, Latin1UnderAUtf8LocaleIsAWarning) {
  SMALL_BBS bbs{std::span<const USER_ROW>(joerg_people)};
  const char* const latin1 = "J\xF6rg M\xFCller";
  const std::string warning =
      "GLIMRA_SYSOP is not UTF-8, though the locale is (byte 0xF6 at character 2): its bytes "
      "are taken as code page 437; write it in UTF-8 to have the letters you see";

  const RUN_RESULT check = glimra_as(bbs, latin1, "Test BBS", {"--check"});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_NE(check.out.find(warning), std::string::npos) << check.out;
  EXPECT_EQ(glimra_as(bbs, latin1, "Test BBS", {"--check", "--strict"}).exit_code, 1);

  const RUN_RESULT run = glimra_as(bbs, latin1, "Test BBS");
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("glimra: warning: " + warning + "\n"), std::string::npos) << run.err;
  const MHDRDATA header = record_at<MHDRDATA>(read_file(bbs.mwork + "/M0001.HDR"), 1);
  EXPECT_STREQ(header.from_name.c, "J\xF6rg M\xFCller");
}

// A trailing blank in the BBS's name (as Windows' "set" keeps it) reaches
// neither the screen nor the message's subject.
TEST(Names, TrailingBlankOfTheBbsNameIsDropped) {
  SMALL_BBS bbs{std::span<const USER_ROW>(joerg_people)};
  const RUN_RESULT run = glimra_as(bbs, "J\xC3\xB6rg M\xC3\xBCller", "Unnamed BBS ");
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const MHDRDATA header = record_at<MHDRDATA>(read_file(bbs.mwork + "/M0001.HDR"), 1);
  EXPECT_EQ(std::string(header.subject.c), "Happy Anniversary From:---> Unnamed BBS");
  EXPECT_EQ(run.err.find("not UTF-8"), std::string::npos) << run.err;
}

}  // namespace
