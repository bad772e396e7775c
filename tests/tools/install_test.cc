// `make install` puts both programs and both man pages under the prefix, and
// the man pages are well-formed enough for man to render them.
#include <gtest/gtest.h>

#include "support/support.h"

namespace {

TEST(Install, ProgramsAndManPagesUnderThePrefix) {
  TEMP_DIR prefix;
  RUN_RESULT install = run_program(
      {"/usr/bin/env", "cmake", "--install", GLIMRA_BUILD_DIR, "--prefix", prefix.path}, "",
      {});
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

}  // namespace
