// What the pass and the move will need is looked at before the first user
// is changed: each case either runs through, or ends with exit code 1 and
// nothing changed; glimra --check gives the same verdict with the same words.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "e2e/e2e_bbs.h"

namespace {

enum class MADE { directory, fifo, dangling_link, link_to_file, file, two_gigabytes, nothing };

struct PREFLIGHT_CASE {
  const char* name;
  const char* path;  // under C:\TRIBBS; "" for none
  MADE made;
  bool removed_first;  // what stood there goes first (DISPLAY)
  const char* words;   // on row 7 and at the start of the line; null: the run goes through
};

const PREFLIGHT_CASE cases[] = {
    {"text_a_directory", "MWORK/M0001.TXT", MADE::directory, false,
     "C:\\TRIBBS\\MWORK\\M0001.TXT: it is a directory, not a file"},
    {"header_a_directory", "MWORK/M0001.HDR", MADE::directory, false,
     "C:\\TRIBBS\\MWORK\\M0001.HDR: it is a directory, not a file"},
    {"text_a_fifo", "MWORK/M0001.TXT", MADE::fifo, false,
     "C:\\TRIBBS\\MWORK\\M0001.TXT: it is a FIFO (named pipe), not a file"},
    {"text_a_link_that_leads_nowhere", "MWORK/M0001.TXT", MADE::dangling_link, false,
     "C:\\TRIBBS\\MWORK\\M0001.TXT: it is a symbolic link that leads nowhere"},
    {"header_a_link_that_leads_nowhere", "MWORK/M0001.HDR", MADE::dangling_link, false,
     "C:\\TRIBBS\\MWORK\\M0001.HDR: it is a symbolic link that leads nowhere"},
    {"text_of_2_gigabytes", "MWORK/M0001.TXT", MADE::two_gigabytes, false,
     "C:\\TRIBBS\\MWORK\\M0001.TXT: it is too large for one more message (2 GB at most)"},
    {"no_display_directory", "DISPLAY", MADE::nothing, true,
     "C:\\TRIBBS\\DISPLAY: the BBS has no DISPLAY directory"},
    {"display_a_file", "DISPLAY", MADE::file, true, "C:\\TRIBBS\\DISPLAY: it is not a directory"},
    {"display_target_a_fifo", "DISPLAY/ANNIV.BBS", MADE::fifo, false,
     "C:\\TRIBBS\\DISPLAY\\ANNIV.BBS: it is a FIFO (named pipe), not a file"},
    {"display_target_a_directory", "DISPLAY/ANNIV.BBS", MADE::directory, false,
     "C:\\TRIBBS\\DISPLAY\\ANNIV.BBS: it is a directory, not a file"},
    {"display_target_a_link", "DISPLAY/ANNIV.BBS", MADE::link_to_file, false,
     "C:\\TRIBBS\\DISPLAY\\ANNIV.BBS: it is a symbolic link, which is not written through"},
    // Sound: a message file reached through a link, last month's display file.
    {"text_through_a_link", "MWORK/M0001.TXT", MADE::link_to_file, false, nullptr},
    {"display_target_last_months", "DISPLAY/ANNIV.BBS", MADE::file, false, nullptr},
    {"nothing_wrong", "", MADE::nothing, false, nullptr},
};

void make(const std::string& root, const std::string& path, MADE made) {
  const std::string outside = root + "/OUTSIDE";
  switch (made) {
    case MADE::directory: make_dirs(path); break;
    case MADE::fifo: ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); break;
    case MADE::dangling_link: ASSERT_EQ(symlink((outside + "/GONE").c_str(), path.c_str()), 0); break;
    case MADE::link_to_file:
      make_dirs(outside);
      write_file(outside + "/FILE", "");
      ASSERT_EQ(symlink((outside + "/FILE").c_str(), path.c_str()), 0);
      break;
    case MADE::file: write_file(path, "last month\r\n"); break;
    case MADE::two_gigabytes: {
      write_file(path, "");
      ASSERT_EQ(truncate(path.c_str(), off_t(INT32_MAX)), 0);
      break;
    }
    case MADE::nothing: break;
  }
}

// The BBS's record files and Glimra's marker: what a refused run must not touch.
std::string state_of(const SMALL_BBS& bbs) {
  std::string state;
  for (const char* name : {"MWORK/USERS.DAT", "MWORK/USERS.SPM", "MWORK/MCONF.DAT", "SYSDAT1.DAT"})
    state += read_file(bbs.tree.tribbs + "/" + name) + "|";
  for (const char* name : {"MWORK/M0001.TXT", "MWORK/M0001.HDR"}) {
    struct stat st;
    const std::string path = bbs.tree.tribbs + "/" + name;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < 1000000)
      state += read_file(path) + "|";
  }
  return state + (file_present(bbs.tree.glimra + "/GLIMRA.DAT") ? "marked" : "open");
}

