// The Windows implementation of the platform seam, on real files of the host
// it runs on (wine's, in make check): opens by DOS path, transfers, locks
// between two handles as DOS SHARE kept them, moves and whole-file
// replacement, drive letters and GLIMRA_DRIVE_x, the wide environment.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos_paths.h"
#include "platform/host.h"
#include "platform/host_file.h"
#include "platform/lock_probe.h"
#include "platform/whole_file.h"

namespace {

std::string utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), int(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A fresh directory mapped as drive D:, emptied and removed afterwards.
class Seam : public ::testing::Test {
 protected:
  std::wstring root;
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // A name no other case or run holds, as mkdtemp finds one: the tick
    // count alone repeats within a case's few milliseconds, and a case's
    // directory may outlive it while wine still closes a handle in it.
    static unsigned made = 0;
    for (int attempt = 0;; ++attempt) {
      root = std::wstring(temp) + L"glimra-seam-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++made);
      if (CreateDirectoryW(root.c_str(), nullptr)) break;
      ASSERT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "CreateDirectoryW failed";
      ASSERT_LT(attempt, 1000) << "no free directory name under " << utf8(temp);
    }
    ASSERT_TRUE(SetEnvironmentVariableW(L"GLIMRA_DRIVE_D", root.c_str()));
    std::string message;
    ASSERT_TRUE(dos_init_mapping(message)) << message;
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"GLIMRA_DRIVE_D", nullptr);
    remove_tree(root);
  }
  static void remove_tree(const std::wstring& dir) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = dir + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          remove_tree(path);
        } else {
          SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(dir.c_str());
  }
  std::string host(const std::wstring& name) const { return utf8(root + L"\\" + name); }
  static std::string bytes_of(const char* dos_path) {
    HOST_FILE f;
    if (host_open(f, dos_path, "rb") != OPEN_STATUS::ok) return "<none>";
    std::string out(size_t(f.opened_length), '\0');
    out.resize(host_read_at(f, out.data(), out.size(), 0));
    (void)host_close(f);
    return out;
  }
  static void put(const char* dos_path, const std::string& bytes) {
    HOST_FILE f;
    ASSERT_EQ(host_open(f, dos_path, "wb"), OPEN_STATUS::ok) << dos_path;
    ASSERT_EQ(host_write_at(f, bytes.data(), bytes.size(), 0), bytes.size());
    ASSERT_EQ(host_close(f), 0);
  }
};

TEST_F(Seam, DrivesAreMappedOrThemselves) {
  std::string out;
  ASSERT_EQ(dos_to_host("D:\\TRIBBS\\MWORK\\USERS.DAT", out), DOS_STATUS::ok);
  EXPECT_EQ(out, host(L"TRIBBS\\MWORK\\USERS.DAT"));
  ASSERT_EQ(dos_to_host("d:/a/./b/../c", out), DOS_STATUS::ok);
  EXPECT_EQ(out, host(L"a\\c"));
  ASSERT_EQ(dos_to_host("D:\\..\\..\\X", out), DOS_STATUS::ok);  // no climbing out of the drive
  EXPECT_EQ(out, host(L"X"));
  ASSERT_EQ(dos_to_host("Q:\\TRIBBS", out), DOS_STATUS::ok);  // a letter not mapped is itself
  EXPECT_EQ(out, "Q:\\TRIBBS");

  ASSERT_EQ(dos_make_dir("D:\\GLIMRA"), DOS_STATUS::ok);
  ASSERT_EQ(dos_set_drive('D'), DOS_STATUS::ok);
  ASSERT_EQ(dos_change_dir("GLIMRA"), DOS_STATUS::ok);
  char dir[DOS_PATH_SIZE];
  ASSERT_EQ(dos_current_dir(dir, sizeof dir), DOS_STATUS::ok);
  EXPECT_STREQ(dir, "D:\\GLIMRA");
  ASSERT_EQ(dos_full_path("GLIMRA.DAT", dir, sizeof dir), DOS_STATUS::ok);
  EXPECT_STREQ(dir, "D:\\GLIMRA\\GLIMRA.DAT");
  EXPECT_EQ(dos_change_dir("D:\\NOWHERE"), DOS_STATUS::not_found);
  char tiny[8];
  EXPECT_EQ(dos_full_path("GLIMRA.DAT", tiny, sizeof tiny), DOS_STATUS::too_long);
  ASSERT_EQ(dos_from_host(host(L"GLIMRA").c_str(), dir, sizeof dir), DOS_STATUS::ok);
  EXPECT_STREQ(dir, "D:\\GLIMRA");
  bool empty = false;
  ASSERT_EQ(dos_dir_empty("D:\\GLIMRA", empty), DOS_STATUS::ok);
  EXPECT_TRUE(empty);
}

