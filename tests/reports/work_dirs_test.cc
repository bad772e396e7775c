/*
 * Checks the trip from the home directory to the BBS's directory and back, with temporary host
 * directories standing for drives C: and D:. The home position is captured first, since
 * return_home needs both of its parts. Where the process ended up is judged by opening marker
 * files under relative names as well as by asking for the current directory. Each drive keeps a
 * current directory of its own, apart from which drive is current.
 */
#include "reports/work_dirs.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos_paths.h"
#include "platform/text_file.h"
#include "reports/dos_fixture.h"
#include "support/support.h"

namespace {

std::string current_dir() {
  char dir[DOS_PATH_CHARS + 1] = {};
  EXPECT_EQ(dos_current_dir(dir, sizeof dir), DOS_STATUS::ok);
  return dir;
}

// A relative name opens in the directory that is current now.
std::string read_relative(const char* name) {
  // A failed open gives a text that matches neither marker, so the comparison fails and shows why.
  TEXT_FILE file;
  if (!text_open_read(file, name)) return "(cannot open)";
  char line[64] = {};
  text_gets(file, line, sizeof line);
  EXPECT_TRUE(text_close(file));
  return line;
}

// The marker files differ in name and content, so a relative read tells which directory is
// current.
struct WorkDirsTest : ::testing::Test {
  DOS_DRIVES drives{"GLIMRA", true};
  void SetUp() override {
    write_file(drives.c_root + "/GLIMRA/GLIMRA.CFG", "home\n");
    make_dirs(drives.d_root + "/BBS");
    write_file(drives.d_root + "/BBS/TTPROT.EXE", "bbs\n");
  }
};

TEST_F(WorkDirsTest, ThereAndBackAgain) {
  // 80 characters and a terminator, the longest directory tested below. Later steps use both
  // buffers, hence the ASSERT.
  char home_dir[81], home_drive[4];
  ASSERT_EQ(capture_home_dir(home_dir, home_drive), DOS_STATUS::ok);
  EXPECT_STREQ(home_dir, "C:\\GLIMRA");
  EXPECT_STREQ(home_drive, "C:");

  ENTERED entered = enter_bbs_dir("D:", "D:\\BBS");
  EXPECT_EQ(entered.drive, DOS_STATUS::ok);
  EXPECT_EQ(entered.directory, DOS_STATUS::ok);
  EXPECT_EQ(current_dir(), "D:\\BBS");
  EXPECT_EQ(read_relative("TTPROT.EXE"), "bbs\n");

  // The drive comes first here, whereas capture_home_dir takes the directory first.
  return_home(home_drive, home_dir);
  EXPECT_EQ(current_dir(), "C:\\GLIMRA");
  EXPECT_EQ(read_relative("GLIMRA.CFG"), "home\n");
  EXPECT_FALSE(dos_exists("TTPROT.EXE"));
}

TEST_F(WorkDirsTest, WithoutDriveOnlyTheDirectoryOfThatDriveChanges) {
  char home_dir[81], home_drive[4];
  ASSERT_EQ(capture_home_dir(home_dir, home_drive), DOS_STATUS::ok);
  // As "CD D:\BBS" from drive C: the current drive stays, so the BBS's
  // marker is not found and the run stops there.
  EXPECT_EQ(enter_bbs_dir("", "D:\\BBS").directory, DOS_STATUS::ok);
  EXPECT_EQ(current_dir(), "C:\\GLIMRA");
  EXPECT_FALSE(dos_exists("TTPROT.EXE"));
  // Without a backslash after the colon, the name is looked up in D:'s own current directory,
  // which did change to D:\BBS.
  EXPECT_TRUE(dos_exists("D:TTPROT.EXE"));

  return_home(home_drive, home_dir);
  EXPECT_EQ(read_relative("GLIMRA.CFG"), "home\n");
}

TEST_F(WorkDirsTest, MissingBbsDirectoryLeavesHomeCurrent) {
  // Each step that did not take effect says so, with the host's errno.
  ENTERED missing = enter_bbs_dir("D:", "D:\\NOBBS");
  EXPECT_EQ(missing.directory, DOS_STATUS::not_found);
  EXPECT_EQ(missing.error, ENOENT);
  // The marker lies only in D:\BBS, so this holds in D:'s root as well as at home.
  EXPECT_FALSE(dos_exists("TTPROT.EXE"));
  ENTERED file = enter_bbs_dir("C:", "C:\\GLIMRA\\GLIMRA.CFG");  // a file, not a directory
  EXPECT_EQ(file.directory, DOS_STATUS::not_directory);
  EXPECT_EQ(file.error, ENOTDIR);
  // The fixture maps only C: and D:, so both steps fail for E:.
  ENTERED unmapped = enter_bbs_dir("E:", "E:\\BBS");
  EXPECT_EQ(unmapped.drive, DOS_STATUS::no_drive);
  EXPECT_EQ(unmapped.directory, DOS_STATUS::no_drive);
  EXPECT_EQ(current_dir(), "C:\\GLIMRA");
  EXPECT_EQ(read_relative("GLIMRA.CFG"), "home\n");
}

// 80 characters each: "X:\" and seven components, the last one longer.
std::string long_components() {
  std::string path;
  for (int i = 0; i < 6; i++) path += std::string(10, char('A' + i)) + "\\";
  // Six times 11 characters plus 11 make 77, and "C:\" brings the path to 80.
  return path + std::string(11, 'G');
}

TEST(WorkDirsLong, DirectoriesOfEightyCharactersWork) {
  std::string rest = long_components();
  std::string host_rest = rest;
  for (char& c : host_rest)
    if (c == '\\') c = '/';
  // A plain TEST, because the start directory differs from the fixture's. Host paths need forward
  // slashes, so the converted copy is used for them and rest for DOS names.
  DOS_DRIVES drives(host_rest, true);
  make_dirs(drives.d_root + "/" + host_rest);
  write_file(drives.d_root + "/" + host_rest + "/TTPROT.EXE", "bbs\n");
  write_file(drives.c_root + "/" + host_rest + "/GLIMRA.CFG", "home\n");

  char home_dir[81], home_drive[4];
  ASSERT_EQ(capture_home_dir(home_dir, home_drive), DOS_STATUS::ok);
  ASSERT_EQ(std::string(home_dir), "C:\\" + rest);
  ASSERT_EQ(std::string(home_dir).size(), 80u);

  std::string bbs_dir = "D:\\" + rest;
  ASSERT_EQ(enter_bbs_dir("D:", bbs_dir.c_str()).directory, DOS_STATUS::ok);
  EXPECT_EQ(read_relative("TTPROT.EXE"), "bbs\n");
  return_home(home_drive, home_dir);
  EXPECT_EQ(read_relative("GLIMRA.CFG"), "home\n");
}

}  // namespace
