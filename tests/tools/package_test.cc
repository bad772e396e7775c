// `make package` as a packager runs it (dpkg-buildpackage over debian/): the
// Debian package's fields and files, lintian's verdict, systemd's own check
// of the units, the package installed, run the way glimra.service runs it,
// its timer enabled and the package purged, all in a scratch root; and the
// README's quick start and troubleshooting lines against the packaged
// programs.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (!file_present("/usr/bin/dpkg-buildpackage") || !file_present("/usr/bin/dh")) {
      missing = "debhelper or dpkg-dev is not installed: make package runs dpkg-buildpackage "
                "over debian/";
      return;
    }
    const std::map<std::string, std::string> env = {{"HOME", temp->path}};
    RUN_RESULT made = run_program({"/usr/bin/env", "make", "-C", GLIMRA_SOURCE_DIR, "package",
                                   "PACKAGE_BUILD=" + (*temp / "build"), "JOBS=2"},
                                  "", env, 1200);
    if (made.exit_code != 0) {
      problem = "make package failed:\n" + made.out + made.err;
      return;
    }
    RUN_RESULT arch = run_program({"/usr/bin/dpkg", "--print-architecture"}, "", {});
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
  EXPECT_EQ(field("Version"), GLIMRA_VERSION);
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
    EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
    if (line[0] == 'd') continue;
    files.insert(line.substr(line.find(" ./") + 2));
    const std::string mode = line.substr(0, 10);
    EXPECT_TRUE(mode == "-rw-r--r--" || mode == "-rwxr-xr-x") << line;
  }
  // debhelper compresses the larger documents; either form is the document.
  std::set<std::string> shipped;
  for (std::string file : files) {
    if (file.compare(0, 21, "/usr/share/doc/glimra") == 0 && file.size() > 3 &&
        file.compare(file.size() - 3, 3, ".gz") == 0)
      file.resize(file.size() - 3);
    shipped.insert(file);
  }
  std::set<std::string> expected = {
      "/usr/bin/glimra", "/usr/bin/glimra-bbs",
      "/usr/share/man/man1/glimra.1.gz", "/usr/share/man/man1/glimra-bbs.1.gz",
      "/lib/systemd/system/glimra.service", "/lib/systemd/system/glimra.timer",
      "/etc/default/glimra", "/usr/share/doc/glimra/copyright",
      "/usr/share/doc/glimra/changelog", "/usr/share/doc/glimra/README.md",
      "/usr/share/doc/glimra/GLIMRA.DOC"};
  if (DIR* docs = opendir(GLIMRA_SOURCE_DIR "/docs")) {
    while (dirent* entry = readdir(docs)) {
      std::string name = entry->d_name;
      for (const std::string tail : {".json", ".md"})
        if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
          expected.insert("/usr/share/doc/glimra/" + name);
    }
    closedir(docs);
  }
  EXPECT_EQ(shipped, expected);

  TEMP_DIR control;
  ASSERT_EQ(run_program({"/usr/bin/dpkg-deb", "--control", deb, control.path}, "", {}).exit_code, 0);
  EXPECT_EQ(read_file(control / "conffiles"), "/etc/default/glimra\n");
  // No unit is started by an install or upgrade (no systemd runs here to show
  // it, so the scripts are read): the service would run the month before the
  // sysop set its directory.
  const std::string postinst = read_file(control / "postinst");
  EXPECT_NE(postinst.find("deb-systemd-helper update-state 'glimra.timer'"), std::string::npos)
      << postinst;
  EXPECT_EQ(postinst.find("deb-systemd-invoke"), std::string::npos) << postinst;
  EXPECT_EQ(postinst.find("systemctl start"), std::string::npos) << postinst;
  // The MIT licence, in Debian's machine-readable form.
  const std::string copyright = read_file(root + "/usr/share/doc/glimra/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", 0), 0u);
  EXPECT_NE(copyright.find("\nLicense: Expat\n"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("The Glimra developers"), std::string::npos) << copyright;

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
    ASSERT_NE(shown, "") << unit;
    EXPECT_EQ(shown, read_file(root + "/lib/systemd/system/" + unit)) << unit;
  }
  EXPECT_EQ(roff_block(page, "environment: /etc/default/glimra"),
            active_lines(read_file(root + "/etc/default/glimra")));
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
  const std::string units = root + "/lib/systemd/system";
  if (DIR* host = opendir("/lib/systemd/system")) {
    while (dirent* entry = readdir(host)) {
      std::string name = entry->d_name;
      if (name.size() > 7 && name.compare(name.size() - 7, 7, ".target") == 0 &&
          !file_present(units + "/" + name))
        write_file(units + "/" + name, read_file("/lib/systemd/system/" + name));
    }
    closedir(host);
  }
  const std::string drop_in = roff_block(source_file("docs/glimra.1"), "drop-in: override.conf");
  ASSERT_NE(drop_in, "");
  make_dirs(root + "/etc/systemd/system/glimra.service.d");
  write_file(root + "/etc/systemd/system/glimra.service.d/override.conf", drop_in);

  RUN_RESULT verify = run_program({"/usr/bin/systemd-analyze", "verify", "--man=no", "--root=" + root,
                                   "/lib/systemd/system/glimra.service",
                                   "/lib/systemd/system/glimra.timer"},
                                  "", {}, 120);
  EXPECT_EQ(verify.exit_code, 0) << verify.err;
  EXPECT_EQ(verify.err, "");
  RUN_RESULT calendar = run_program({"/usr/bin/systemd-analyze", "calendar",
                                     unit_value(read_file(units + "/glimra.timer"), "OnCalendar")},
                                    "", {}, 60);
  EXPECT_EQ(calendar.exit_code, 0) << calendar.err;
  EXPECT_NE(calendar.out.find("Normalized form: *-*-* 04:00:00"), std::string::npos) << calendar.out;
}

