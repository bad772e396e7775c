// glimra --check while a node holds a user record: the record is named as
// held, the look waits for it no longer than one DOS retry (the short-retry
// build: 3 x 100 ms), and the rest is still looked at.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <map>
#include <string>

#include "stress/stress_support.h"
#include "support/posix_locks.h"
#include "support/support.h"

using namespace stress;

namespace {

TEST(CheckHeld, ARecordANodeHoldsIsNamedAndTheLookGoesOn) {
  TEMP_DIR temp;
  const std::string root = temp / "c";
  make_dirs(root);
  ASSERT_EQ(make_sample(root, 6, 2, 1), "");
  // Record 3 of the user file, as a node under wine or Samba would hold it.
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(root + "/TRIBBS/MWORK/USERS.DAT", 2 * 1024, 1024, -1));
  RUN_RESULT r = run_program({GLIMRA_SHORT_RETRY_BIN, "--check"}, root + "/GLIMRA",
                             {{"GLIMRA_DRIVE_C", root}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  node.stop();
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("  [users] Record 3 of C:\\TRIBBS\\MWORK\\USERS.DAT stayed locked by "
                       "another program"),
            std::string::npos)
      << r.out;
  // The users after it were still read.
  EXPECT_NE(r.out.find("  totals: 6 users, last user number 6, "), std::string::npos) << r.out;
}

// A node holding the whole user file (l_start 0, l_len 0): the look waits
// one round for the first record, then names the others held without a wait,
// and says how many.
TEST(CheckHeld, AWholeFileHeldIsWaitedForOnceInAll) {
  TEMP_DIR temp;
  const std::string root = temp / "c";
  make_dirs(root);
  constexpr int USERS = 40;
  ASSERT_EQ(make_sample(root, USERS, 2, 1), "");
  LOCK_HOLDER node;
  ASSERT_TRUE(node.start(root + "/TRIBBS/MWORK/USERS.DAT", 0, 0, -1));
  const std::map<std::string, std::string> env = {{"GLIMRA_DRIVE_C", root},
                                                  {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  RUN_RESULT text = run_program({GLIMRA_SHORT_RETRY_BIN, "--check"}, root + "/GLIMRA", env);
  RUN_RESULT json = run_program({GLIMRA_SHORT_RETRY_BIN, "--check", "--json"}, root + "/GLIMRA", env);
  node.stop();
  EXPECT_EQ(text.exit_code, 1) << text.out << text.err;
  // One record waited for and named, every other one counted.
  size_t named = 0;
  for (size_t at = 0; (at = text.out.find("  [users] Record ", at)) != std::string::npos; ++at) ++named;
  EXPECT_EQ(named, 1u) << text.out;
  EXPECT_NE(text.out.find("  [users] Record 1 of C:\\TRIBBS\\MWORK\\USERS.DAT stayed locked by "
                          "another program"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  [users] " + std::to_string(USERS - 1) +
                          " more records another program keeps locked were not waited for "
                          "(glimra --check waits one retry round in all): Record 2 of "
                          "C:\\TRIBBS\\MWORK\\USERS.DAT, Record 3 of "),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  totals: " + std::to_string(USERS) + " users, last user number " +
                          std::to_string(USERS) + ", "),
            std::string::npos)
      << text.out;
  EXPECT_EQ(json.exit_code, 1) << json.err;
  EXPECT_NE(json.out.find("\"not_waited\": " + std::to_string(USERS - 1) + "}"), std::string::npos)
      << json.out;
}

// A record held after the look's wait is spent is counted, not read: it must
// not be taken for the record read before it.
TEST(CheckHeld, ARecordNotWaitedForIsNotTheOneBeforeIt) {
  TEMP_DIR temp;
  const std::string root = temp / "c";
  make_dirs(root);
  ASSERT_EQ(make_sample(root, 12, 2, 1), "");
  const std::map<std::string, std::string> env = {{"GLIMRA_DRIVE_C", root},
                                                  {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  auto selected = [](const std::string& json) {
    std::string numbers;
    const size_t list = json.find("\"selected\": [");
    for (size_t at = list;
         at != std::string::npos && (at = json.find("\"number\": ", at)) != std::string::npos; ++at)
      numbers += json.substr(at + 10, json.find(',', at) - at - 10) + " ";
    return numbers;
  };
  RUN_RESULT free =
      run_program({GLIMRA_SHORT_RETRY_BIN, "--check", "--json"}, root + "/GLIMRA", env);
  const size_t first = free.out.find("\"number\": ", free.out.find("\"selected\": ["));
  ASSERT_NE(first, std::string::npos) << free.out;
  const int k = std::stoi(free.out.substr(first + 10));
  ASSERT_GT(k, 1) << "record 1 spends the wait";
  ASSERT_LT(k, 12);
  // Record 1 is waited for and named; record k + 1 is then only counted.
  LOCK_HOLDER one, next;
  ASSERT_TRUE(one.start(root + "/TRIBBS/MWORK/USERS.DAT", 0, 1024, -1));
  ASSERT_TRUE(next.start(root + "/TRIBBS/MWORK/USERS.DAT", int64_t(k) * 1024, 1024, -1));
  RUN_RESULT held =
      run_program({GLIMRA_SHORT_RETRY_BIN, "--check", "--json"}, root + "/GLIMRA", env);
  one.stop();
  next.stop();
  EXPECT_NE(held.out.find("\"not_waited\": 1}"), std::string::npos) << held.out;
  const std::string listed = selected(held.out);
  EXPECT_NE((" " + listed).find(" " + std::to_string(k) + " "), std::string::npos) << listed;
  EXPECT_EQ((" " + listed).find(" " + std::to_string(k + 1) + " "), std::string::npos)
      << "record " << k + 1 << " was listed from record " << k << "'s bytes: " << listed;
}

}  // namespace
