// `make package` as a packager runs it: the Debian package's fields and files,
// lintian's verdict, systemd's own check of the units, and the installed
// glimra started the way glimra.service starts it.
#include <dirent.h>

#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "examples.h"
#include "support/support.h"

namespace {

// When the text holds no newline, find gives npos and substr returns all of it, so empty output
// stays "" and nothing throws.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// One package for every test here: it takes a whole build.
struct PACKAGE : ::testing::Test {
  // Filled once by SetUpTestSuite and shared by the suite. Some tests also write under root
  // (target units, the drop-in, a sample BBS), so a new test must not take that tree for exactly
  // what the package unpacked.
  static TEMP_DIR* temp;
  // Both problem and missing empty means the package is ready: a text in problem fails every test,
  // one in missing skips them.
  static std::string deb, root, problem, missing;

  static void SetUpTestSuite() {
    temp = new TEMP_DIR;
    if (!file_present("/usr/bin/dpkg-shlibdeps") || !file_present("/usr/bin/dpkg-deb")) {
      missing = "dpkg-dev is not installed: make package computes the dependencies with "
                "dpkg-shlibdeps";
      return;
    }
    // What the build writes to its home directory lands in the scratch directory.
    const std::map<std::string, std::string> env = {{"HOME", temp->path}};
    RUN_RESULT made = run_program({"/usr/bin/env", "make", "-C", GLIMRA_SOURCE_DIR, "package",
                                   "PACKAGE_BUILD=" + (*temp / "build"), "JOBS=2"},
                                  "", env, 1200);
    if (made.exit_code != 0) {
      problem = "make package failed:\n" + made.out + made.err;
      return;
    }
    RUN_RESULT arch = run_program({"/usr/bin/dpkg", "--print-architecture"}, "", {});
    // On amd64 this is build/glimra_1.0_amd64.deb. The version is part of the name, so a new
    // version must be changed here and in FieldsAndFiles, or the unpacking below fails and with it
    // every test.
    deb = *temp / ("build/glimra_1.0_" + first_line(arch.out) + ".deb");
    root = *temp / "root";
    RUN_RESULT unpacked = run_program({"/usr/bin/dpkg", "-x", deb, root}, "", {});
    if (unpacked.exit_code != 0) problem = "dpkg -x failed: " + unpacked.err;
  }
  static void TearDownTestSuite() {
    delete temp;
    temp = nullptr;
  }
  void SetUp() override {
    if (!missing.empty()) GTEST_SKIP() << missing;
    // A fatal failure in SetUp keeps the test's body from running, so no test works on a package
    // that was not built or unpacked.
    ASSERT_EQ(problem, "");
  }

  static std::string field(const char* name) {
    // Only the first line counts: dpkg-deb prints a Description as its synopsis and then the long
    // text. The exit code is not looked at, so a failed query shows up as a value that does not
    // match.
    return first_line(run_program({"/usr/bin/dpkg-deb", "-f", deb, name}, "", {}).out);
  }
};
TEMP_DIR* PACKAGE::temp = nullptr;
std::string PACKAGE::deb, PACKAGE::root, PACKAGE::problem, PACKAGE::missing;

TEST_F(PACKAGE, FieldsAndFiles) {
  EXPECT_EQ(field("Package"), "glimra");
  EXPECT_EQ(field("Version"), "1.0");
  EXPECT_EQ(field("Section"), "misc");
  EXPECT_NE(field("Maintainer").find('@'), std::string::npos) << field("Maintainer");
  EXPECT_NE(field("Description").find("TriBBS"), std::string::npos);
  // Computed from the programs' libraries, not written by hand.
  for (const char* library : {"libc6 (>= ", "libstdc++6 (>= "})
    EXPECT_NE(field("Depends").find(library), std::string::npos) << field("Depends");

  RUN_RESULT listing = run_program({"/usr/bin/dpkg-deb", "--contents", deb}, "", {});
  ASSERT_EQ(listing.exit_code, 0) << listing.err;
  std::set<std::string> files;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    // Directories are checked for their owner too, before the next line skips them. Files owned by
    // the building user would be installed under whatever account has that number.
    EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
    if (line[0] == 'd') continue;
    // In a line ending " ./usr/bin/glimra" the match starts at the blank, and + 2 steps over the
    // blank and the dot, which leaves "/usr/bin/glimra".
    files.insert(line.substr(line.find(" ./") + 2));
    // The type letter and nine permission letters. A symbolic link, a setuid program or a
    // group-writable file matches neither form and fails.
    const std::string mode = line.substr(0, 10);
    EXPECT_TRUE(mode == "-rw-r--r--" || mode == "-rwxr-xr-x") << line;
  }
  // Whole sets are compared, so a file added to the package fails here as surely as one left out,
  // until it is listed.
  EXPECT_EQ(files, (std::set<std::string>{
                       "/usr/bin/glimra", "/usr/bin/glimra-bbs",
                       "/usr/share/man/man1/glimra.1.gz", "/usr/share/man/man1/glimra-bbs.1.gz",
                       "/usr/lib/systemd/system/glimra.service", "/usr/lib/systemd/system/glimra.timer",
                       "/etc/default/glimra", "/usr/share/doc/glimra/copyright",
                       "/usr/share/doc/glimra/changelog.gz"}));

