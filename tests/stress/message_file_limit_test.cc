// No posting takes a message file to 2 GiB (2,147,483,648 bytes): the
// pre-flight lets a file through with room for one more message, the first
// posting fills it to the last byte below, and the next posting is a failed
// posting, its user put back. The files are sparse, so the test writes
// almost nothing and reads only their ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "stress/stress_support.h"

namespace {

using namespace stress;

constexpr long long MOST = 2147483647LL;  // the last size below 2 GiB

long long size_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

bool make_sparse(const std::string& path, long long size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool sized = ftruncate(fd, off_t(size)) == 0;
  ::close(fd);
  return sized;
}

struct LIMIT_CASE {
  const char* name;
  const char* file;   // M0001.TXT or M0001.HDR, made to end `room` bytes short of MOST
  const char* words;  // on the cause line
};

const LIMIT_CASE limit_cases[] = {
    {"text_file", "TXT", "Unable to add a message to C:\\TRIBBS\\MWORK\\M0001.TXT: it would reach 2 GiB"},
    {"header_file", "HDR",
     "Unable to add a message header to C:\\TRIBBS\\MWORK\\M0001.HDR: it would reach 2 GiB"},
};

class MessageFileLimit : public ::testing::TestWithParam<LIMIT_CASE> {};

TEST_P(MessageFileLimit, TheFirstPostingFillsItAndTheNextIsPutBack) {
  const LIMIT_CASE& c = GetParam();
  TEMP_DIR dir;
  ASSERT_EQ(make_sample(dir.path, 40, 2, 7), "");
  const BBS bbs(dir.path);
  const RUN_FACTS facts(bbs);  // before the big file: a snapshot reads the message files whole
  ASSERT_GE(facts.anniversary.size(), 2u);
  ASSERT_EQ(facts.settings.conference, 1);
  const bool text = std::string(c.file) == "TXT";
  const long long message = (long long)facts.body.size() + 1;
  const std::string big = text ? bbs.txt(1) : bbs.hdr(1);
  // Room for exactly one more: the header file's size stays whole records.
  const long long start = text ? MOST - message : (MOST - 1024) / 1024 * 1024;
  if (!make_sparse(big, start)) GTEST_SKIP() << "no sparse file of 2 GiB can be made here";
  if (!text) write_file(bbs.txt(1), "");

  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  options.env = glimra_env(bbs);
  CHILD glimra = spawn({GLIMRA_BIN}, options);
  finish(glimra, 120);
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;

  // One message went in, to the last byte below 2 GiB at most.
  const long long after = size_of(big);
  EXPECT_LE(after, MOST);
  EXPECT_EQ(after, text ? MOST : start + 1024);
  const std::string users = read_file(bbs.mwork + "/USERS.DAT");
  std::vector<int> in_order(facts.anniversary.begin(), facts.anniversary.end());
  auto level_of = [&](int user) { return le16(users, size_t(user - 1) * 1024 + 408); };
  EXPECT_EQ(level_of(in_order[0]), facts.settings.new_level);
  const USER& second = facts.users[size_t(in_order[1] - 1)];
  EXPECT_EQ(level_of(second.number), second.level) << "the second user is put back";
  const std::string line = glimra.err;
  EXPECT_NE(line.find(c.words), std::string::npos) << line;
  EXPECT_NE(line.find(second.name + " (user " + str(second.number) + ") was put back to level " +
                      str(second.level) + " and has no message"),
            std::string::npos)
      << line;
}

INSTANTIATE_TEST_SUITE_P(Files, MessageFileLimit, ::testing::ValuesIn(limit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
