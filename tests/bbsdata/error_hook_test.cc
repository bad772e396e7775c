#include "bbsdata/error_hook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/console.h"
#include "platform/program_end.h"

namespace {

// An end step: it runs after fatal_error's message and before the console's
// exit snapshot, so what it writes shows where the cursor was left.
void mark_cursor() { con_write("|END"); }

TEST(ErrorHook, HoldsFatalErrorFromTheStart) {
  EXPECT_EQ(error_hook, &fatal_error);
}

TEST(ErrorHook, FatalErrorPrintsTheMessageAsIsAndEndsWithCodeOne) {
  CHILD_RESULT r = run_in_child([] {
    at_program_end(mark_cursor);
    error_hook("Unable to open: %s", "C:\\BBS\\X%D.DAT");
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Unable to open: C:\\BBS\\X%D.DAT|END\n") << "no newline after the message";
}

TEST(ErrorHook, AMessageLongerThanItsBufferIsCut) {
  CHILD_RESULT r = run_in_child([] {
    std::string long_text(3000, 'x');
    fatal_error("%s", long_text.c_str());
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(screen_text(r.out), std::string(1023, 'x'));
}

// A message too long for the rest of its row is broken between words from
// the cursor down, a path after a backslash; near the right edge it starts
// on the next row.
TEST(ErrorHook, ALongMessageIsBrokenBetweenWordsFromTheCursor) {
  struct CASE {
    const char* name;
    int column;
    std::vector<std::string> rows;  // rows 7 on, as the snapshot has them
  } cases[] = {
      {"from the spinner's column", 10,
       {"         Unable to add a message to C:\\TRIBBS\\MWORK\\M0001.TXT: the file would",
        "         grow too large"}},
      {"at the right edge", 75,
       {"", "Unable to add a message to C:\\TRIBBS\\MWORK\\M0001.TXT: the file would grow too",
        "large"}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    static int column;
    column = c.column;
    CHILD_RESULT r = run_in_child([] {
      con_goto(column, 7);
      error_hook("Unable to add a message to %s: %s", "C:\\TRIBBS\\MWORK\\M0001.TXT",
                 "the file would grow too large");
    });
    EXPECT_EQ(r.exit_code, 1);
    std::string want(6, '\n');
    for (const std::string& row : c.rows) want += row + "\n";
    EXPECT_EQ(r.out, want);
  }
}

}  // namespace