  TEMP_DIR control;
  ASSERT_EQ(run_program({"/usr/bin/dpkg-deb", "--control", deb, control.path}, "", {}).exit_code, 0);
  // dpkg keeps an administrator's changes to a file listed here when the package is upgraded. The
  // comparison is exact, so a second configuration file has to be added to it.
  EXPECT_EQ(read_file(control / "conffiles"), "/etc/default/glimra\n");

  // Without readelf this part is left out silently, and the rest of the test still counts.
  if (file_present("/usr/bin/readelf")) {
    for (const char* program : {"/usr/bin/glimra", "/usr/bin/glimra-bbs"}) {
      RUN_RESULT sections = run_program({"/usr/bin/readelf", "-S", root + program}, "", {});
      EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << program << " is not stripped";
    }
  }
}

TEST_F(PACKAGE, LintianFindsNoErrorOrWarning) {
  if (!file_present("/usr/bin/lintian")) GTEST_SKIP() << "lintian is not installed";
  // A limit of 0 makes lintian print every occurrence of a tag instead of cutting the list short.
  RUN_RESULT lint = run_program({"/usr/bin/lintian", "--tag-display-limit", "0", deb}, "",
                                {{"HOME", temp->path}}, 600);
  EXPECT_EQ(lint.exit_code, 0) << lint.out << lint.err;
  // The lines are read as well as the exit code, so a warning fails the test even where lintian
  // ends with 0. Lines with other prefixes pass.
  std::istringstream lines(lint.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_FALSE(line.compare(0, 2, "E:") == 0 || line.compare(0, 2, "W:") == 0) << line;
}

// What glimra(1) shows is what the package ships, and the /etc/default/glimra
// it shows is the shipped file's settings.
TEST_F(PACKAGE, ManPageShowsTheShippedFiles) {
  const std::string page = source_file("docs/glimra.1");
  for (const char* unit : {"glimra.service", "glimra.timer"}) {
    std::string shown = roff_block(page, std::string("unit: ") + unit);
    // A marker missing from the man page stops here with the unit's name, instead of as a puzzling
    // difference in the comparison below.
    ASSERT_NE(shown, "") << unit;
    EXPECT_EQ(shown, read_file(root + "/usr/lib/systemd/system/" + unit)) << unit;
  }
  EXPECT_EQ(roff_block(page, "environment: /etc/default/glimra"),
            active_lines(read_file(root + "/etc/default/glimra")));
  // Not const, because operator[] is used to look names up: a setting that is not in the file is
  // added as "" and so fails the check below.
  std::map<std::string, std::string> env = environment_file(read_file(root + "/etc/default/glimra"));
  for (const char* name : {"GLIMRA_DRIVE_C", "GLIMRA_SYSOP", "GLIMRA_BBS"})
    EXPECT_NE(env[name], "") << name;
  EXPECT_EQ(env["GLIMRA_PAUSE_SCALE"], "0");
}

// systemd's own reading of the units, with the man page's drop-in in place:
// every key known, the program there, the timer's calendar valid.
TEST_F(PACKAGE, SystemdAcceptsTheUnitsAndTheDropIn) {
  if (!file_present("/usr/bin/systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  // The targets every unit is ordered against come from the host's systemd.
  const std::string units = root + "/usr/lib/systemd/system";
  if (DIR* host = opendir("/lib/systemd/system")) {
    while (dirent* entry = readdir(host)) {
      std::string name = entry->d_name;
      // ".target" has 7 characters. The size test keeps size() - 7 from wrapping below zero on
      // short names such as ".", and file_present keeps the package's own files from being
      // overwritten.
      if (name.size() > 7 && name.compare(name.size() - 7, 7, ".target") == 0 &&
          !file_present(units + "/" + name))
        write_file(units + "/" + name, read_file("/lib/systemd/system/" + name));
    }
    closedir(host);
  }
  const std::string drop_in = roff_block(source_file("docs/glimra.1"), "drop-in: override.conf");
  ASSERT_NE(drop_in, "");
  // systemd reads the .conf files in a directory named after the unit plus ".d" and lays them over
  // the shipped unit, so verify below sees both together.
  make_dirs(root + "/etc/systemd/system/glimra.service.d");
  write_file(root + "/etc/systemd/system/glimra.service.d/override.conf", drop_in);

  // With --root the units and the program they start are looked up in the unpacked tree, not on
  // the host. With --man=no the Documentation= pages need not be installed.
  RUN_RESULT verify = run_program({"/usr/bin/systemd-analyze", "verify", "--man=no", "--root=" + root,
                                   "/usr/lib/systemd/system/glimra.service",
                                   "/usr/lib/systemd/system/glimra.timer"},
                                  "", {}, 120);
  EXPECT_EQ(verify.exit_code, 0) << verify.err;
  // systemd only warns about an unknown key and may still end with 0, so standard error must be
  // empty as well.
  EXPECT_EQ(verify.err, "");
  RUN_RESULT calendar = run_program({"/usr/bin/systemd-analyze", "calendar",
                                     unit_value(read_file(units + "/glimra.timer"), "OnCalendar")},
                                    "", {}, 60);
  EXPECT_EQ(calendar.exit_code, 0) << calendar.err;
  // The normalized form proves what the expression means, not only that it parses: 04:00 on the
  // first of every month.
  EXPECT_NE(calendar.out.find("Normalized form: *-*-01 04:00:00"), std::string::npos) << calendar.out;
}

// The installed programs as the service starts them: the environment of the
// shipped /etc/default/glimra, the man page's WorkingDirectory=, ExecStart=,
// all under the scratch root. A second start in the month ends with 1, which
// systemd reports as a failed unit: the run did not go through.
TEST_F(PACKAGE, InstalledGlimraRunsAsTheServiceStartsIt) {
  const std::string service = read_file(root + "/usr/lib/systemd/system/glimra.service");
  const std::string drop_in = roff_block(source_file("docs/glimra.1"), "drop-in: override.conf");
  ASSERT_EQ(unit_value(service, "EnvironmentFile"), "/etc/default/glimra");
  std::map<std::string, std::string> env = environment_file(read_file(root + "/etc/default/glimra"));
  // The shipped path is absolute, so putting root before it moves the C: drive into the scratch
  // tree. The working directory and the program below are moved the same way.
  env["GLIMRA_DRIVE_C"] = root + env["GLIMRA_DRIVE_C"];
  const std::string working_dir = root + unit_value(drop_in, "WorkingDirectory");
  const std::string program = root + unit_value(service, "ExecStart");

  // The sample BBS in the drive's directory, from the installed glimra-bbs.
  make_dirs(env["GLIMRA_DRIVE_C"]);
  RUN_RESULT init = run_program({root + "/usr/bin/glimra-bbs", "init", env["GLIMRA_DRIVE_C"]},
                                "/", env);
  ASSERT_EQ(init.exit_code, 0) << init.err;
  // Ties three texts together: the drive in /etc/default/glimra, the layout init makes and the
  // drop-in's WorkingDirectory=. If one moves alone, GLIMRA.CFG is not found here.
  ASSERT_TRUE(file_present(working_dir + "/GLIMRA.CFG")) << working_dir;

  RUN_RESULT run = run_program({program}, working_dir, env);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Sysop Name: " + env["GLIMRA_SYSOP"]), std::string::npos) << run.out;
  EXPECT_TRUE(file_present(working_dir + "/GLIMRA.DAT"));

  // Same directory and environment as the first start, whose results must still be there. Init and
  // both starts use the host's real date.
  RUN_RESULT again = run_program({program}, working_dir, env);
  EXPECT_EQ(again.exit_code, 1) << again.out;
  EXPECT_NE(again.out.find("Already processed"), std::string::npos) << again.out;
}

}  // namespace
