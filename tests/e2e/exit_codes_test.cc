// Every way a real run ends, told apart by its exit code, and the output that
// could not be written counted against a run that otherwise went through.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/e2e_bbs.h"
#include "platform/exit_codes.h"

namespace {

const char* const RETURNING = "Now Returning To: Test BBS";

struct END_CASE {
  const char* name;
  void (*prepare)(SMALL_BBS&);
  int exit_code;
  int row;           // a screen row that shows why
  const char* text;  // ... and what it holds
  bool returning;    // the "Now Returning To:" screen on row 23
};

const END_CASE end_cases[] = {
    {"went_through", [](SMALL_BBS&) {}, EXIT_DONE, 7, "Working   Done!", true},
    // Found before the pass: the move would fail after every user was changed.
    {"display_directory_missing",
     [](SMALL_BBS& bbs) { std::filesystem::remove_all(bbs.tree.tribbs + "/DISPLAY"); },
     EXIT_NOT_DONE, 7, "C:\\TRIBBS\\DISPLAY: the BBS has no DISPLAY directory", false},
    {"settings_missing",
     [](SMALL_BBS& bbs) { unlink((bbs.tree.glimra + "/GLIMRA.CFG").c_str()); }, EXIT_NOT_DONE,
     14, "I can't find your GLIMRA.CFG file!  It has to be in your GLIMRA directory.", true},
    {"message_text_missing",
     [](SMALL_BBS& bbs) { unlink((bbs.tree.glimra + "/GLIMRA.TXT").c_str()); }, EXIT_NOT_DONE,
     7, "Error:--->  I can't find your GLIMRA.TXT file!", true},
    {"bbs_directory_missing",
     [](SMALL_BBS& bbs) { unlink((bbs.tree.tribbs + "/TTPROT.EXE").c_str()); }, EXIT_NOT_DONE,
     10, "              Error--->  I can't find your TRIBBS MAIN DIRECTORY!", true},
    {"already_processed",
     [](SMALL_BBS& bbs) { write_file(bbs.tree.glimra + "/GLIMRA.DAT", "5"); }, EXIT_NOT_DONE, 7,
     "Already processed the user Anniversary(s) for the month.", false},
    {"conference_invalid",
     [](SMALL_BBS& bbs) {
       bbs.tree.settings("C:\\TRIBBS\r\nY\r\n4\r\n20\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n");
     },
     EXIT_NOT_DONE, 7, "Invalid conference number!", false},
};

class RunEnd : public ::testing::TestWithParam<END_CASE> {};

TEST_P(RunEnd, HasItsOwnExitCode) {
  const END_CASE& c = GetParam();
  SMALL_BBS bbs;
  c.prepare(bbs);
  RUN_RESULT result = bbs.run();
  EXPECT_EQ(result.exit_code, c.exit_code) << result.out << result.err;
  EXPECT_EQ(screen_row(result.out, c.row), c.text) << result.out;
  EXPECT_EQ(screen_row(result.out, 23) == RETURNING, c.returning) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Ends, RunEnd, ::testing::ValuesIn(end_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunEnd, AnArgumentNotUnderstoodIsAUsageError) {
  GLIMRA_TREE tree;
  RUN_RESULT result = run_glimra(tree.root.path, tree.glimra, "1996-05-15 10:00:00", {"--month"});
  EXPECT_EQ(result.exit_code, EXIT_USAGE) << result.err;
  EXPECT_EQ(file_names(tree.glimra), (std::set<std::string>{"GLIMRA.CFG", "GLIMRA.TXT"}));
}

// The screen written to standard output at the end: into a full device it
// is lost, and a run that went through says so; a reader that went away
// (`glimra | true`) chose not to read, and the run's own code stands.
TEST(RunEnd, ScreenThatCannotBeWritten) {
  struct OUTPUT_CASE {
    const char* name;
    bool closed_pipe;  // else /dev/full
    bool went_through;
    int exit_code;
  } cases[] = {
      {"full_device_after_a_run_that_went_through", false, true, EXIT_NOT_DONE},
      {"full_device_after_a_failure", false, false, EXIT_NOT_DONE},
      {"closed_pipe_after_a_run_that_went_through", true, true, EXIT_DONE},
      {"closed_pipe_after_a_failure", true, false, EXIT_NOT_DONE},
  };
  for (const OUTPUT_CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SMALL_BBS bbs;
    if (!c.went_through) unlink((bbs.tree.glimra + "/GLIMRA.TXT").c_str());
    int out_fd = -1;
    if (c.closed_pipe) {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      close(fds[0]);
      out_fd = fds[1];
    } else {
      out_fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (out_fd < 0) GTEST_SKIP() << "this host has no /dev/full";
    }
    RUN_RESULT result =
        run_glimra(bbs.tree.root.path, bbs.tree.glimra, "1996-05-15 10:00:00", {},
                   {{"GLIMRA_SYSOP", "Sysop Person"}, {"GLIMRA_BBS", "Test BBS"}}, out_fd);
    close(out_fd);
    EXPECT_EQ(result.signal, 0) << "ended by signal " << result.signal;
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // The run itself was not changed by where its screen went.
    if (c.went_through) {
      EXPECT_NE(read_file(bbs.tree.tribbs + "/DISPLAY/ANNIV.BBS"), "");
    }
  }
}

}  // namespace
