// `make install` puts both programs and both man pages under the prefix, and
// the man pages are well-formed enough for man to render them; built fresh, it
// builds only what it installs, strips the programs, and `make uninstall`
// takes away exactly what it put there.
#include <dirent.h>
#include <sys/stat.h>

#include <set>

#include <gtest/gtest.h>

#include "examples.h"
#include "support/support.h"

namespace {

// Every file (not directory) under dir, as paths relative to it.
std::set<std::string> files_under(const std::string& dir, const std::string& prefix = "") {
  std::set<std::string> files;
  DIR* listing = opendir((dir + prefix).c_str());
  if (listing == nullptr) return files;
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string relative = prefix + "/" + name;
    if (lstat((dir + relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::set<std::string> inner = files_under(dir, relative);
      files.insert(inner.begin(), inner.end());
    } else {
      files.insert(relative);
    }
  }
  closedir(listing);
  return files;
}

TEST(Install, ProgramsAndManPagesUnderThePrefix) {
  TEMP_DIR prefix;
  // The component keeps this test's install out of install_manifest.txt,
  // which `make uninstall` of a real `make install` reads.
  RUN_RESULT install = run_program(
      {"/usr/bin/env", "cmake", "--install", GLIMRA_BUILD_DIR, "--component", "Unspecified",
       "--prefix", prefix.path},
      "", {});
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  for (const char* file : {"bin/glimra", "bin/glimra-bbs", "share/man/man1/glimra.1",
                           "share/man/man1/glimra-bbs.1"})
    EXPECT_TRUE(file_present(prefix / file)) << file;

  RUN_RESULT version = run_program({prefix / "bin/glimra", "--version"}, prefix.path, {});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "glimra v. " GLIMRA_VERSION "\n");

  if (!file_present("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  for (const char* page : {"glimra.1", "glimra-bbs.1"}) {
    RUN_RESULT man = run_program({"/usr/bin/man", "-l", prefix / (std::string("share/man/man1/") + page)}, "",
                                 {{"MANPAGER", "cat"}, {"PAGER", "cat"}, {"MANWIDTH", "80"}});
    EXPECT_EQ(man.exit_code, 0) << page << man.err;
    EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos) << page;
    EXPECT_EQ(man.err.find("warning"), std::string::npos) << page << man.err;
  }
}

// Where `make install` puts each file for a prefix: GNUInstallDirs' places,
// so /usr keeps its settings in /etc and /opt/glimra in /etc/opt/glimra.
struct PREFIX_CASE {
  const char* prefix;
  const char* settings;  // the environment file, which the unit must name
};
const PREFIX_CASE prefix_cases[] = {
    {"/usr", "/etc/default/glimra"},
    {"/usr/local", "/usr/local/etc/default/glimra"},
    {"/opt/glimra", "/etc/opt/glimra/default/glimra"},
};

std::set<std::string> installed_files(const std::string& prefix, const std::string& settings) {
  std::set<std::string> files = {prefix + "/bin/glimra",
                                 prefix + "/bin/glimra-bbs",
                                 prefix + "/share/man/man1/glimra.1",
                                 prefix + "/share/man/man1/glimra-bbs.1",
                                 prefix + "/lib/systemd/system/glimra.service",
                                 prefix + "/lib/systemd/system/glimra.timer",
                                 prefix + "/share/doc/glimra/README.md",
                                 prefix + "/share/doc/glimra/GLIMRA.DOC",
                                 settings};
  // Whatever docs/ holds of JSON Schemas and pages goes with them.
  if (DIR* docs = opendir(GLIMRA_SOURCE_DIR "/docs")) {
    while (dirent* entry = readdir(docs)) {
      std::string name = entry->d_name;
      auto ends = [&](const std::string& tail) {
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
      };
      if (ends(".json") || ends(".md")) files.insert(prefix + "/share/doc/glimra/" + name);
    }
    closedir(docs);
  }
  return files;
}

// One build directory for the three prefixes, as a user who changes PREFIX
// reuses it: each install follows the new prefix, and `make uninstall`
// removes exactly that install, without a warning.
TEST(Install, EachPrefixGetsUnitsThatNameItsOwnFilesAndUninstallTakesThemAway) {
  TEMP_DIR temp;
  const std::string build = temp / "build";
  const std::map<std::string, std::string> env = {{"HOME", temp.path}};
  for (const PREFIX_CASE& c : prefix_cases) {
    SCOPED_TRACE(c.prefix);
    const std::string dest = temp / ("dest" + std::string(c.prefix));
    RUN_RESULT install = run_program({"/usr/bin/env", "make", "-C", GLIMRA_SOURCE_DIR, "install",
                                      "BUILD=" + build, std::string("PREFIX=") + c.prefix,
                                      "DESTDIR=" + dest, "JOBS=4"},
                                     "", env, 1200);
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
    EXPECT_EQ(files_under(dest), installed_files(c.prefix, c.settings));

    // The unit names the program and the environment file where they went.
    const std::string service =
        read_file(dest + c.prefix + "/lib/systemd/system/glimra.service");
    // The scheduler's start: the program, then --if-due.
    const std::string exec_start = unit_value(service, "ExecStart");
    const std::string program = exec_start.substr(0, exec_start.find(' '));
    const std::string settings = unit_value(service, "EnvironmentFile");
    EXPECT_EQ(exec_start, std::string(c.prefix) + "/bin/glimra --if-due");
    EXPECT_EQ(settings, c.settings);
    EXPECT_TRUE(file_present(dest + program)) << program;
    EXPECT_TRUE(file_present(dest + settings)) << settings;
    // The line of a missing GLIMRA.CFG names the guide where it went.
    TEMP_DIR empty;
    RUN_RESULT missing = run_program({dest + program}, empty.path,
                                     {{"GLIMRA_DRIVE_C", empty.path}, {"GLIMRA_PAUSE_SCALE", "0"}});
    EXPECT_NE(missing.err.find(std::string(c.prefix) + "/share/doc/glimra/GLIMRA.DOC says what goes in it"),
              std::string::npos)
        << missing.err;

    EXPECT_FALSE(file_present(build + "/tests/test_tools_install_test")) << "the tests were built";
    if (file_present("/usr/bin/readelf")) {
      RUN_RESULT sections = run_program({"/usr/bin/readelf", "-S", dest + program}, "", {});
      EXPECT_EQ(sections.exit_code, 0) << sections.err;
      EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << program << " is not stripped";
    }

    // Another program's file in the same directories stays.
    write_file(dest + c.prefix + "/bin/other", "not ours");
    RUN_RESULT uninstall = run_program(
        {"/usr/bin/env", "make", "-C", GLIMRA_SOURCE_DIR, "uninstall", "BUILD=" + build}, "", env);
    EXPECT_EQ(uninstall.exit_code, 0) << uninstall.out << uninstall.err;
    EXPECT_EQ(uninstall.err.find("Warning"), std::string::npos) << uninstall.err;
    EXPECT_EQ(files_under(dest), std::set<std::string>{std::string(c.prefix) + "/bin/other"});
  }

  // Nothing installed any more: said, not a silent success.
  RUN_RESULT uninstall = run_program(
      {"/usr/bin/env", "make", "-C", GLIMRA_SOURCE_DIR, "uninstall", "BUILD=" + build}, "", env);
  EXPECT_NE(uninstall.exit_code, 0);
  EXPECT_NE(uninstall.err.find("nothing to uninstall"), std::string::npos) << uninstall.err;
}

}  // namespace
