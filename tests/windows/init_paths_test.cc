// glimra-bbs.exe init makes the directory it is given, and any missing one
// above it, whichever way a Windows user writes it: on C: or another drive,
// absolute or relative, with "\" or "/", with a trailing "\"; it says the
// whole path it made, and the sample's GLIMRA.CFG names the BBS there.
#include <unistd.h>

#include <gtest/gtest.h>

#include "windows/wine_support.h"

namespace {

using namespace wine;

struct INIT_PATH {
  const char* given;  // init's argument
  const char* cwd;    // the start directory, under drive C:
  const char* made;   // the whole path init names, and makes
};
const INIT_PATH init_paths[] = {
    {"C:\\SAMPLE", "GLIMRA/BIN", "C:\\SAMPLE"},
    {"C:\\BBS\\SAMPLE", "GLIMRA/BIN", "C:\\BBS\\SAMPLE"},  // and its parent
    {"D:\\SAMPLE", "GLIMRA/BIN", "D:\\SAMPLE"},
    {"..\\..\\UP", "GLIMRA/BIN", "C:\\UP"},
    {"C:\\TRAIL\\", "GLIMRA/BIN", "C:\\TRAIL"},
    {"C:/SLASH", "GLIMRA/BIN", "C:\\SLASH"},  // not under the start directory
    {"C:/MIXED\\SUB/", "GLIMRA/BIN", "C:\\MIXED\\SUB"},
    {"HERE", "GLIMRA/BIN", "C:\\GLIMRA\\BIN\\HERE"},
    {"d:NEAR", "GLIMRA/BIN", "D:\\NEAR"},  // D:'s own directory is its root
};

class WindowsInit : public WINE_SUITE {
 protected:
  std::string drive_c() const { return prefix->home.path + "/prefix/drive_c"; }
  // Drive D: of the prefix: a directory of the test's, as a second disk.
  std::string drive_d() {
    const std::string d = prefix->home.path + "/disk_d";
    if (!file_present(d)) {
      make_dirs(d);
      EXPECT_EQ(symlink(d.c_str(), (prefix->home.path + "/prefix/dosdevices/d:").c_str()), 0);
    }
    return d;
  }
  // The host path of a Windows path on C: or D:.
  std::string host_of(const std::string& windows) {
    std::string rest = windows.substr(2);
    for (char& c : rest)
      if (c == '\\') c = '/';
    return (windows[0] == 'D' ? drive_d() : drive_c()) + rest;
  }
  RUN_RESULT init(const std::string& given, const std::string& cwd, const std::string& drive_c_mapping = "") {
    make_dirs(drive_c() + "/" + cwd);
    drive_d();
    std::map<std::string, std::string> env = prefix->env();
    if (!drive_c_mapping.empty()) env["GLIMRA_DRIVE_C"] = drive_c_mapping;
    return run_program({WINE, windows_bin("glimra-bbs.exe"), "init", given}, drive_c() + "/" + cwd, env, 300);
  }
};

TEST_F(WindowsInit, EachPathFormMakesTheDirectoryItNames) {
  for (const INIT_PATH& p : init_paths) {
    SCOPED_TRACE(p.given);
    RUN_RESULT r = init(p.given, p.cwd);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), std::string("Made a sample BBS in ") + p.made + "\r")
        << r.out;
    const std::string host = host_of(p.made);
    EXPECT_TRUE(file_present(host + "/TRIBBS/SYSDAT2.DAT")) << host;
    const std::string cfg = read_file(host + "/GLIMRA/GLIMRA.CFG");
    EXPECT_EQ(cfg.substr(0, cfg.find('\r')), std::string(p.made) + "\\TRIBBS");
  }
}

// A new directory that GLIMRA_DRIVE_C names is made first, and the sample
// is the nodes' drive C: there.
TEST_F(WindowsInit, TheDirectoryOfAMappedDriveIsMadeFirst) {
  RUN_RESULT r = init("D:\\MAPPED\\BBS", "GLIMRA/BIN", "D:\\MAPPED\\BBS");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Made a sample BBS in D:\\MAPPED\\BBS\r") << r.out;
  const std::string cfg = read_file(drive_d() + "/MAPPED/BBS/GLIMRA/GLIMRA.CFG");
  EXPECT_EQ(cfg.substr(0, cfg.find('\r')), "C:\\TRIBBS");
}

// What init cannot make is said, and nothing is made elsewhere instead.
TEST_F(WindowsInit, WhatCannotBeMadeIsSaid) {
  struct REFUSED {
    const char* given;
    const char* said;
  };
  const REFUSED refused[] = {
      {"Q:\\SAMPLE", "cannot make Q:\\SAMPLE: Q:\\ is not there"},
      {"C:\\FULL", "C:\\FULL exists and is not empty"},
  };
  make_dirs(drive_c() + "/FULL/OLD");
  for (const REFUSED& r : refused) {
    SCOPED_TRACE(r.given);
    RUN_RESULT run = init(r.given, "GLIMRA/BIN");
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_NE(run.err.find(r.said), std::string::npos) << run.err;
  }
  EXPECT_FALSE(file_present(drive_c() + "/GLIMRA/BIN/SAMPLE"));
  EXPECT_FALSE(file_present(drive_c() + "/FULL/TRIBBS"));
}

}  // namespace
