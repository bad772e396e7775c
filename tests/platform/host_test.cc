// The pause scale as the environment gives it, the clock's fields, and the
// environment lookup.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/pause.h"

namespace {

// Accepts digits with at most one point and at least one digit, so "1." and ".5" pass but "." does
// not. Signs, spaces, exponents, hex and a decimal comma are refused, and 99999999999 is refused
// for its size although it is well formed.
TEST(PauseScale, ParsesNonNegativeDecimals) {
  struct CASE {
    const char* text;
    bool valid;
    double scale;
  };
  const CASE cases[] = {
      {"0", true, 0},        {"1", true, 1},         {"2", true, 2},
      {"0.5", true, 0.5},    {"0.25", true, 0.25},   {"10", true, 10},
      {"1.", true, 1},       {".5", true, 0.5},      {"007", true, 7},
      {"abc", false, 0},     {"-1", false, 0},       {"", false, 0},
      {".", false, 0},       {"1.2.3", false, 0},    {" 1", false, 0},
      {"1 ", false, 0},      {"1e3", false, 0},      {"+1", false, 0},
      {"0x10", false, 0},    {"0,5", false, 0},      {"99999999999", false, 0},
  };
  for (const CASE& c : cases) {
    // No valid text gives -7, so finding it afterwards proves that a refused text left the
    // caller's value alone.
    double scale = -7;
    EXPECT_EQ(parse_pause_scale(c.text, &scale), c.valid) << '"' << c.text << '"';
    if (c.valid) {
      EXPECT_DOUBLE_EQ(scale, c.scale) << '"' << c.text << '"';
    } else {
      EXPECT_EQ(scale, -7) << "changed on \"" << c.text << '"';
    }
  }
  double scale = -7;
  EXPECT_FALSE(parse_pause_scale(nullptr, &scale));
}

// exit_code stays -1 when the pipe cannot be made or the child is ended by a signal, so a child
// stopped by its alarm never looks like a result.
struct CHILD {
  int exit_code = -1;
  std::string err;
};

// Runs body in a child with GLIMRA_PAUSE_SCALE as given (null: unset) and
// its standard error in a pipe; the exit code is body's result.
CHILD in_child(const char* scale_text, int (*body)()) {
  CHILD result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  // Empties the stdio buffers before the fork, so the child does not start with a copy of output
  // still waiting to be written.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(30);  // a pause that should not have been taken fails the test
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    if (scale_text == nullptr) {
      unsetenv("GLIMRA_PAUSE_SCALE");
    } else {
      setenv("GLIMRA_PAUSE_SCALE", scale_text, 1);
    }
    // _exit leaves without running the exit handlers and buffers inherited from the test program.
    _exit(body());
  }
  // The parent must give up its own write end, or the read loop would never see the end of the
  // pipe. Reading comes before waitpid so that a child with much to say cannot block on a full
  // pipe.
  close(fds[1]);
  char buffer[1024];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) result.err.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

// Returns the scale times ten, because an exit code carries only a small whole number: 0.5 becomes
// 5 and 2 becomes 20. 255 marks two calls that disagreed, which no row expects.
int scale_in_tenths() {
  double first = pause_scale();
  double again = pause_scale();  // read once: no second message
  return first == again ? static_cast<int>(first * 10) : 255;
}

// The scale is read once per process, so each row needs its own child. Unset and empty quietly
// give 1, while a bad value gives 1 with a message.
TEST(PauseScale, ComesFromTheEnvironmentOnce) {
  struct CASE {
    const char* text;
    int tenths;
    bool complains;
  };
  const CASE cases[] = {
      {nullptr, 10, false}, {"", 10, false},   {"0", 0, false},    {"0.5", 5, false},
      {"2", 20, false},     {"abc", 10, true}, {"-1", 10, true},   {"1e9", 10, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "unset" : c.text);
    CHILD child = in_child(c.text, scale_in_tenths);
    EXPECT_EQ(child.exit_code, c.tenths);
    if (c.complains) {
      // The first newline must also be the last character. A second message from the second call
      // would put a newline earlier.
      EXPECT_EQ(child.err.find('\n'), child.err.size() - 1) << "one line: " << child.err;
      EXPECT_NE(child.err.find(std::string("\"") + c.text + "\""), std::string::npos) << child.err;
      EXPECT_NE(child.err.find("GLIMRA_PAUSE_SCALE"), std::string::npos) << child.err;
    } else {
      EXPECT_EQ(child.err, "");
    }
  }
}

// Sent to a terminal, this value would clear the screen and ring the bell. Each control byte is
// shown as '?', and the printable "[2J" between them stays.
TEST(PauseScale, ControlBytesOfABadValueAreNotEchoed) {
  CHILD child = in_child("\x1b[2J\a", scale_in_tenths);
  EXPECT_EQ(child.exit_code, 10);
  EXPECT_EQ(child.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(child.err.find('\a'), std::string::npos);
  EXPECT_NE(child.err.find("\"?[2J?\""), std::string::npos) << child.err;
}

TEST(PauseScale, ZeroTakesNoTime) {
  // Hours of pauses at scale 0 return at once; the alarm ends a child that waits.
  CHILD child = in_child("0", [] {
    for (int i = 0; i < 1000; ++i) scaled_pause(INT_MAX);
    return 0;
  });
  // If the pauses were really taken, the alarm's signal would end the child and exit_code would be
  // -1.
  EXPECT_EQ(child.exit_code, 0);
}

TEST(LocalTime, FieldsAreTheCalendarOnes) {
  // In a child, so the time zone of this process stays as it was.
  CHILD child = in_child("0", [] {
    // With the zone set to UTC, local time and gmtime_r must agree, so the expected fields do not
    // depend on the machine's zone.
    setenv("TZ", "UTC0", 1);
    tzset();
    time_t before = time(nullptr);
    LOCAL_TIME now = local_time_now();
    time_t after = time(nullptr);
    // The second may change while the clock is being read, so a match with the time just before or
    // just after is enough.
    for (time_t t : {before, after}) {
      tm fields;
      gmtime_r(&t, &fields);
      // tm counts years from 1900 and months from 0, while LOCAL_TIME holds the calendar numbers,
      // such as 1996 and 1 for January 1996.
      if (now.year == fields.tm_year + 1900 && now.month == fields.tm_mon + 1 &&
          now.day == fields.tm_mday && now.hour == fields.tm_hour &&
          now.minute == fields.tm_min && now.second == fields.tm_sec)
        return 0;
    }
    return 1;
  });
  EXPECT_EQ(child.exit_code, 0);
}

TEST(Environment, TextOrNull) {
  setenv("GLIMRA_HOST_TEST", "Joe Sysop", 1);
  ASSERT_NE(env_text("GLIMRA_HOST_TEST"), nullptr);
  EXPECT_STREQ(env_text("GLIMRA_HOST_TEST"), "Joe Sysop");
  // Once removed, the variable must give null and not an empty string, so callers can tell that it
  // is unset.
  unsetenv("GLIMRA_HOST_TEST");
  EXPECT_EQ(env_text("GLIMRA_HOST_TEST"), nullptr);
}

}  // namespace
