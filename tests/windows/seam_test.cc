// The Windows seam's own tests (tests/platform_win32), run under wine.
#include <gtest/gtest.h>

#include "windows/wine_support.h"

namespace {

using namespace wine;

TEST(WindowsSeam, PassesUnderWine) {
  const std::string program = windows_bin("tests/platform_win32/test_platform_win32_seam_test.exe");
  if (!file_present(WINE)) GTEST_SKIP() << "wine is not installed (Debian packages wine, wine64)";
  if (!file_present(program)) GTEST_SKIP() << program << " is not built (make windows-test)";
  // Made only after both checks, so a skipped run does not pay for a prefix.
  WINE_PREFIX prefix;
  ASSERT_EQ(prefix.failure, "");
  RUN_RESULT r = run_program({WINE, program}, prefix.home.path, prefix.env(), 300);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  // The exit code tells whether a test failed; the summary line tells that the program got to its
  // end and that its output came through the pipe.
  EXPECT_NE(r.out.find("[  PASSED  ]"), std::string::npos) << r.out;
}

}  // namespace
