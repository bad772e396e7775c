/*
 * Runs copy_file on real files in a temporary directory and judges it by what is on disk
 * afterwards, since the tests use no return value. Host paths go through dos_path before each
 * copy, while the checks read the host paths directly.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include "bbs_fixture.h"
#include "msgbase/copy_file.h"

namespace {

struct timespec modified(const std::string& host) {
  struct stat st {};
  stat(host.c_str(), &st);
  return st.st_mtim;
}

void set_modified(const std::string& host, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, host.c_str(), times, 0);
}

class CopyFile : public ::testing::Test {
 protected:
  void SetUp() override { test_io_setup(); }
  TEMP_DIR dir;
};

TEST_F(CopyFile, CopiesBytesAndDate) {
  std::string big;
  // The i / 256 term shifts the pattern by one every 256 bytes, so bytes 16384 apart differ by 64
  // and a repeated or swapped block of that size shows.
  for (int i = 0; i < 40000; ++i) big += static_cast<char>((i * 7 + i / 256) & 0xFF);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"BIG.DAT", big}, {"EMPTY.DAT", ""}, {"EXACT.DAT", std::string(16384, 'e')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = dir / c.name, to = dir / (std::string("COPY-") + c.name);
    write_file(from, c.bytes);
    // Must follow write_file, which would set the date to now.
    set_modified(from, 822873600);  // 1996-01-29
    write_file(to, "older and longer content than the empty source");
    copy_file(dos_path(from).c_str(), dos_path(to).c_str());
    EXPECT_EQ(read_file(to), c.bytes);
    EXPECT_EQ(modified(to).tv_sec, 822873600);
  }
}

TEST_F(CopyFile, GivesUpSilently) {
  // A missing source creates nothing; a destination in a missing directory is
  // not made; a file copied onto itself keeps its bytes.
  copy_file(dos_path(dir / "NONE.DAT").c_str(), dos_path(dir / "OUT.DAT").c_str());
  EXPECT_FALSE(file_present(dir / "OUT.DAT"));
  write_file(dir / "SRC.DAT", "source bytes");
  copy_file(dos_path(dir / "SRC.DAT").c_str(), dos_path(dir / "NO/DIR/OUT.DAT").c_str());
  EXPECT_FALSE(file_present(dir / "NO/DIR/OUT.DAT"));
  // The names differ in case alone, and DOS names ignore case, so source and destination are one
  // file.
  copy_file(dos_path(dir / "SRC.DAT").c_str(), dos_path(dir / "src.dat").c_str());
  EXPECT_EQ(read_file(dir / "SRC.DAT"), "source bytes");
}

}  // namespace
