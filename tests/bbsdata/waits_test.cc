// Every way the run waits for a region another program holds sleeps the time
// the table gives it: a record's rounds (each ended by a reopen), the
// conference record pinned for a message number, the end of a message file.
// Counted in the sleeps the wait reports, not on a clock.
#include "bbsdata/waits.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "bbsdata/datafile.h"
#include "bbsdata/io_shared.h"
#include "child_process.h"
#include "support/support.h"

namespace {

struct SMALL_RECORD {
  uint8_t bytes[8];
};
[[maybe_unused]] void normalise(SMALL_RECORD&) {}

std::string last_error;
void keep_error(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  last_error = text;
}

class Waits : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dos_setup();
    io_retry = {4, 5};
    detect_share();
    ASSERT_EQ(share_loaded, 1) << "these tests need working record locks";
    saved_hook = error_hook;
    error_hook = keep_error;
    last_error.clear();
    write_file(host, std::string(32, 'r'));
  }
  void TearDown() override {
    node.stop();
    stream_close(node_stream);
    error_hook = saved_hook;
    io_retry = RETRY_POLICY();
    look_only = 0;
  }
  // Another program holds [position, position + length): a process with a
  // classic POSIX lock (as wineserver's), or another open with an OFD lock
  // (as smbd's).
  void hold(int64_t position, int64_t length) {
    if (!GetParam()) {
      ASSERT_TRUE(node.start(host, off_t(position), off_t(length), -1));
      return;
    }
    ASSERT_EQ(shared_open(node_stream, dos.c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
    ASSERT_TRUE(lock_region(node_stream, position, length));
  }
  int64_t waited() const { return lock_wait_now().waited_ms; }

  TEMP_DIR dir;
  std::string host = dir / "w.dat";
  std::string dos = dos_of(host);
  LOCK_HOLDER node;
  STREAM node_stream;
  ERROR_HOOK saved_hook = nullptr;
};

TEST_P(Waits, EveryRegionHeldForGoodIsWaitedForAsLongAsARecord) {
  hold(8, 8);
  // 5 rounds of 4 attempts, 5 ms apart, the rounds back to back.
  const int64_t limit = wait_limit_ms(WAIT_FOR::record);
  EXPECT_EQ(limit, 5 * 3 * 5);

  DATAFILE<SMALL_RECORD> file;
  file.open(dos.c_str());
  file.read(2);
  EXPECT_NE(last_error.find("Record 2 of "), std::string::npos) << last_error;
  EXPECT_EQ(waited(), limit) << "a record";
  file.close();

  STREAM stream;
  ASSERT_EQ(shared_open(stream, dos.c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  // Each on a region of its own: a wait for the same region again adds up.
  EXPECT_FALSE(pin_region(stream, 8, 7, WAIT_FOR::record));
  EXPECT_EQ(stream.last_fault, TRANSFER_FAULT::lock_busy);
  EXPECT_EQ(waited(), limit) << "the conference record, pinned";
  EXPECT_FALSE(lock_region(stream, 8, 1, WAIT_FOR::file_end));
  EXPECT_EQ(waited(), wait_limit_ms(WAIT_FOR::file_end)) << "the end of a message file";
  EXPECT_EQ(wait_limit_ms(WAIT_FOR::file_end), limit);
  // One transfer alone waits one round.
  EXPECT_FALSE(lock_region(stream, 8, 2));
  EXPECT_EQ(waited(), 3 * 5);
  stream_close(stream);
}

TEST_P(Waits, LookingOnlyEveryRegionIsWaitedForOneRound) {
  hold(8, 8);
  look_only = 1;
  STREAM stream;
  ASSERT_EQ(shared_open(stream, dos.c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  int64_t length = 8;
  for (WAIT_FOR what : {WAIT_FOR::record, WAIT_FOR::file_end}) {
    EXPECT_FALSE(lock_region(stream, 8, length--, what));
    EXPECT_EQ(waited(), 3 * 5);
  }
  stream_close(stream);
}

INSTANTIATE_TEST_SUITE_P(Locks, Waits, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "ofd" : "posix");
                         });

// The figures the guides give a sysop are the table's: a change of a wait
// that leaves them saying the old one fails here.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

std::string in_words(int64_t n) {
  static const char* const words[] = {"no", "one", "two", "three", "four", "five",
                                      "six", "seven", "eight", "nine", "ten"};
  return n >= 0 && n <= 10 ? words[n] : std::to_string(n);
}

TEST(WaitFigures, TheGuidesSayTheTablesWaits) {
  io_retry = RETRY_POLICY();
  ASSERT_EQ(io_retry.interval_ms, 1000) << "the guides say \"a second apart\"";
  const std::string attempts = std::to_string(io_retry.attempts);
  const std::string round_time = io_retry.attempts == 60 ? "about a minute" : "?";
  const std::string record_time =
      "about " + in_words((wait_limit_ms(WAIT_FOR::record) + 30000) / 60000) + " minutes";
  ASSERT_EQ(wait_rounds(WAIT_FOR::file_end), wait_rounds(WAIT_FOR::record))
      << "the guides say the end of a message file is waited for \"the same\"";
  ASSERT_EQ(wait_rounds(WAIT_FOR::open_refused), 1) << "the guides give an open one round";
  struct CASE { const char* file; std::string says; } cases[] = {
      {"README.md", "stays locked for " + record_time},
      {"docs/reference.md", "waits at most " + in_words(LOOK_WAIT_ROUNDS) + " DOS retry round (" +
                                attempts + " attempts a second apart) in all"},
      {"docs/reference.md", attempts + " attempts one second apart"},
      {"docs/reference.md", in_words(wait_rounds(WAIT_FOR::record)) + " rounds in all (" +
                                record_time + ")"},
      {"docs/reference.md", "is waited for the same " +
                                record_time.substr(std::string("about ").size())},
      {"docs/reference.md", "tried " + attempts + " times a second apart (" + round_time + ")"},
      {"docs/reference.md", "`glimra --check` waits " + in_words(LOOK_WAIT_ROUNDS) + " round (" +
                                round_time + ") in all"},
      {"docs/glimra.1", "it waits " + in_words(LOOK_WAIT_ROUNDS) + " DOS retry round (" +
                            round_time + ") in all"},
  };
  for (const CASE& c : cases) {
    const std::string text = one_line(read_file(std::string(GLIMRA_SOURCE_DIR) + "/" + c.file));
    ASSERT_FALSE(text.empty()) << c.file;
    EXPECT_NE(text.find(c.says), std::string::npos) << c.file << " does not say: " << c.says;
  }
}

}  // namespace