TEST_F(Seam, BadMappingIsSaid) {
  SetEnvironmentVariableW(L"GLIMRA_DRIVE_E", L"relative\\dir");
  std::string message;
  EXPECT_FALSE(dos_init_mapping(message));
  EXPECT_NE(message.find("GLIMRA_DRIVE_E"), std::string::npos) << message;
  SetEnvironmentVariableW(L"GLIMRA_DRIVE_E", nullptr);
}

TEST_F(Seam, EnvironmentComesAsUtf8) {
  SetEnvironmentVariableW(L"GLIMRA_SEAM_TEXT", L"J\u00f6rg \u2592");
  const char* value = env_text("GLIMRA_SEAM_TEXT");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "J\xc3\xb6rg \xe2\x96\x92");
  SetEnvironmentVariableW(L"GLIMRA_SEAM_TEXT", nullptr);
  EXPECT_EQ(env_text("GLIMRA_SEAM_TEXT"), nullptr);
}

TEST_F(Seam, OpenModesAndTransfers) {
  HOST_FILE f;
  EXPECT_EQ(host_open(f, "D:\\MISSING.DAT", "rb"), OPEN_STATUS::missing);
  EXPECT_EQ(host_open(f, "D:\\NODIR\\X.DAT", "r+b"), OPEN_STATUS::missing);
  EXPECT_EQ(host_open(f, "D:\\X.DAT", "ab"), OPEN_STATUS::bad_path);
  ASSERT_EQ(dos_make_dir("D:\\SUB"), DOS_STATUS::ok);
  EXPECT_EQ(host_open(f, "D:\\SUB", "r+b"), OPEN_STATUS::not_file);
  EXPECT_EQ(f.kind, FILE_KIND::directory);

  ASSERT_EQ(host_open(f, "D:\\DATA.DAT", "c+b"), OPEN_STATUS::ok);
  EXPECT_EQ(host_write_at(f, "0123456789", 10, 0), 10u);
  EXPECT_EQ(host_write_at(f, "AB", 2, 20), 2u);  // past the end: a gap of zeros
  int64_t length = 0;
  ASSERT_TRUE(host_length(f, length));
  EXPECT_EQ(length, 22);
  char back[8] = {};
  EXPECT_EQ(host_read_at(f, back, 4, 3), 4u);
  EXPECT_EQ(std::string(back, 4), "3456");
  EXPECT_EQ(host_read_at(f, back, 8, 20), 2u);  // short only at the end
  ASSERT_TRUE(host_truncate(f, 5));
  ASSERT_TRUE(host_flush(f));
  EXPECT_EQ(host_close(f), 0);
  EXPECT_EQ(bytes_of("D:\\DATA.DAT"), "01234");

  ASSERT_EQ(host_open(f, "D:\\DATA.DAT", "c+b"), OPEN_STATUS::ok);  // never emptied
  EXPECT_EQ(f.opened_length, 5);
  EXPECT_EQ(host_close(f), 0);
  put("D:\\DATA.DAT", "xy");  // "wb" empties
  EXPECT_EQ(bytes_of("D:\\DATA.DAT"), "xy");

  HOST_TIME t{820540800, 500000000};  // 1996-01-02
  ASSERT_EQ(host_open(f, "D:\\DATA.DAT", "r+b"), OPEN_STATUS::ok);
  ASSERT_TRUE(host_set_time(f, t));
  HOST_TIME got;
  ASSERT_TRUE(host_get_time(f, got));
  EXPECT_EQ(got.seconds, t.seconds);
  EXPECT_EQ(got.nanoseconds, t.nanoseconds);
  EXPECT_EQ(host_close(f), 0);
  EXPECT_TRUE(host_same_file("D:\\DATA.DAT", "d:\\data.dat"));
  EXPECT_FALSE(host_same_file("D:\\DATA.DAT", "D:\\SUB"));
}

