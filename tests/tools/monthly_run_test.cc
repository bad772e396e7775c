// The project's whole road: a sample BBS from glimra-bbs, the real monthly
// run on it under a fixed date, and the BBS's files and views afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include "bbs_files.h"
#include "support/support.h"

namespace {

const char* const faked_day = "1996-05-15 10:00:00";

TEST(MONTHLY_RUN, SampleBbsGetsOneMessagePerAnniversaryUserAndTheirNewLevel) {
  TEMP_DIR temp;
  const std::string dir = temp / "bbs";
  const std::string mwork = dir + "/TRIBBS/MWORK";
  make_dirs(dir);
  const std::map<std::string, std::string> env = {{"GLIMRA_DRIVE_C", dir},
                                                  {"GLIMRA_PAUSE_SCALE", "0"},
                                                  // faketime's preload comes before ASan's
                                                  {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  RUN_RESULT made =
      run_program({"/usr/bin/faketime", "-f", faked_day, GLIMRA_BBS_BIN, "init", dir}, dir, env);
  ASSERT_EQ(made.exit_code, 0) << made.err;

  const std::vector<USER_ROW> before = read_users(read_file(mwork + "/USERS.DAT"));
  const std::string sysdat1_before = read_file(dir + "/TRIBBS/SYSDAT1.DAT");
  std::vector<USER_ROW> chosen;
  for (const USER_ROW& u : before)
    if (is_anniversary(u, 5, 20)) chosen.push_back(u);
  ASSERT_GE(chosen.size(), 4u);

  RUN_RESULT run = run_program({"/usr/bin/faketime", "-f", faked_day, GLIMRA_BIN}, dir + "/GLIMRA", env);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

  // The users: the chosen raised to level 20 from the first of next month,
  // everybody else as they were; the sysop has posted one more per message.
  const std::vector<USER_ROW> after = read_users(read_file(mwork + "/USERS.DAT"));
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(before[i].name);
    if (is_anniversary(before[i], 5, 20)) {
      EXPECT_EQ(after[i].level, 20);
      EXPECT_EQ(after[i].level_date, "06/01/96");
    } else {
      EXPECT_EQ(after[i].level, before[i].level);
      EXPECT_EQ(after[i].level_date, before[i].level_date);
    }
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].first_call, before[i].first_call);
    int32_t extra = i == 0 ? int32_t(chosen.size()) : 0;  // user 1 is the sysop
    EXPECT_EQ(after[i].posted, before[i].posted + extra);
  }

  // The message base: one header per chosen user, in user order, numbered on
  // from conference 1's counter; each recipient has one message waiting.
  const std::string headers = read_file(mwork + "/M0001.HDR");
  ASSERT_EQ(headers.size(), chosen.size() * 1024);
  for (size_t k = 0; k < chosen.size(); ++k) {
    std::string h = headers.substr(k * 1024, 1024);
    EXPECT_EQ(text_at(h, 61, 61), chosen[k].name);
    EXPECT_EQ(text_at(h, 0, 61), "Joe Sysop");
    EXPECT_EQ(le32_at(h, 303), 42 + int32_t(k));
    EXPECT_EQ(uint8_t(h[319]), 0x05) << "private, and conference 1's flag bit 0";
  }
  EXPECT_EQ(le32_at(read_file(mwork + "/MCONF.DAT"), 47), 41 + int32_t(chosen.size()));
  EXPECT_EQ(le16_at(read_file(dir + "/TRIBBS/SYSDAT1.DAT"), 1431),
            le16_at(sysdat1_before, 1431) + int16_t(chosen.size()));
  const std::string spm = read_file(mwork + "/USERS.SPM");
  for (const USER_ROW& u : before) {
    int16_t waiting = le16_at(spm, size_t((u.number - 1) * 3) * 13 + 8);
    EXPECT_EQ(waiting, is_anniversary(u, 5, 20) ? 1 : 0) << u.name;
  }
  EXPECT_TRUE(file_present(dir + "/TRIBBS/DISPLAY/ANNIV.BBS"));