// Every file and symbolic link under dir (directories only walked), as paths
// relative to it.
std::set<std::string> entries_under(const std::string& dir, const std::string& prefix = "") {
  std::set<std::string> entries;
  DIR* listing = opendir((dir + prefix).c_str());
  if (listing == nullptr) return entries;
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const std::string relative = prefix + "/" + name;
    if (lstat((dir + relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::set<std::string> inner = entries_under(dir, relative);
      entries.insert(inner.begin(), inner.end());
    } else {
      entries.insert(relative);
    }
  }
  closedir(listing);
  return entries;
}

bool link_present(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The package's life on a machine, in a scratch root that dpkg runs the
// maintainer scripts for (DPKG_ROOT), as it would under /: installed, the
// timer neither enabled nor started; the installed glimra started as the
// service starts it (its EnvironmentFile=, the README's WorkingDirectory=,
// ExecStart=); the timer enabled as the README's step 5 does (offline, with
// --root: no systemd runs here); purged, and then nothing of it is left, the
// enabled timer's link included.
TEST_F(PACKAGE, InstalledRunAsTheServiceAndPurgedWithoutATrace) {
  if (geteuid() != 0) GTEST_SKIP() << "dpkg installs into a scratch root only as root";
  if (!file_present("/usr/bin/deb-systemd-helper") || !file_present("/usr/bin/systemctl"))
    GTEST_SKIP() << "systemd or init-system-helpers is not installed: the maintainer scripts "
                    "and the README's step 5 need deb-systemd-helper and systemctl";
  const std::string sys = *temp / "sysroot";
  for (const char* dir : {"info", "updates", "triggers"}) make_dirs(sys + "/var/lib/dpkg/" + dir);
  write_file(sys + "/var/lib/dpkg/status", "");
  const std::vector<std::string> dpkg = {"/usr/bin/dpkg", "--root=" + sys, "--log=/dev/null",
                                         "--force-script-chrootless", "--force-depends"};
  auto dpkg_with = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = dpkg;
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, "", {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}}, 300);
  };
  const std::string wants = sys + "/etc/systemd/system/timers.target.wants/glimra.timer";

  RUN_RESULT installed = dpkg_with({"--install", deb});
  ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
  EXPECT_TRUE(file_present(sys + "/usr/bin/glimra"));
  EXPECT_FALSE(link_present(wants)) << "the install enabled the timer";
  // Nothing ran: no BBS is set up yet, and the service was not started.
  EXPECT_FALSE(file_present(sys + "/srv"));

  // As the service runs it.
  const std::string service = read_file(sys + "/lib/systemd/system/glimra.service");
  const std::vector<std::string> ini = fenced_blocks(source_file("README.md"), "ini");
  ASSERT_EQ(ini.size(), 2u) << "the README's /etc/default/glimra and drop-in";
  std::map<std::string, std::string> env =
      environment_file(read_file(sys + unit_value(service, "EnvironmentFile")));
  env["GLIMRA_DRIVE_C"] = sys + env["GLIMRA_DRIVE_C"];
  const std::string working_dir = sys + unit_value(ini[1], "WorkingDirectory");
  const std::string exec_start = unit_value(service, "ExecStart");
  ASSERT_EQ(exec_start, "/usr/bin/glimra --if-due");
  const std::string program = sys + exec_start.substr(0, exec_start.find(' '));
  RUN_RESULT init = run_program({sys + "/usr/bin/glimra-bbs", "init", env["GLIMRA_DRIVE_C"]}, "/", env);
  ASSERT_EQ(init.exit_code, 0) << init.err;
  RUN_RESULT run = run_program({program, "--if-due"}, working_dir, env);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Sysop Name: " + env["GLIMRA_SYSOP"]), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Now Returning To: " + env["GLIMRA_BBS"]), std::string::npos) << run.out;
  // The timer's start on the next day: nothing at all.
  RUN_RESULT next_day = run_program({program, "--if-due"}, working_dir, env);
  EXPECT_EQ(next_day.exit_code, 0) << next_day.out << next_day.err;
  EXPECT_EQ(next_day.out, "");
  // A second plain start in the month: 1, which systemd would show as a failed unit.
  RUN_RESULT again = run_program({program}, working_dir, env);
  EXPECT_EQ(again.exit_code, 1) << again.out;
  EXPECT_NE(again.out.find("Already processed"), std::string::npos) << again.out;

  // The README's step 5, offline.
  std::string enable = readme_command("systemctl enable");
  EXPECT_EQ(enable, "systemctl enable --now glimra.timer");
  RUN_RESULT enabled =
      run_program({"/usr/bin/systemctl", "--root=" + sys, "enable", "glimra.timer"}, "", {});
  EXPECT_EQ(enabled.exit_code, 0) << enabled.err;
  EXPECT_TRUE(link_present(wants)) << enabled.out << enabled.err;

  RUN_RESULT purged = dpkg_with({"--purge", "glimra"});
  ASSERT_EQ(purged.exit_code, 0) << purged.out << purged.err;
  EXPECT_FALSE(link_present(wants)) << "the purge left the enabled timer's link";
  std::set<std::string> left;
  for (const std::string& entry : entries_under(sys))
    if (entry.compare(0, 13, "/var/lib/dpkg") != 0 && entry.compare(0, 5, "/srv/") != 0)
      left.insert(entry);
  EXPECT_EQ(left, std::set<std::string>{}) << "left after the purge";
}