// The cause lines; the run's warnings (a data file it creates) aside.
std::vector<std::string> glimra_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("glimra: ", 0) == 0 && line.rfind("glimra: warning: ", 0) != 0)
      lines.push_back(line);
  return lines;
}

class Preflight : public ::testing::TestWithParam<PREFLIGHT_CASE> {};

TEST_P(Preflight, EndsSoundOrWithNothingChangedAndCheckSaysTheSame) {
  const PREFLIGHT_CASE& c = GetParam();
  SMALL_BBS bbs;
  const std::string path = bbs.tree.tribbs + "/" + c.path;
  if (c.removed_first) std::filesystem::remove_all(path);
  if (c.path[0] != '\0') make(bbs.tree.root.path, path, c.made);
  if (testing::Test::HasFatalFailure()) return;

  RUN_RESULT check = run_glimra(bbs.tree.root.path, bbs.tree.glimra, "1996-05-15 10:00:00",
                                {"--check"}, {{"GLIMRA_BBS", "Test BBS"}});
  const std::string before = state_of(bbs);
  RUN_RESULT result = bbs.run();
  if (c.words == nullptr) {
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(check.exit_code, 0) << check.out;
    EXPECT_EQ(check.out.find("[pre-flight]"), std::string::npos) << check.out;
    return;
  }
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_EQ(screen_row(result.out, 7), c.words) << result.out;
  EXPECT_EQ(screen_row(result.out, 10), "The pass could not go through; nothing was changed.")
      << result.out;
  EXPECT_EQ(state_of(bbs), before) << "the refused run changed something";
  EXPECT_FALSE(file_present(bbs.tree.glimra + "/GLIMRA.DAT"));
  // One line: the DOS path, the host path, then what to do.
  const std::vector<std::string> lines = glimra_lines(result.err);
  ASSERT_EQ(lines.size(), 1u) << result.err;
  const std::string dos_path = std::string(c.words).substr(0, std::string(c.words).find(": "));
  EXPECT_EQ(lines[0].rfind("glimra: " + dos_path + ": " + path + ": ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("nothing was changed and the month is left open"), std::string::npos)
      << lines[0];
  // The look found it before: the same words, under the run's own step.
  EXPECT_EQ(check.exit_code, 1) << check.out;
  const std::string listed = lines[0].substr(std::string("glimra: ").size(),
                                             lines[0].find("; nothing was changed") - 8);
  EXPECT_NE(check.out.find("[pre-flight] " + listed), std::string::npos)
      << listed << "\n" << check.out;
  // Mended, the month goes through.
  std::filesystem::remove_all(path);
  if (c.removed_first) make_dirs(path);
  RUN_RESULT again = bbs.run();
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
}

// GLIMRA.DAT is replaced by renaming GLIMRA.$$$ over it: a directory under
// either name ends the run at the marker, and the look and the run name it
// alike.
TEST(PreflightMarker, ADirectoryInTheMarkersPlaceIsNamedByTheRunAndByCheck) {
  for (const char* name : {"GLIMRA.DAT", "GLIMRA.$$$"}) {
    SCOPED_TRACE(name);
    SMALL_BBS bbs;
    make_dirs(bbs.tree.glimra + "/" + name);
    const std::string users = read_file(bbs.mwork + "/USERS.DAT");
    RUN_RESULT check = run_glimra(bbs.tree.root.path, bbs.tree.glimra, "1996-05-15 10:00:00",
                                  {"--check"}, {{"GLIMRA_BBS", "Test BBS"}});
    EXPECT_EQ(check.exit_code, 1) << check.out;
    const std::string named = std::string("C:\\GLIMRA\\") + name + ": " + bbs.tree.glimra + "/" +
                              name + ": it is a directory, not a file";
    // Met where the run meets it, at the marker, and listed once.
    EXPECT_NE(check.out.find("[marker] " + named), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("[pre-flight] " + named), std::string::npos) << check.out;
    RUN_RESULT result = bbs.run();
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_EQ(screen_row(result.out, 8), "Unable to write GLIMRA.DAT, which marks the month as done.");
    EXPECT_NE(result.err.find(named), std::string::npos) << result.err;
    EXPECT_EQ(read_file(bbs.mwork + "/USERS.DAT"), users);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Preflight, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
