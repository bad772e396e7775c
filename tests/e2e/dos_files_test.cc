// The DOS program's own files carried over as they are: GLIMRA.CFG and
// GLIMRA.TXT as a DOS editor saved them (CR LF, a final Ctrl-Z, code page 437
// letters), and GLIMRA.DAT as the DOS program left it (the month, no line
// end), which keeps its month from being run twice.
#include <gtest/gtest.h>

#include "e2e/e2e_bbs.h"

namespace {

const std::string dos_cfg = "C:\\TRIBBS\r\nY\r\n1\r\n20\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n\x1a";
const std::string dos_txt = "G\x94ran's board says thanks!\r\n\xC4\xC4\xC4\r\n\r\nThe Sysop\r\n\x1a";
// The same two files saved on Linux: LF and UTF-8.
const std::string linux_cfg = "C:\\TRIBBS\nY\n1\n20\nANNIV.BBS\nY\n@X0E\n@X0B\n";
const std::string linux_txt = "G\xC3\xB6ran's board says thanks!\n\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\n\nThe Sysop\n";

TEST(DosFiles, SettingsAndMessageTextAsDosSavedThemGiveTheRunLinuxFilesGive) {
  std::string dos_messages, dos_display;
  for (bool from_dos : {true, false}) {
    SCOPED_TRACE(from_dos ? "DOS" : "Linux");
    SMALL_BBS bbs;
    bbs.tree.settings(from_dos ? dos_cfg : linux_cfg);
    write_file(bbs.tree.glimra + "/GLIMRA.TXT", from_dos ? dos_txt : linux_txt);
    RUN_RESULT r = bbs.run();
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string messages = read_file(bbs.mwork + "/M0001.TXT");
    ASSERT_FALSE(messages.empty());
    if (from_dos) {
      dos_messages = messages;
      dos_display = read_file(bbs.tree.tribbs + "/DISPLAY/ANNIV.BBS");
      // The CP437 letters stay the BBS's bytes.
      EXPECT_NE(messages.find("G\x94ran's board"), std::string::npos);
      EXPECT_NE(messages.find("\xC4\xC4\xC4\r"), std::string::npos);
      EXPECT_EQ(messages.find('\x1a'), std::string::npos);
      EXPECT_EQ(messages.find('\n'), std::string::npos);
    } else {
      EXPECT_EQ(messages, dos_messages);
      EXPECT_EQ(read_file(bbs.tree.tribbs + "/DISPLAY/ANNIV.BBS"), dos_display);
    }
  }
}

struct MARKER_CASE {
  const char* name;
  const char* marker;  // as the DOS program wrote it
  int exit_code;       // in May 1996
  const char* after;
};
const MARKER_CASE marker_cases[] = {
    {"april_done", "4", 0, "5"},
    {"may_done", "5", 1, "5"},
    {"december_done", "12", 0, "5"},
};

TEST(DosFiles, TheDosProgramsMonthMarkerStands) {
  for (const MARKER_CASE& c : marker_cases) {
    SCOPED_TRACE(c.name);
    SMALL_BBS bbs;
    write_file(bbs.tree.glimra + "/GLIMRA.DAT", c.marker);
    const std::string users_before = read_file(bbs.mwork + "/USERS.DAT");
    RUN_RESULT r = bbs.run();
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_EQ(read_file(bbs.tree.glimra + "/GLIMRA.DAT"), c.after);
    if (c.exit_code == 1) {
      EXPECT_NE(r.out.find("Already processed"), std::string::npos) << r.out;
      EXPECT_TRUE(read_file(bbs.mwork + "/USERS.DAT") == users_before);
    } else {
      EXPECT_FALSE(read_file(bbs.mwork + "/USERS.DAT") == users_before);
    }
  }
}

}  // namespace