// The README's quick start against the packaged files: the package where
// `make package` leaves it; /etc/default/glimra as shipped; the drop-in
// systemd accepts (SystemdAcceptsTheUnitsAndTheDropIn) is the README's; and
// step 4 run as written, as root, with /srv, /etc/default and the user bbs
// of the example stood in for in a private mount namespace.
TEST_F(PACKAGE, ReadmeQuickStartAsWritten) {
  const std::string readme = source_file("README.md");
  RUN_RESULT arch = run_program({"/usr/bin/dpkg", "--print-architecture"}, "", {});
  EXPECT_EQ(readme_command("make package"), "make package");
  const std::string apt = readme_command("apt install ");
  const std::string made = "./build-package/" + deb.substr(deb.rfind('/') + 1);
  // The README names the amd64 package; the build machine's is this one.
  EXPECT_EQ(apt, "apt install ./build-package/glimra_1.0_amd64.deb");
  if (first_line(arch.out) == "amd64") {
    EXPECT_EQ(apt, "apt install " + made);
  }
  EXPECT_NE(source_file("Makefile").find("\nPACKAGE_BUILD ?= build-package\n"), std::string::npos);

  const std::vector<std::string> ini = fenced_blocks(readme, "ini");
  ASSERT_EQ(ini.size(), 2u);
  EXPECT_EQ(ini[0], active_lines(read_file(root + "/etc/default/glimra")));
  EXPECT_EQ(ini[1], roff_block(source_file("docs/glimra.1"), "drop-in: override.conf"));
  EXPECT_EQ(readme_command("systemctl edit"), "");  // named in the text, not a block

  const std::string check = readme_command("runuser ");
  ASSERT_NE(check, "");
  if (geteuid() != 0) GTEST_SKIP() << "step 4 runs as root (runuser), in a private mount namespace";
  // The example's machine: the BBS under /srv/bbs owned by bbs, the
  // package's programs on runuser's PATH (/usr/local/bin stands in for
  // /usr/bin, which cannot be bound over), its /etc/default.
  const std::string srv = *temp / "quick/srv", etc_default = *temp / "quick/default";
  const std::string bin = *temp / "quick/bin";
  make_dirs(srv);
  make_dirs(etc_default);
  make_dirs(bin);
  write_file(etc_default + "/glimra", read_file(root + "/etc/default/glimra"));
  for (const char* name : {"glimra", "glimra-bbs"}) {
    write_file(bin + "/" + name, read_file(root + "/usr/bin/" + name));
    chmod((bin + "/" + name).c_str(), 0755);
  }
  const uid_t bbs = 64123;
  write_file(*temp / "quick/passwd",
             read_file("/etc/passwd") + "bbs:x:64123:64123:BBS:/srv/bbs:/bin/sh\n");
  write_file(*temp / "quick/group", read_file("/etc/group") + "bbs:x:64123:\n");
  const std::vector<std::pair<std::string, std::string>> binds = {
      {srv, "/srv"}, {etc_default, "/etc/default"}, {bin, "/usr/local/bin"},
      {*temp / "quick/passwd", "/etc/passwd"}, {*temp / "quick/group", "/etc/group"}};
  // Root's PATH on Debian; runuser keeps it.
  const std::map<std::string, std::string> env = {
      {"PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"}};
  RUN_RESULT init = run_with_binds(
      binds, "set -a && . /etc/default/glimra && glimra-bbs init /srv/bbs && chown -R bbs:bbs /srv/bbs",
      {{"PATH", "/usr/local/bin:/usr/bin:/bin"}});
  ASSERT_EQ(init.exit_code, 0) << init.out << init.err;
  RUN_RESULT checked = run_with_binds(binds, check, env);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("The run would go through."), std::string::npos) << checked.out;
  // It ran as bbs: a root run would have said so about the files' owners.
  struct stat st;
  ASSERT_EQ(stat((srv + "/bbs/GLIMRA/GLIMRA.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, bbs);
  EXPECT_FALSE(file_present(srv + "/bbs/GLIMRA/GLIMRA.DAT")) << "--check wrote the marker";
}

// Each cause line of the README's troubleshooting table is the one the
// packaged glimra writes for that failure, made on the example's machine
// (/srv/bbs as drive C:) in a private mount namespace. The two lock lines
// need a node that holds a record for five minutes and a file system
// without locks; tests/bbsdata and tests/stress show their words.
TEST_F(PACKAGE, ReadmeTroubleshootingLinesAreTheProgramsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "the failures are made as root, in a private mount namespace";
  std::vector<std::string> shown;
  std::istringstream lines(source_file("README.md"));
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, 10, "| `glimra:") == 0) shown.push_back(line.substr(3, line.find("` |") - 3));
  ASSERT_EQ(shown.size(), 7u);

  struct FAILURE {
    const char* cwd;        // where glimra is started
    const char* mapping;    // GLIMRA_DRIVE_C, or "" for none
    const char* line_1;     // GLIMRA.CFG's line 1, or "" to keep it
    bool as_bbs;            // as an unprivileged user
  };
  const FAILURE failures[] = {
      {"/srv/bbs", "/srv/bbs", "", false},        // the wrong directory
      {"/srv/bbs/GLIMRA", "/srv/other", "", false},  // the mapping misses it
      {"/srv/bbs/GLIMRA", "", "", false},         // no mapping
      {"/srv/bbs/GLIMRA", "/srv/bbs", "C:\\TRIBS", false},  // a typo
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, nullptr, false},
      {"/srv/bbs/GLIMRA", "/srv/bbs", "", true},  // a user who may not write there
  };
  for (size_t i = 0; i < shown.size(); ++i) {
    const FAILURE& f = failures[i];
    if (f.cwd == nullptr) continue;
    SCOPED_TRACE(shown[i]);
    TEMP_DIR case_dir;
    const std::string srv = case_dir / "srv";
    make_dirs(srv + "/other");
    RUN_RESULT init = run_program({root + "/usr/bin/glimra-bbs", "init", srv + "/bbs"}, "",
                                  {{"GLIMRA_DRIVE_C", srv + "/bbs"}});
    ASSERT_EQ(init.exit_code, 0) << init.err;
    if (f.line_1[0] != '\0') {
      std::string cfg = read_file(srv + "/bbs/GLIMRA/GLIMRA.CFG");
      write_file(srv + "/bbs/GLIMRA/GLIMRA.CFG", f.line_1 + cfg.substr(cfg.find('\r')));
    }
    chmod(case_dir.path.c_str(), 0755);
    const std::string program = case_dir / "glimra";  // where any user may run it
    write_file(program, read_file(root + "/usr/bin/glimra"));
    chmod(program.c_str(), 0755);
    std::string command = std::string("cd ") + f.cwd + " && ";
    if (f.mapping[0] != '\0') command += std::string("GLIMRA_DRIVE_C=") + f.mapping + " ";
    command += "GLIMRA_PAUSE_SCALE=0 ";
    if (f.as_bbs) command = "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '" + command;
    command += program + " >/dev/null";
    if (f.as_bbs) command += "'";
    RUN_RESULT run = run_with_binds({{srv, "/srv"}}, command, {});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), shown[i]) << run.err;
  }
}

}  // namespace
