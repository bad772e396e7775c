// glimra.exe under wine given names with a trailing blank, as Windows'
// "set GLIMRA_BBS=Test BBS " leaves them: the blank reaches no message.
#include <gtest/gtest.h>

#include "e2e/e2e_bbs.h"
#include "windows/wine_support.h"

namespace {

using namespace wine;

class WindowsNames : public WINE_SUITE {};

// A trailing blank is easy to lose sight of in a failed match, so both names are compared whole,
// not searched for.
TEST_F(WindowsNames, TrailingBlanksAreDropped) {
  TEMP_DIR root;
  // The sample is made at the same date that GLIMRA_TEST_DATE gives the run below, so both fall in
  // one month. faketime works by preloading a library, which AddressSanitizer would refuse at
  // start without verify_asan_link_order=0.
  RUN_RESULT made = run_program({"/usr/bin/faketime", "-f", "1996-05-15 10:00:00", GLIMRA_BBS_BIN,
                                 "init", root.path, "--users", "12", "--seed", "3"},
                                root.path,
                                {{"GLIMRA_DRIVE_C", root.path}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}},
                                120);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  std::map<std::string, std::string> env = prefix->env();
  env["GLIMRA_DRIVE_C"] = z_path(root.path);
  env["GLIMRA_PAUSE_SCALE"] = "0";
  env["GLIMRA_TEST_DATE"] = "1996-05-15 10:00:00";
  env["GLIMRA_BBS"] = "Test BBS ";
  // Two blanks here against one above, so dropping just a single blank would fail.
  env["GLIMRA_SYSOP"] = "Joe Sysop  ";
  RUN_RESULT run = run_program({WINE, windows_bin("glimra.exe")}, root / "GLIMRA", env, 300);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::string headers = read_file(root / "TRIBBS/MWORK/M0001.HDR");
  // Record 1 is read next, so the file must hold at least one whole header.
  ASSERT_GE(headers.size(), sizeof(MHDRDATA));
  const MHDRDATA header = record_at<MHDRDATA>(headers, 1);
  EXPECT_EQ(std::string(header.subject.c), "Happy Anniversary From:---> Test BBS");
  EXPECT_STREQ(header.from_name.c, "Joe Sysop");
}

}  // namespace
