// CMake's project(VERSION) is the one version: both programs print it, and
// every document and the package that names a version must name this one.
#include <gtest/gtest.h>

#include <string>

#include "examples.h"
#include "support/support.h"

namespace {

const std::string version = GLIMRA_VERSION;

// Text with no newline comes back whole, since find then gives npos; empty text stays empty.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(Version, BothProgramsPrintTheBuildsVersion) {
  struct CASE { const char* program; std::string expected; } cases[] = {
      {GLIMRA_BIN, "glimra v. " + version + "\n"},
      {GLIMRA_BBS_BIN, "glimra-bbs v. " + version + "\n"},
  };
  TEMP_DIR dir;
  for (const CASE& c : cases) {
    RUN_RESULT r = run_program({c.program, "--version"}, dir.path, {});
    EXPECT_EQ(r.exit_code, 0) << c.program;
    // Compared whole, so a further line or a missing final newline fails too.
    EXPECT_EQ(r.out, c.expected) << c.program;
  }
  RUN_RESULT help = run_program({GLIMRA_BIN, "--help"}, dir.path, {});
  // rfind from position 0 matches only at the start: the line must open with the name, version and
  // colon, whatever follows.
  EXPECT_EQ(first_line(help.out).rfind("glimra v. " + version + ": ", 0), 0u) << help.out;
}

TEST(Version, TheDocumentsAndThePackageNameTheBuildsVersion) {
  // The closing quote or bracket ends the version: with 1.0, a page naming 1.0.1 does not match.
  struct CASE { const char* file; std::string named; } cases[] = {
      {"docs/GLIMRA.DOC", "Glimra v. " + version},
      {"docs/glimra.1", "\"Glimra v. " + version + "\""},
      {"docs/glimra-bbs.1", "\"Glimra v. " + version + "\""},
      {"debian/changelog", "glimra (" + version + ")"},
  };
  for (const CASE& c : cases) {
    // Only the top line counts; in debian/changelog that is the newest entry, so an older one
    // further down cannot satisfy the test.
    const std::string line = first_line(source_file(c.file));
    EXPECT_NE(line.find(c.named), std::string::npos) << c.file << ": " << line;
  }
  const std::string readme = source_file("README.md");
  // The newlines on both sides make the banner a line of its own.
  EXPECT_NE(readme.find("\nGlimra!  v. " + version + "\n"), std::string::npos)
      << "README.md's banner";
}

}  // namespace