// Two handles of one file are two DOS openings: each one's lock keeps the
// other out, of its lock and of the bytes themselves.
TEST_F(Seam, LocksKeepOtherHandlesOut) {
  put("D:\\USERS.DAT", std::string(4096, 'u'));
  HOST_FILE a, b;
  ASSERT_EQ(host_open(a, "D:\\USERS.DAT", "r+b"), OPEN_STATUS::ok);
  ASSERT_EQ(host_open(b, "D:\\USERS.DAT", "r+b"), OPEN_STATUS::ok);

  ASSERT_EQ(host_lock(a, 1024, 1024, true), LOCK_STATUS::locked);
  EXPECT_EQ(host_lock(b, 1024, 1024, true), LOCK_STATUS::busy);
  EXPECT_EQ(host_lock(b, 1500, 10, false), LOCK_STATUS::busy);
  EXPECT_EQ(host_lock(b, 0, 1024, true), LOCK_STATUS::locked);  // the record before is free
  ASSERT_TRUE(host_unlock(b, 0, 1024));
  // Windows refuses another handle's read of the locked bytes (mandatory, as
  // SHARE's were); wine's locks are POSIX ones and let it through, so that
  // is not asked here. The holder's own handle goes through on both.
  char byte = 0;
  EXPECT_EQ(host_write_at(a, "A", 1, 1100), 1u);
  ASSERT_TRUE(host_unlock(a, 1024, 1024));
  EXPECT_EQ(host_read_at(b, &byte, 1, 1100), 1u);
  EXPECT_EQ(byte, 'A');
  EXPECT_EQ(host_lock(b, 1024, 1024, true), LOCK_STATUS::locked);
  ASSERT_TRUE(host_unlock(b, 1024, 1024));

  ASSERT_EQ(host_lock(a, 0, 1024, false), LOCK_STATUS::locked);  // shared with shared
  EXPECT_EQ(host_lock(b, 0, 1024, false), LOCK_STATUS::locked);
  EXPECT_EQ(host_lock(b, 512, 1, true), LOCK_STATUS::busy);
  ASSERT_TRUE(host_unlock(b, 0, 1024));
  ASSERT_TRUE(host_unlock(a, 0, 1024));

  ASSERT_EQ(host_lock(a, 2048, 0, true), LOCK_STATUS::locked);  // to the end, and past it
  EXPECT_EQ(host_lock(b, 100000, 1, true), LOCK_STATUS::busy);
  ASSERT_TRUE(host_unlock(a, 2048, 0));

  ASSERT_EQ(host_lock(a, 0, 1024, true), LOCK_STATUS::locked);
  EXPECT_EQ(host_close(a), 0);  // a close lets go of its locks
  EXPECT_EQ(host_lock(b, 0, 1024, true), LOCK_STATUS::locked);
  EXPECT_EQ(host_close(b), 0);

  int error = -1;
  EXPECT_EQ(host_probe_locks("D:\\USERS.DAT", error), LOCK_PROBE::works) << error;
  EXPECT_EQ(host_probe_locks_read_only("D:\\USERS.DAT", error), LOCK_PROBE::works) << error;
  EXPECT_EQ(host_probe_locks("D:\\NONE.DAT", error), LOCK_PROBE::not_tried);
  EXPECT_EQ(bytes_of("D:\\USERS.DAT").size(), 4096u);  // the probes wrote nothing
}

