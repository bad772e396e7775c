/*
 * Checks the start and the end of a run's work with the shared data files. open_data_files must
 * read the system record, count conferences and areas, close those three files again and leave the
 * five user files open. The objects are globals that keep their state from test to test, so the
 * fixture points them at a temporary directory and closes them afterwards. Cases that end the
 * process run elsewhere: fatal errors in a forked child, the normal end in a second copy of this
 * program that reports through files what is still open.
 */
#include "bbsdata/data_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bbsdata/data_places.h"
#include "platform/exit_codes.h"
#include "platform/program_end.h"
#include "child_process.h"
#include "support/support.h"

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  return s;
}

// A pattern with a period of 251 does not line up with blocks of 256 or 512 bytes, so a piece read
// from the wrong offset shows. Byte 256, for example, is 5 and not 0.
std::string sysdat1_bytes() {
  std::string bytes(4096, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 251);
  return bytes;
}

const char* const user_files[] = {"USERS.DAT", "USERS.IDX", "ALIAS.IDX", "USERS.SPM", "USERS.SPF"};

class DataFilesTest : public ::testing::Test {
 protected:
  // dos_setup comes first because the drive mapping must exist before DOS paths are used. The
  // retry policy is shortened so that a failing open ends soon. data_path needs its closing
  // backslash, since file names are joined straight to it.
  void SetUp() override {
    dos_setup();
    io_retry = {2, 10};
    make_dirs(dir / "MWORK");
    data_dos = dos_of(dir.path) + "\\";
    std::strcpy(data_places.data_path, data_dos.c_str());
    write_file(dir / "SYSDAT1.DAT", sysdat1_bytes());
  }
  void TearDown() override {
    // Runs before the fixture's members are destroyed, so the files are closed while the temporary
    // directory still exists.
    close_data_files();
    io_retry = RETRY_POLICY();
  }
  TEMP_DIR dir;
  std::string data_dos;
};

// Only whole records count: 3 * 4096 + 10 bytes give 3 areas, and 2500 bytes give 2 conferences.
TEST_F(DataFilesTest, StartUpReadsTheSystemRecordCountsAndOpensTheUserFiles) {
  struct CASE {
    const char* what;
    bool present;
    size_t mconf_bytes, farea_bytes;
    int16_t conferences, areas;
  } cases[] = {
      {"partial records not counted", true, 2500, 3 * 4096 + 10, 2, 3},
      {"empty files", true, 0, 0, 0, 0},
      {"missing files created empty", false, 0, 0, 0, 0},
  };
  for (const CASE& c : cases) {
    // All cases share one directory, so what the case before left or created is removed first.
    for (const char* name : {"MCONF.DAT", "FAREA.DAT"}) std::remove((dir / "MWORK/" + name).c_str());
    for (const char* name : user_files) std::remove((dir / "MWORK/" + name).c_str());
    if (c.present) {
      write_file(dir / "MWORK/MCONF.DAT", std::string(c.mconf_bytes, 'm'));
      write_file(dir / "MWORK/FAREA.DAT", std::string(c.farea_bytes, 'f'));
    }
    // No count can be -7, so a value that open_data_files forgot to set would show, even where 0
    // is expected.
    data_places.conference_count = data_places.area_count = -7;
    open_data_files();
    EXPECT_EQ(data_places.conference_count, c.conferences) << c.what;
    EXPECT_EQ(data_places.area_count, c.areas) << c.what;
    // The record buffer keeps its contents although the file itself is closed again, as the next
    // check shows.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sysdat1_file.file.record), 4096),
              sysdat1_bytes())
        << c.what;
    EXPECT_FALSE(sysdat1_file.file.is_open || mconf_file.file.is_open || farea_file.file.is_open)
        << c.what;
    EXPECT_TRUE(users_file.file.is_open && users_index.file.is_open && alias_index.file.is_open &&
                spm_file.file.is_open && spf_file.file.is_open)
        << c.what;
    EXPECT_EQ(std::string(alias_index.file.path), upper(data_dos + "MWORK\\ALIAS.IDX"));
    for (const char* name : user_files) {
      EXPECT_TRUE(file_present(dir / "MWORK/" + name)) << c.what << ": " << name;
      EXPECT_EQ(read_file(dir / "MWORK/" + name), "") << name;
    }
    EXPECT_EQ(read_file(dir / "SYSDAT1.DAT"), sysdat1_bytes()) << "read only";
  }
}

