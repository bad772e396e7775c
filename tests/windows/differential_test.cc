// glimra.exe under wine against the Linux build on copies of one sample BBS
// at one date: the files each leaves in the BBS and its screen snapshot must
// be the same bytes (but for the snapshot's CR LF line ends on Windows), and
// so must its exit code; a second run the same month
// and a broken settings file end both the same way, changing nothing.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "windows/wine_support.h"

namespace {

using namespace wine;

const char* const DATE = "1996-05-15 10:00:00";

struct SAMPLE {
  const char* name;
  std::vector<std::string> init;  // glimra-bbs init's options
};

const SAMPLE SAMPLES[] = {
    {"default", {}},
    {"many_users", {"--users", "300", "--seed", "7"}},
    {"several_conferences", {"--users", "40", "--conferences", "4", "--seed", "19"}},
};

// Two copies of a sample BBS made by the Linux glimra-bbs: linux/ and windows/.
// glimra-bbs on Linux under faketime, which preloads its library ahead of a
// sanitizer build's runtime.
std::map<std::string, std::string> linux_env(const std::string& drive_c) {
  return {{"GLIMRA_DRIVE_C", drive_c}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

struct TWO_COPIES {
  TEMP_DIR root;
  std::string linux_root, windows_root, made;
  explicit TWO_COPIES(const std::vector<std::string>& init) {
    linux_root = root / "linux";
    windows_root = root / "windows";
    make_dirs(linux_root);
    std::vector<std::string> argv = {"/usr/bin/faketime", "-f", DATE, GLIMRA_BBS_BIN, "init", linux_root};
    argv.insert(argv.end(), init.begin(), init.end());
    RUN_RESULT r = run_program(argv, linux_root, linux_env(linux_root), 120);
    if (r.exit_code != 0) made = "glimra-bbs init: " + r.err;
    RUN_RESULT copy = run_program({"/bin/cp", "-a", linux_root, windows_root}, root.path, {}, 60);
    if (copy.exit_code != 0) made += "cp: " + copy.err;
  }
};

class Differential : public WINE_SUITE {
 protected:

  // Both builds in each copy's GLIMRA; their outcomes must agree byte for byte.
  // `succeeds`: the run must end 0; else it must end with a failure.
  static void expect_same_run(TWO_COPIES& copies, const std::string& what, bool succeeds) {
    RUN_RESULT on_linux = run_glimra(copies.linux_root, copies.linux_root + "/GLIMRA", DATE);
    RUN_RESULT on_windows = run_windows_glimra(*prefix, copies.windows_root, copies.windows_root + "/GLIMRA", DATE);
    EXPECT_EQ(on_windows.exit_code, on_linux.exit_code) << what << "\nwindows: " << on_windows.err
                                                        << "\nlinux: " << on_linux.err;
    EXPECT_EQ(on_linux.exit_code == 0, succeeds) << what << ": exit " << on_linux.exit_code << ": " << on_linux.err;
    EXPECT_EQ(crlf_to_lf(on_windows.out), on_linux.out) << what << ": the screen snapshots differ";
    // glimra.log is a Windows text file: the snapshot and the cause line end
    // their lines in CR LF there.
    EXPECT_TRUE(every_line_crlf(on_windows.out)) << what;
    EXPECT_TRUE(every_line_crlf(on_windows.err)) << what << ": " << on_windows.err;
    const TREE_BYTES linux_files = tree_bytes(copies.linux_root);
    const TREE_BYTES windows_files = tree_bytes(copies.windows_root);
    for (const auto& [path, bytes] : linux_files) {
      auto other = windows_files.find(path);
      if (other == windows_files.end())
        ADD_FAILURE() << what << ": " << path << " is missing after the Windows run";
      else if (other->second != bytes)
        ADD_FAILURE() << what << ": " << path << " differs after the Windows run";
    }
    for (const auto& entry : windows_files)
      if (linux_files.count(entry.first) == 0)
        ADD_FAILURE() << what << ": " << entry.first << " is only left by the Windows run";
  }
};

TEST_F(Differential, SampleBbssComeOutTheSame) {
  for (const SAMPLE& sample : SAMPLES) {
    TWO_COPIES copies(sample.init);
    ASSERT_EQ(copies.made, "") << sample.name;
    expect_same_run(copies, sample.name, true);
    // The month is done: a second run of each is refused, and changes nothing.
    expect_same_run(copies, std::string(sample.name) + ", run again the same month", false);
  }
}

TEST_F(Differential, BrokenSettingsEndBothTheSameWay) {
  struct CASE {
    const char* name;
    std::string settings;  // GLIMRA.CFG
  };
  const CASE cases[] = {
      {"empty", ""},
      {"cut short", "C:\\TRIBBS\r\nY\r\n"},
      {"BBS on an unmapped drive", "Q:\\TRIBBS\r\nY\r\n1\r\n20\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n"},
      {"BBS directory missing", "C:\\NOWHERE\r\nY\r\n1\r\n20\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n"},
  };
  for (const CASE& c : cases) {
    TWO_COPIES copies({"--users", "12", "--seed", "3"});
    ASSERT_EQ(copies.made, "") << c.name;
    write_file(copies.linux_root + "/GLIMRA/GLIMRA.CFG", c.settings);
    write_file(copies.windows_root + "/GLIMRA/GLIMRA.CFG", c.settings);
    expect_same_run(copies, c.name, false);
  }
}

TEST_F(Differential, MarkerInTheWayEndsBothTheSameWay) {
  TWO_COPIES copies({"--users", "12", "--seed", "5"});
  ASSERT_EQ(copies.made, "");
  // A directory where GLIMRA.DAT goes: the month cannot be marked done.
  make_dirs(copies.linux_root + "/GLIMRA/GLIMRA.DAT");
  make_dirs(copies.windows_root + "/GLIMRA/GLIMRA.DAT");
  expect_same_run(copies, "GLIMRA.DAT a directory", false);
}

// glimra-bbs.exe makes the same sample BBS as the Linux glimra-bbs.
TEST_F(Differential, SampleMadeOnWindowsIsTheSame) {
  TEMP_DIR root;
  const std::string linux_root = root / "linux", windows_root = root / "windows";
  make_dirs(linux_root);
  make_dirs(windows_root);
  const std::vector<std::string> options = {"--users", "120", "--conferences", "2", "--seed", "23"};
  std::vector<std::string> argv = {"/usr/bin/faketime", "-f", DATE, GLIMRA_BBS_BIN, "init", linux_root};
  argv.insert(argv.end(), options.begin(), options.end());
  RUN_RESULT on_linux = run_program(argv, linux_root, linux_env(linux_root), 120);
  ASSERT_EQ(on_linux.exit_code, 0) << on_linux.err;
  std::vector<std::string> wine_argv = {WINE, windows_bin("glimra-bbs.exe"), "init", z_path(windows_root)};
  wine_argv.insert(wine_argv.end(), options.begin(), options.end());
  std::map<std::string, std::string> env = prefix->env();
  env["GLIMRA_DRIVE_C"] = z_path(windows_root);
  env["GLIMRA_TEST_DATE"] = DATE;
  RUN_RESULT on_windows = run_program(wine_argv, windows_root, env, 300);
  ASSERT_EQ(on_windows.exit_code, 0) << on_windows.err;
  EXPECT_TRUE(tree_bytes(linux_root) == tree_bytes(windows_root)) << "the sample BBSs differ";
}

}  // namespace