TEST_F(Seam, MovesReplaceTheTarget) {
  put("D:\\REPORT.TMP", "new report");
  put("D:\\REPORT.BBS", "old report");
  char reason[160];
  ASSERT_TRUE(host_move("D:\\REPORT.TMP", "D:\\REPORT.BBS", reason, sizeof reason)) << reason;
  EXPECT_EQ(bytes_of("D:\\REPORT.BBS"), "new report");
  EXPECT_EQ(bytes_of("D:\\REPORT.TMP"), "<none>");
  EXPECT_FALSE(host_move("D:\\REPORT.TMP", "D:\\OTHER.BBS", reason, sizeof reason));
  EXPECT_STREQ(reason, "the file does not exist");
  ASSERT_EQ(dos_make_dir("D:\\INTHEWAY"), DOS_STATUS::ok);
  EXPECT_FALSE(host_move("D:\\REPORT.BBS", "D:\\INTHEWAY", reason, sizeof reason));
  EXPECT_STREQ(reason, "a directory of that name is in the way");
  EXPECT_EQ(bytes_of("D:\\REPORT.BBS"), "new report");
}

TEST_F(Seam, WholeFileIsReplacedWhole) {
  WHOLE_FILE_PLACE place;
  ASSERT_TRUE(whole_file_place("D:\\GLIMRA.DAT", "D:\\GLIMRA.DA$", place));
  WHOLE_FILE before;
  ASSERT_TRUE(whole_file_read(place, 64, before));
  EXPECT_TRUE(before.known);
  EXPECT_FALSE(before.present);
  put("D:\\GLIMRA.DA$", "left by a kill");
  ASSERT_TRUE(whole_file_replace(place, "0596", 4));
  EXPECT_EQ(bytes_of("D:\\GLIMRA.DAT"), "0596");
  EXPECT_EQ(bytes_of("D:\\GLIMRA.DA$"), "<none>");
  ASSERT_TRUE(whole_file_replace(place, "0696", 4));
  WHOLE_FILE now;
  ASSERT_TRUE(whole_file_read(place, 64, now));
  EXPECT_EQ(now.bytes, "0696");
  EXPECT_FALSE(whole_file_read(place, 2, now));  // longer than asked for
  ASSERT_TRUE(whole_file_put_back(place, before));
  EXPECT_EQ(bytes_of("D:\\GLIMRA.DAT"), "<none>");
  // A directory where the temporary file goes: the replace fails, the file stays.
  put("D:\\GLIMRA.DAT", "0596");
  ASSERT_EQ(dos_make_dir("D:\\GLIMRA.DA$"), DOS_STATUS::ok);
  EXPECT_FALSE(whole_file_replace(place, "0696", 4));
  EXPECT_NE(whole_file_errno(), 0);
  EXPECT_EQ(bytes_of("D:\\GLIMRA.DAT"), "0596");
}

// Windows's own errno words, beside one that every host shares (the shared
// table is tested with the Linux build) and one that keeps the runtime's text.
TEST(ErrnoText, WindowsWordsBesideTheSharedOnes) {
  EXPECT_STREQ(errno_text(EAGAIN), "the file is in use");
  EXPECT_STREQ(errno_text(ENOLCK), "the disk cannot lock records");
  EXPECT_STREQ(errno_text(EXDEV), "the file lies on another disk");
  EXPECT_STREQ(errno_text(ENOSPC), "the disk is full");
  EXPECT_STREQ(errno_text(EDOM), strerror(EDOM));
}

}  // namespace