TEST_F(DataFilesTest, AMissingOrShortSystemRecordEndsTheRun) {
  struct CASE {
    const char* what;
    bool present;
    // 4095 is one byte less than the system record needs.
    size_t bytes;
  } cases[] = {{"missing", false, 0}, {"short", true, 4095}};
  for (const CASE& c : cases) {
    std::remove((dir / "SYSDAT1.DAT").c_str());
    if (c.present) write_file(dir / "SYSDAT1.DAT", std::string(c.bytes, 's'));
    // The fatal path ends the process, so it runs in a fork, which inherits the data path set by
    // the fixture.
    CHILD_RESULT r = run_in_child([] { open_data_files(); });
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(screen_text(r.out), "Possibly Corrupted Data File: " + upper(data_dos + "SYSDAT1.DAT"))
        << c.what;
    EXPECT_EQ(read_file(dir / "SYSDAT1.DAT").size(), c.bytes) << c.what;
    EXPECT_FALSE(file_present(dir / "MWORK/USERS.DAT")) << c.what << ": stopped at the check";
  }
}

// Descriptors of the process open on files under a directory.
int open_files_under(const std::string& host_dir) {
  // Counts the links in /proc/self/fd whose target starts with host_dir. The caller passes a
  // closing slash, without which a neighbour such as the -report file would match too. The result
  // is -1 when the list cannot be read, so that failure is not mistaken for 0 open files.
  int found = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (dirent* entry = readdir(fds)) {
    char target[4096];
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    // readlink does not terminate what it writes; the size passed above leaves room for this byte.
    target[n] = '\0';
    if (std::strncmp(target, host_dir.c_str(), host_dir.size()) == 0) ++found;
  }
  closedir(fds);
  return found;
}

// Globals, because an exit handler takes no arguments. They are constructed before the handler is
// registered, so they are still alive when it runs.
std::string checked_dir, report_path;

// An exit handler: it runs after program_exit's end steps.
void report_what_is_open() {
  int open_objects = sysdat1_file.file.is_open + sysdat2_file.file.is_open +
                     node_file.file.is_open + users_file.file.is_open +
                     users_index.file.is_open + alias_index.file.is_open +
                     spm_file.file.is_open + spf_file.file.is_open + mconf_file.file.is_open +
                     header_file.file.is_open + farea_file.file.is_open;
  write_file(report_path, std::to_string(open_objects) + " " +
                              std::to_string(open_files_under(checked_dir)));
}

// Runs in a fresh copy of this test program and ends as glimra does: through
// program_exit, with close_data_files as an end step.
TEST(DataFilesNormalEnd, Child) {
  const char* bbs = std::getenv("GLIMRA_TEST_NORMAL_END");
  // In an ordinary run of the whole program the variable is unset and this test skips itself.
  if (bbs == nullptr) GTEST_SKIP() << "run by ANormalEndLeavesNoDataFileOpen";
  dos_setup();
  io_retry = {2, 10};
  checked_dir = std::string(bbs) + "/";
  report_path = std::string(bbs) + "-report";
  std::atexit(report_what_is_open);
  at_program_end(close_data_files);
  std::strcpy(data_places.data_path, (dos_of(bbs) + "\\").c_str());
  std::strcpy(data_places.work_dir, dos_of(bbs).c_str());
  open_data_files();
  header_file.open_default(1);  // one more, as a posting would leave it
  // Taken before the end as a control: a final 0 proves something only if files were open until
  // then.
  write_file(report_path + "-during", std::to_string(open_files_under(checked_dir)));
  program_exit(EXIT_DONE);
}

TEST_F(DataFilesTest, ANormalEndLeavesNoDataFileOpen) {
  make_dirs(dir / "NWORK");
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  // The filter picks the Child test alone, and the variable both switches it on and tells it the
  // directory.
  RUN_RESULT r = run_program({self, "--gtest_filter=DataFilesNormalEnd.Child"}, dir.path,
                             {{"GLIMRA_TEST_NORMAL_END", dir.path}});
  const std::string report = dir.path + "-report";
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(read_file(report + "-during"), "6") << "five user files, a header file";
  EXPECT_EQ(read_file(report), "0 0") << "objects open, descriptors open";
  // The reports lie beside the temporary directory, not in it, so they have to be removed here.
  std::remove(report.c_str());
  std::remove((report + "-during").c_str());
}

}  // namespace