  // And the views show it as a sysop would check it.
  RUN_RESULT messages = run_program({GLIMRA_BBS_BIN, "messages", dir + "/TRIBBS", "1"}, dir, env);
  ASSERT_EQ(messages.exit_code, 0) << messages.err;
  std::vector<std::string> lines = lines_of(messages.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Conference 1 of C:\\TRIBBS: " + std::to_string(chosen.size()) + " messages");
  size_t k = 0;
  for (const std::string& line : lines) {
    if (line.rfind("  To:      ", 0) != 0) continue;
    ASSERT_LT(k, chosen.size());
    EXPECT_EQ(line, "  To:      " + chosen[k].name);
    ++k;
  }
  EXPECT_EQ(k, chosen.size());
  EXPECT_NE(messages.out.find("    Happy anniversary!\n"), std::string::npos);
  EXPECT_NE(messages.out.find("Subject: Happy Anniversary From:---> Unnamed BBS"), std::string::npos);

  RUN_RESULT users = run_program({GLIMRA_BBS_BIN, "users", dir + "/TRIBBS"}, dir, env);
  ASSERT_EQ(users.exit_code, 0) << users.err;
  lines = lines_of(users.out);
  ASSERT_EQ(lines.size(), before.size() + 4);
  for (const USER_ROW& u : chosen) {
    const std::string& line = lines[size_t(u.number) + 3];
    EXPECT_NE(line.find(u.name), std::string::npos) << line;
    EXPECT_NE(line.find(" 20  06/01/96"), std::string::npos) << line;
  }
}

// The same road for a Swedish sysop: the BBS made in a new directory named
// on Linux (Förening), the names given in UTF-8, the run under cron's C locale.
TEST(MONTHLY_RUN, Utf8NamesAndDirectoryReachTheBbsInCp437) {
  TEMP_DIR temp;
  const std::string drive = temp / "c";
  const std::string dir = drive + "/F\xC3\xB6rening";
  const std::string mwork = dir + "/TRIBBS/MWORK";
  make_dirs(drive);
  const std::map<std::string, std::string> env = {
      {"GLIMRA_DRIVE_C", drive},
      {"GLIMRA_PAUSE_SCALE", "0"},
      {"GLIMRA_SYSOP", "Bj\xC3\xB6rn \xC3\x85ngstr\xC3\xB6m"},
      {"GLIMRA_BBS", "Caf\xC3\xA9 \xC3\x96ver"},
      {"LANG", "C"},
      {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  RUN_RESULT made =
      run_program({"/usr/bin/faketime", "-f", faked_day, GLIMRA_BBS_BIN, "init", dir}, drive, env);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The BBS's own files name the directory in CP437; the host keeps it in UTF-8.
  EXPECT_EQ(text_at(read_file(dir + "/TRIBBS/SYSDAT2.DAT"), 0, 81), "C:\\F\x94rening\\TRIBBS\\");
  EXPECT_EQ(lines_of(read_file(dir + "/GLIMRA/GLIMRA.CFG"))[0], "C:\\F\x94rening\\TRIBBS");
  const std::string sysop = "Bj\x94rn \x8Fngstr\x94m";
  const std::vector<USER_ROW> before = read_users(read_file(mwork + "/USERS.DAT"));
  ASSERT_EQ(before[0].name, sysop);
  size_t chosen = 0;
  for (const USER_ROW& u : before) chosen += is_anniversary(u, 5, 20);
  ASSERT_GE(chosen, 4u);

  RUN_RESULT run = run_program({"/usr/bin/faketime", "-f", faked_day, GLIMRA_BIN}, dir + "/GLIMRA", env);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::vector<USER_ROW> after = read_users(read_file(mwork + "/USERS.DAT"));
  EXPECT_EQ(after[0].posted, before[0].posted + int32_t(chosen)) << "the sysop is found by name";
  const std::string headers = read_file(mwork + "/M0001.HDR");
  ASSERT_EQ(headers.size(), chosen * 1024);
  for (size_t k = 0; k < chosen; ++k) {
    const std::string h = headers.substr(k * 1024, 1024);
    EXPECT_EQ(text_at(h, 0, 61), sysop);
    EXPECT_EQ(text_at(h, 122, 79), "Happy Anniversary From:---> Caf\x82 \x99ver");
  }
  EXPECT_TRUE(file_present(dir + "/TRIBBS/DISPLAY/ANNIV.BBS"));
  EXPECT_NE(read_file(dir + "/GLIMRA/MAY.96").find("Brought To You By: Caf\x82 \x99ver\r\n"),
            std::string::npos);

  // A failure names the BBS's DOS path in the sysop's characters.
  ASSERT_EQ(unlink((mwork + "/MCONF.DAT").c_str()), 0);
  std::map<std::string, std::string> utf8_env = env;
  utf8_env["LANG"] = "C.UTF-8";
  RUN_RESULT view = run_program({GLIMRA_BBS_BIN, "conferences", dir + "/TRIBBS"}, drive, utf8_env);
  EXPECT_EQ(view.exit_code, 1);
  EXPECT_EQ(view.err, "glimra-bbs: C:\\F\xC3\xB6rening\\TRIBBS\\MWORK\\MCONF.DAT does not exist\n");
}

}  // namespace
