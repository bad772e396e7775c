// A file the run creates in the BBS (a conference's first Mnnnn.TXT and
// Mnnnn.HDR, a data file the start-up makes empty) has its directory synced
// before any other file is synced after it: under a power cut that keeps a
// new name only once its directory is synced (all fsync(2) promises), no
// later synced step (a counter, a header, a user raised) can outlive it.
// Measured on the real run's calls, recorded by strace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "stress/stress_support.h"

using namespace stress;

namespace {

const char* const STRACE = "/usr/bin/strace";

struct CALL {
  std::string name;  // openat, fsync, fdatasync
  std::string path;  // the path opened, or the descriptor's path (strace -y)
  bool created = false;
};

std::vector<CALL> calls_of(const std::string& trace) {
  static const std::regex open_call(R"re(openat\([^"]*"([^"]*)", ([A-Z_|]+).*\) = (\d+))re");
  static const std::regex sync_call(R"re((fsync|fdatasync)\(\d+<([^>]*)>\) = 0)re");
  std::vector<CALL> calls;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, open_call)) {
      calls.push_back({"openat", m[1], m[2].str().find("O_EXCL") != std::string::npos});
    } else if (std::regex_search(line, m, sync_call)) {
      calls.push_back({m[1], m[2], false});
    }
  }
  return calls;
}

std::string dir_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

TEST(CreatedFiles, AreNamedOnTheDiskBeforeAnyLaterStepIsSynced) {
  if (!file_present(STRACE)) GTEST_SKIP() << "strace is not installed";
  TEMP_DIR dir;
  ASSERT_EQ(make_sample(dir.path, 40, 2, 13), "");
  const BBS bbs(dir.path);
  // No message files yet, and two data files the start-up makes empty.
  for (int c = 1; c <= 2; ++c) {
    std::filesystem::remove(bbs.hdr(c));
    std::filesystem::remove(bbs.txt(c));
  }
  std::filesystem::remove(bbs.mwork + "/FAREA.DAT");
  std::filesystem::remove(bbs.mwork + "/USERS.SPF");
  const std::string trace = dir / "trace";
  RUN_RESULT r = run_program({STRACE, "-f", "-qq", "-y", "-o", trace, "-e",
                              "trace=openat,fsync,fdatasync", GLIMRA_BIN},
                             bbs.glimra, traced_env(bbs));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  const std::vector<CALL> calls = calls_of(read_file(trace));
  // The real BBS directory as strace shows it (symbolic links resolved).
  const std::string tribbs = std::filesystem::canonical(bbs.tribbs).string();
  std::vector<std::string> created;
  for (size_t i = 0; i < calls.size(); ++i) {
    const CALL& made = calls[i];
    if (made.name != "openat" || !made.created) continue;
    const std::string path = std::filesystem::weakly_canonical(made.path).string();
    if (path.rfind(tribbs + "/", 0) != 0) continue;
    created.push_back(path);
    const std::string parent = dir_of(path);
    bool dir_synced = false;
    for (size_t j = i + 1; j < calls.size() && !dir_synced; ++j) {
      const CALL& later = calls[j];
      if (later.name == "openat") continue;
      if (later.path == parent && later.name == "fsync") {
        dir_synced = true;
        continue;
      }
      EXPECT_EQ(later.path, path) << path << " was created, then " << later.path
                                  << " synced before " << parent;
      if (later.path != path) break;
    }
    EXPECT_TRUE(dir_synced) << parent << " never synced after " << path << " was created";
  }
  // Both message files of the conference posted to, and the two data files.
  std::sort(created.begin(), created.end());
  std::vector<std::string> names;
  for (const std::string& path : created) names.push_back(path.substr(tribbs.size() + 1));
  const int c = read_settings(bbs).conference;
  std::vector<std::string> wanted = {"MWORK/FAREA.DAT", "MWORK/" + BBS::name_of(c, "HDR"),
                                     "MWORK/" + BBS::name_of(c, "TXT"), "MWORK/USERS.SPF"};
  EXPECT_EQ(names, wanted);
}

}  // namespace
