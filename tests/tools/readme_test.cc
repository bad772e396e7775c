// What the README and GLIMRA.DOC promise, held against the real programs:
// every command of the README's ```sh blocks is run by a test (this table
// says which), `make demo` ends with the screen the README shows, and
// GLIMRA.DOC is the plain 80-column ASCII a DOS sysop can read.
#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "examples.h"
#include "support/support.h"

namespace {

// Each README command, by how it starts, and the test that runs it.
struct COMMAND_RUN {
  const char* head;
  const char* run_by;
};
const COMMAND_RUN command_runs[] = {
    {"make demo", "ReadmeTest.MakeDemoEndsWithTheReadmesScreen"},
    {"make check", "CI (.ci/run), which runs make check"},
    {"make package", "tools/package_test (the suite's build)"},
    {"apt install ./build-package/", "PACKAGE.InstalledRunAsTheServiceAndPurgedWithoutATrace (dpkg --root)"},
    {"runuser -u bbs -- ", "PACKAGE.ReadmeQuickStartAsWritten"},
    {"systemctl enable --now glimra.timer", "PACKAGE.InstalledRunAsTheServiceAndPurgedWithoutATrace (--root)"},
};

TEST(ReadmeTest, EveryCommandIsRunByATest) {
  const std::vector<std::string> commands = readme_commands();
  ASSERT_FALSE(commands.empty());
  for (const std::string& command : commands) {
    bool known = false;
    for (const COMMAND_RUN& run : command_runs)
      known = known || command.compare(0, std::strlen(run.head), run.head) == 0;
    EXPECT_TRUE(known) << "no test runs the README's command: " << command;
  }
}

// The screen between its first row and the returning line, each row with its
// trailing blanks off; the rows of figures compared by their shape, as the
// sample's counts follow the month.
std::vector<std::string> screen_rows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream lines(text);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Glimra!  v. 1.0", 0) == 0) inside = true;
    if (!inside) continue;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    bool figures = !line.empty() && line.find_first_not_of(" 0123456789") == std::string::npos;
    if (figures) {
      std::string shape;
      for (char c : line) shape += c == ' ' ? ' ' : '#';
      // "  8" and " 40" hold their place: the figures' first column counts.
      line = shape.substr(0, shape.find('#')) + "#";
    }
    rows.push_back(line);
    if (line.rfind("Now Returning To: ", 0) == 0) break;
  }
  return rows;
}

TEST(ReadmeTest, MakeDemoEndsWithTheReadmesScreen) {
  const std::vector<std::string> blocks = fenced_blocks(source_file("README.md"), "text");
  ASSERT_FALSE(blocks.empty());
  const std::vector<std::string> shown = screen_rows(blocks[0]);
  ASSERT_GT(shown.size(), 20u);

  // A build directory of its own, so the tree's build/ is left to its owner.
  TEMP_DIR temp;
  RUN_RESULT demo = run_program({"/usr/bin/env", "make", "-C", GLIMRA_SOURCE_DIR, "demo",
                                 "BUILD=" + (temp / "build"), "JOBS=4"},
                                "", {{"HOME", temp.path}}, 1200);
  ASSERT_EQ(demo.exit_code, 0) << demo.out << demo.err;
  EXPECT_EQ(screen_rows(demo.out), shown);
  // After the screen, the exit code and where to look, and nothing more.
  const std::string tail = demo.out.substr(demo.out.rfind("Now Returning To: "));
  EXPECT_NE(tail.find("\nglimra exit code: 0\nReports: "), std::string::npos) << tail;
  EXPECT_NE(tail.find("\nThe messages it posted: "), std::string::npos) << tail;
  // make's own line aside (make -C says where it leaves).
  size_t lines = std::count(tail.begin(), tail.end(), '\n');
  if (tail.find("make: Leaving directory") != std::string::npos) --lines;
  EXPECT_EQ(lines, 5u) << tail;
  EXPECT_TRUE(file_present(temp / "build/demo/TRIBBS/DISPLAY/ANNIV.BBS"));
}

TEST(ReadmeTest, GlimraDocIsPlainAsciiIn80Columns) {
  const std::string doc = source_file("docs/GLIMRA.DOC");
  ASSERT_FALSE(doc.empty());
  std::istringstream lines(doc);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    EXPECT_LE(line.size(), 80u) << "line " << number << ": " << line;
    for (unsigned char c : line)
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << number << " holds byte " << int(c);
  }
  EXPECT_EQ(doc.back(), '\n');
  // What it is there for: the settings line by line, the names, the marker,
  // the exit codes.
  for (const char* part : {"Line 1", "Line 2", "Line 3", "Line 4", "Line 5", "Line 6", "Line 7",
                           "Line 8", "GLIMRA_SYSOP", "GLIMRA_BBS", "GLIMRA.DAT", "EXIT CODES",
                           "128+N"})
    EXPECT_NE(doc.find(part), std::string::npos) << part;
}

}  // namespace
