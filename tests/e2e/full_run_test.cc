// Whole runs on a small BBS built here with the data-file classes: the screen
// they leave and every file they change, byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "bbsdata/record_helpers.h"
#include "e2e/e2e_bbs.h"
#include "support/golden.h"

namespace {

TEST(FullRun, ListsRaisesAndMessagesTheMonthsUsers) {
  SMALL_BBS bbs;
  const std::string users_before = read_file(bbs.mwork + "/USERS.DAT");
  const std::string spm_before = read_file(bbs.mwork + "/USERS.SPM");
  const std::string sysdat1_before = read_file(bbs.tree.tribbs + "/SYSDAT1.DAT");
  const std::string mconf_before = read_file(bbs.mwork + "/MCONF.DAT");
  const std::string index_before = read_file(bbs.mwork + "/USERS.IDX");

  RUN_RESULT result = bbs.run();
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;

  // The screen: banner, the finished "Working" line, the four figures.
  EXPECT_EQ(screen_row(result.out, 4), "Sysop Name:   sysop PERSON");
  EXPECT_EQ(screen_row(result.out, 7), "Working   Done!");
  EXPECT_EQ(screen_row(result.out, 10),
            std::string(15, ' ') + "U S E R   D A T A   B A S E   S T A T I S T I C S");
  EXPECT_EQ(screen_row(result.out, 14), std::string(16, ' ') + "7" + std::string(40, ' ') + "7");
  EXPECT_EQ(screen_row(result.out, 17), std::string(17, ' ') + "3" + std::string(41, ' ') + "3");
  EXPECT_EQ(screen_row(result.out, 23), "Now Returning To: Test BBS");
  EXPECT_EQ(read_file(bbs.tree.glimra + "/GLIMRA.DAT"), "5");

  // The user file: the three anniversary users at the new level, dated the
  // 1st of June, unused flag bits and reserved bytes cleared; the sysop has
  // three more posted messages (and his record was normalised by that write);
  // nobody else changed.
  std::string users_expected = users_before;
  for (int n : {1, 2, 5, 7}) {
    USERSDATA user = record_at<USERSDATA>(users_before, n);
    if (n == 1) {
      user.messages_posted.set(10);
    } else {
      user.level.set(20);
      user.level_date.put("06/01/96");
    }
    user.flags[1] &= 0x03;
    std::memset(user.flags + 2, 0, 8);
    std::memset(user.reserved, 0, sizeof user.reserved);
    users_expected.replace(static_cast<size_t>(n - 1) * 1024, 1024, bytes_of(user));
  }
  EXPECT_TRUE(read_file(bbs.mwork + "/USERS.DAT") == users_expected);

  // Both reports, byte for byte; the display report moved into the BBS.
  EXPECT_EQ(read_file(bbs.tree.glimra + "/MAY.96"), golden("full_run/three_users/MAY.96"));
  EXPECT_FALSE(file_present(bbs.tree.glimra + "/ANNIV.BBS"));
  EXPECT_EQ(read_file(bbs.tree.tribbs + "/DISPLAY/ANNIV.BBS"),
            golden("full_run/three_users/ANNIV.BBS"));
  EXPECT_NE(screen_row(result.out, 21).find("Moving ANNIV.BBS to C:\\TRIBBS\\DISPLAY"),
            std::string::npos)
      << result.out;

  // Waiting mail: one more for Alice (2) and Dave (5) in conference 1;
  // Frank is in no index, so nothing of his changes.
  std::string spm_expected = spm_before;
  for (int user : {2, 5}) {
    const int32_t r = (user - 1) * CONFERENCES + 1;
    USERSSUPMESSAGES mail = record_at<USERSSUPMESSAGES>(spm_before, r);
    mail.messages_waiting.set(static_cast<int16_t>(mail.messages_waiting.get() + 1));
    mail.flags[0] &= 0x03;
    spm_expected.replace(static_cast<size_t>(r - 1) * 13, 13, bytes_of(mail));
  }
  EXPECT_TRUE(read_file(bbs.mwork + "/USERS.SPM") == spm_expected);

  // The counters: conference 1 from 41 to 44, the BBS-wide count up by 3.
  MCONFDATA conference = record_at<MCONFDATA>(read_file(bbs.mwork + "/MCONF.DAT"), 1);
  EXPECT_EQ(conference.last_message_number.get(), 44);
  EXPECT_EQ(read_file(bbs.mwork + "/MCONF.DAT").substr(1024),
            mconf_before.substr(1024));  // the other conferences untouched
  SYSDAT1DATA system = record_at<SYSDAT1DATA>(read_file(bbs.tree.tribbs + "/SYSDAT1.DAT"), 1);
  EXPECT_EQ(system.messages_posted.get(),
            record_at<SYSDAT1DATA>(sysdat1_before, 1).messages_posted.get() + 3);
  EXPECT_TRUE(read_file(bbs.mwork + "/USERS.IDX") == index_before);

  // Three messages, texts and headers, numbered 42 to 44.
  const std::string body = "Happy anniversary!\r \rThe Sysop\r";
  EXPECT_EQ(read_file(bbs.mwork + "/M0001.TXT"), body + '\0' + body + '\0' + body + '\0');
  const std::string headers = read_file(bbs.mwork + "/M0001.HDR");
  ASSERT_EQ(headers.size(), 3 * sizeof(MHDRDATA));
  const char* recipients[] = {"Alice Anniv", "Dave Negative", "Frank Thisyear"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(recipients[i]);
    MHDRDATA header = record_at<MHDRDATA>(headers, i + 1);
    EXPECT_STREQ(header.from_name.c, "Sysop Person");
    EXPECT_STREQ(header.to_name.c, recipients[i]);
    EXPECT_STREQ(header.subject.c, "Happy Anniversary From:---> Test BBS");
    EXPECT_STREQ(header.date_time.c, "05/15/96 10:00");
    EXPECT_EQ(header.message_number.get(), 42 + i);
    EXPECT_EQ(header.text_offset.get(), static_cast<uint32_t>(i * (body.size() + 1)));
    EXPECT_EQ(header.text_length.get(), body.size() + 1);
    EXPECT_EQ(header.flags[0], 0x05);  // conference bit 0, private
    EXPECT_EQ(header.to_hash.get(), NameHash(recipients[i]));
  }

  // A second run this month changes nothing.
  const std::string users_after = read_file(bbs.mwork + "/USERS.DAT");
  RUN_RESULT again = bbs.run();
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(screen_row(again.out, 9), "Now Returning To: Test BBS");
  EXPECT_TRUE(read_file(bbs.mwork + "/USERS.DAT") == users_after);
}

TEST(FullRun, EmptyUserFile) {
  SMALL_BBS bbs(false);
  bbs.tree.settings("C:\\TRIBBS\nN\n3\n20\nANNIV.BBS\nN\n@X0E\n@X0B\n");
  RUN_RESULT result = bbs.run();
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(screen_row(result.out, 7), "Working   Done!");
  EXPECT_EQ(screen_row(result.out, 14), std::string(16, ' ') + "0" + std::string(40, ' ') + "0");
  EXPECT_EQ(screen_row(result.out, 17), std::string(17, ' ') + "0" + std::string(41, ' ') + "0");
  EXPECT_EQ(read_file(bbs.tree.glimra + "/MAY.96"), golden("full_run/empty/MAY.96"));
  EXPECT_EQ(read_file(bbs.tree.glimra + "/ANNIV.BBS"), golden("full_run/empty/ANNIV.BBS"));
  EXPECT_NE(screen_row(result.out, 21).find("feature has been turned off!"), std::string::npos);
  // The start-up created the missing user files empty.
  EXPECT_TRUE(file_present(bbs.mwork + "/USERS.DAT"));
  EXPECT_EQ(read_file(bbs.mwork + "/USERS.DAT"), "");
  EXPECT_EQ(read_file(bbs.mwork + "/USERS.SPF"), "");
}

TEST(FullRun, ConferenceOutsideTheFile) {
  for (const char* conference : {"0", "-2", "4"}) {
    SCOPED_TRACE(conference);
    SMALL_BBS bbs;
    const std::string users_before = read_file(bbs.mwork + "/USERS.DAT");
    bbs.tree.settings(std::string("C:\\TRIBBS\nY\n") + conference + "\n20\nANNIV.BBS\nY\nA\nB\n");
    RUN_RESULT result = bbs.run();
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_NE(result.out.find("Invalid conference number!"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Now Returning To:"), std::string::npos);
    EXPECT_TRUE(read_file(bbs.mwork + "/USERS.DAT") == users_before);
    // The month left open and no report left, as nobody was changed.
    EXPECT_FALSE(file_present(bbs.tree.glimra + "/GLIMRA.DAT"));
    EXPECT_FALSE(file_present(bbs.tree.glimra + "/MAY.96"));
    EXPECT_FALSE(file_present(bbs.tree.glimra + "/ANNIV.BBS"));
  }
}

// The upper bound itself, 3 of 3, must be accepted. The messages go to the file numbered after the
// conference, M0003.HDR.
TEST(FullRun, LastConferenceIsValid) {
  SMALL_BBS bbs;
  bbs.tree.settings("C:\\TRIBBS\nN\n3\n20\nANNIV.BBS\nN\n@X0E\n@X0B\n");
  RUN_RESULT result = bbs.run();
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(read_file(bbs.mwork + "/M0003.HDR").size(), 3 * sizeof(MHDRDATA));
}

// User numbers past 32,767 are visited too, and rows show the real number.
TEST(FullRun, UserFileBeyond16BitNumbers) {
  SMALL_BBS bbs(false);
  constexpr int32_t RECORDS = 32770;
  std::string users(static_cast<size_t>(RECORDS) * sizeof(USERSDATA), '\0');
  USERSDATA late;
  std::memset(&late, 0, sizeof late);
  late.name.assign("Late Comer");
  late.first_call_date.assign("05/20/95");
  late.level.set(1);
  users.replace(static_cast<size_t>(32769 - 1) * sizeof late, sizeof late, bytes_of(late));
  write_file(bbs.mwork + "/USERS.DAT", users);
  RUN_RESULT result = bbs.run();
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(screen_row(result.out, 14),
            std::string(16, ' ') + "32770" + std::string(36, ' ') + "32770");
  EXPECT_EQ(screen_row(result.out, 17), std::string(17, ' ') + "1" + std::string(41, ' ') + "1");
  const std::string late_row = "Late Comer" + std::string(19, ' ') + ", " + std::string(22, ' ') +
                               "   05/20/95     32769     \r\n";
  EXPECT_NE(read_file(bbs.tree.glimra + "/MAY.96").find(late_row), std::string::npos);
  USERSDATA after = record_at<USERSDATA>(read_file(bbs.mwork + "/USERS.DAT"), 32769);
  EXPECT_EQ(after.level.get(), 20);
  EXPECT_STREQ(after.level_date.c, "06/01/96");
}

}  // namespace
