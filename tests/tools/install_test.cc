// `make install` puts both programs and both man pages under the prefix, and
// the man pages are well-formed enough for man to render them; built fresh, it
// builds only what it installs, strips the programs, and `make uninstall`
// takes away exactly what it put there.
#include <dirent.h>
#include <sys/stat.h>

#include <set>

#include <gtest/gtest.h>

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
  EXPECT_EQ(version.out, "glimra v. 1.0\n");

  if (!file_present("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  for (const char* page : {"glimra.1", "glimra-bbs.1"}) {
    RUN_RESULT man = run_program({"/usr/bin/man", "-l", prefix / (std::string("share/man/man1/") + page)}, "",
                                 {{"MANPAGER", "cat"}, {"PAGER", "cat"}, {"MANWIDTH", "80"}});
    EXPECT_EQ(man.exit_code, 0) << page << man.err;
    EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos) << page;
    EXPECT_EQ(man.err.find("warning"), std::string::npos) << page << man.err;
  }
}

TEST(Install, MakeInstallBuildsOnlyWhatItInstallsAndUninstallTakesItAway) {
  TEMP_DIR temp;
  const std::string build = temp / "build", dest = temp / "dest";
  const std::map<std::string, std::string> env = {{"HOME", temp.path}};
  // A prefix that holds nothing on a real machine: whatever goes wrong with
  // DESTDIR, no real file is touched.
  ASSERT_FALSE(file_present("/glimra-prefix"));
  RUN_RESULT install = run_program({"/usr/bin/env", "make", "-C", GLIMRA_SOURCE_DIR, "install",
                                    "BUILD=" + build, "PREFIX=/glimra-prefix", "DESTDIR=" + dest,
                                    "JOBS=2"},
                                   "", env, 1200);
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;

  const std::set<std::string> expected = {
      "/glimra-prefix/bin/glimra", "/glimra-prefix/bin/glimra-bbs",
      "/glimra-prefix/share/man/man1/glimra.1", "/glimra-prefix/share/man/man1/glimra-bbs.1",
      "/glimra-prefix/lib/systemd/system/glimra.service", "/glimra-prefix/lib/systemd/system/glimra.timer",
      "/glimra-prefix/etc/default/glimra"};
  EXPECT_EQ(files_under(dest), expected);
  // The unit names the program and the environment file where they went.
  const std::string service = read_file(dest + "/glimra-prefix/lib/systemd/system/glimra.service");
  EXPECT_NE(service.find("\nExecStart=/glimra-prefix/bin/glimra\n"), std::string::npos) << service;
  EXPECT_NE(service.find("\nEnvironmentFile=/glimra-prefix/etc/default/glimra\n"), std::string::npos)
      << service;

  EXPECT_TRUE(file_present(build + "/glimra"));
  EXPECT_FALSE(file_present(build + "/tests/test_tools_install_test")) << "the tests were built";
  if (file_present("/usr/bin/readelf")) {
    for (const char* program : {"/glimra-prefix/bin/glimra", "/glimra-prefix/bin/glimra-bbs"}) {
      RUN_RESULT sections = run_program({"/usr/bin/readelf", "-S", dest + program}, "", {});
      EXPECT_EQ(sections.exit_code, 0) << sections.err;
      EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << program << " is not stripped";
    }
  }

  // Another program's file in the same directories stays.
  write_file(dest + "/glimra-prefix/bin/other", "not ours");
  RUN_RESULT uninstall = run_program(
      {"/usr/bin/env", "make", "-C", GLIMRA_SOURCE_DIR, "uninstall", "BUILD=" + build}, "", env);
  EXPECT_EQ(uninstall.exit_code, 0) << uninstall.out << uninstall.err;
  EXPECT_EQ(files_under(dest), std::set<std::string>{"/glimra-prefix/bin/other"});
  EXPECT_FALSE(file_present("/glimra-prefix"));

  // Nothing installed any more: said, not a silent success.
  uninstall = run_program(
      {"/usr/bin/env", "make", "-C", GLIMRA_SOURCE_DIR, "uninstall", "BUILD=" + build}, "", env);
  EXPECT_NE(uninstall.exit_code, 0);
  EXPECT_NE(uninstall.err.find("nothing to uninstall"), std::string::npos)
      << uninstall.err;
}

}  // namespace
