// The early ends of a run: what the sysop sees, the exit code, and what is
// left on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "e2e/e2e_support.h"

namespace {

// GLIMRA_TREE::run passes no GLIMRA_BBS, and this is the name the screen then shows.
const char* const RETURNING = "Now Returning To: Unnamed BBS";

// Runs the program four times on one tree whose settings stay missing, so each result shows
// whether the marker or the settings check stopped it.
TEST(Failures, MissingSettingsEndsWithOneAndLeavesTheMonthOpen) {
  GLIMRA_TREE tree;
  unlink((tree.glimra + "/GLIMRA.CFG").c_str());
  RUN_RESULT first = tree.run();
  EXPECT_EQ(first.exit_code, 1) << first.out << first.err;
  EXPECT_EQ(screen_row(first.out, 1), "Glimra!  v. 1.0");
  // Rows 13 to 15 hold the error block; the first line is indented by 17 spaces.
  EXPECT_EQ(screen_row(first.out, 13),
            std::string(17, ' ') + "E R R O R. . .E R R O R. . .E R R O R. . .");
  EXPECT_EQ(screen_row(first.out, 14),
            "I can't find your GLIMRA.CFG file!  It has to be in your GLIMRA directory.");
  EXPECT_EQ(screen_row(first.out, 15),
            "Please read GLIMRA.DOC for more information on this topic.");
  EXPECT_EQ(screen_row(first.out, 23), RETURNING);
  // An absent marker is what leaves May open for the next start.
  EXPECT_FALSE(file_present(tree.glimra + "/GLIMRA.DAT"));

  // Nothing was done, so the same month is tried again and told the same.
  RUN_RESULT again = tree.run("1996-05-20 08:00:00");
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(screen_row(again.out, 14), screen_row(first.out, 14));

  // A month that went through stops the next start at the marker, which it
  // leaves alone.
  write_file(tree.glimra + "/GLIMRA.DAT", "5");
  // The marker holds the month number, so "5" stops a start on any day of May.
  RUN_RESULT second = tree.run("1996-05-28 23:00:00");
  EXPECT_EQ(second.exit_code, 1) << second.out;
  EXPECT_EQ(screen_row(second.out, 7), "Already processed the user Anniversary(s) for the month.");
  // The stop at the marker puts the returning line on row 9, not on row 23 as the settings error
  // does.
  EXPECT_EQ(screen_row(second.out, 9), RETURNING);
  // GLIMRA.CFG is still missing, so an empty row 13 proves that the marker is checked before the
  // settings.
  EXPECT_EQ(screen_row(second.out, 13), "");
  EXPECT_EQ(read_file(tree.glimra + "/GLIMRA.DAT"), "5");

  // The marker holds no year: May of a later year is refused too.
  EXPECT_EQ(tree.run("1997-05-02 08:00:00").exit_code, 1);
}

// The marker is compared for being the same month, not for being an earlier one: 12 against
// January's 1 does not block the run.
TEST(Failures, AMarkerFromDecemberLetsJanuaryRun) {
  GLIMRA_TREE tree;
  unlink((tree.glimra + "/GLIMRA.CFG").c_str());
  write_file(tree.glimra + "/GLIMRA.DAT", "12");
  RUN_RESULT result = tree.run("1997-01-03 10:00:00");
  EXPECT_EQ(result.exit_code, 1) << result.out;
  // Past the marker to the settings, which are missing: December stays.
  EXPECT_EQ(screen_row(result.out, 7), "");
  EXPECT_EQ(screen_row(result.out, 23), RETURNING);
  EXPECT_EQ(read_file(tree.glimra + "/GLIMRA.DAT"), "12");
}

// The message text is looked for only after both reports have been opened and given their headers,
// so this failure leaves two unfinished reports behind.
TEST(Failures, MissingMessageTextAfterTheReportsAreStarted) {
  GLIMRA_TREE tree;
  unlink((tree.glimra + "/GLIMRA.TXT").c_str());
  RUN_RESULT result = tree.run();
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(screen_row(result.out, 7), "Error:--->  I can't find your GLIMRA.TXT file!");
  EXPECT_EQ(screen_row(result.out, 23), RETURNING);
  EXPECT_FALSE(file_present(tree.glimra + "/GLIMRA.DAT"));
  // Both reports hold their headers; neither has a footer.
  const std::string plain = read_file(tree.glimra + "/MAY.96");
  // rfind with position 0 can match only at the start, so a result of 0 means the report begins
  // with this header line.
  EXPECT_EQ(plain.rfind("                         Glimra! (R)\r\n", 0), 0u) << plain;
  EXPECT_EQ(plain.find("T O T A L"), std::string::npos);
  EXPECT_EQ(read_file(tree.glimra + "/ANNIV.BBS").rfind("@CLS@", 0), 0u);
  // Not marked: the next start says the same.
  RUN_RESULT again = tree.run();
  EXPECT_EQ(screen_row(again.out, 7), "Error:--->  I can't find your GLIMRA.TXT file!");
}

// A directory in place of the file gets past the check for a missing GLIMRA.TXT and fails at the
// open instead, which gives another message and no returning screen.
TEST(Failures, UnreadableMessageTextEndsAtOnceWithOne) {
  GLIMRA_TREE tree;
  unlink((tree.glimra + "/GLIMRA.TXT").c_str());
  make_dirs(tree.glimra + "/GLIMRA.TXT");  // present, but no text to read
  RUN_RESULT result = tree.run();
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(screen_row(result.out, 7), "Unable to open:---> GLIMRA.TXT");
  EXPECT_EQ(result.out.find("Now Returning To:"), std::string::npos);
}

TEST(Failures, MissingBbsDirectory) {
  GLIMRA_TREE tree;
  unlink((tree.tribbs + "/TTPROT.EXE").c_str());
  RUN_RESULT result = tree.run();
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(screen_row(result.out, 10),
            std::string(14, ' ') + "Error--->  I can't find your TRIBBS MAIN DIRECTORY!");
  EXPECT_EQ(screen_row(result.out, 11),
            std::string(14, ' ') + "Please Check Line #1 of your .CFG file for the correct dir!");
  EXPECT_EQ(screen_row(result.out, 23), RETURNING);
  // The failed run must not have created anything at the top of the BBS directory.
  EXPECT_EQ(file_names(tree.tribbs), (std::set<std::string>{"DISPLAY", "MWORK"}));
}

// GLIMRA_TREE supplies TTPROT.EXE but no SYSDAT2.DAT, so the run accepts the directory and then
// stops at the first data file it needs, without the returning screen.
TEST(Failures, BbsWithoutItsDataPathFile) {
  GLIMRA_TREE tree;
  RUN_RESULT result = tree.run();
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(screen_row(result.out, 7), "Possibly Corrupted Data File: C:\\TRIBBS\\SYSDAT2.DAT");
  EXPECT_EQ(result.out.find("Now Returning To:"), std::string::npos);
}

TEST(Failures, UnwritableMarkerIsSaid) {
  GLIMRA_TREE tree;
  make_dirs(tree.glimra + "/GLIMRA.DAT");
  unlink((tree.glimra + "/GLIMRA.CFG").c_str());
  RUN_RESULT result = tree.run();
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(screen_row(result.out, 8), "Unable to write GLIMRA.DAT, which marks the month as done.");
  EXPECT_EQ(screen_row(result.out, 9), "Nothing was changed.");
  // Ended there: no report was begun, and no journal stays.
  EXPECT_EQ(file_names(tree.glimra), (std::set<std::string>{"GLIMRA.DAT", "GLIMRA.TXT"}));
}

TEST(Failures, DisplayNameThatWouldEmptyTheMessageText) {
  GLIMRA_TREE tree;
  tree.settings("C:\\TRIBBS\nY\n1\n20\nglimra.txt\nY\n@X0E\n@X0B\n");
  const std::string text = read_file(tree.glimra + "/GLIMRA.TXT");
  RUN_RESULT result = tree.run();
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(screen_row(result.out, 13),
            "GLIMRA.CFG line 5: \"glimra.txt\" would overwrite Glimra's own file.");
  EXPECT_EQ(read_file(tree.glimra + "/GLIMRA.TXT"), text);
  // No MAY.96 either: the name is refused before the reports are started.
  EXPECT_EQ(file_names(tree.glimra), (std::set<std::string>{"GLIMRA.CFG", "GLIMRA.TXT"}));
}

TEST(Failures, DisplayNameWithADirectoryIsRefused) {
  GLIMRA_TREE tree;
  write_file(tree.tribbs + "/MWORK/USERS.DAT", "precious");
  tree.settings("C:\\TRIBBS\nY\n1\n20\nC:\\TRIBBS\\MWORK\\USERS.DAT\nY\n@X0E\n@X0B\n");
  RUN_RESULT result = tree.run();
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(read_file(tree.tribbs + "/MWORK/USERS.DAT"), "precious");
}

// A name the BBS could never show: none at all, or a DOS device's, which a
// node opening it would read or write as the device.
TEST(Failures, DisplayNameEmptyOrADevicesIsRefusedBeforeAnythingIsWritten) {
  struct CASE {
    std::string rest;   // the settings from line 5 on
    const char* shown;  // in the quotes of row 13
  } cases[] = {
      {"", ""},  // the file ends after line 4
      {std::string("\0ANNIV.BBS\nY\n@X0E\n@X0B\n", 22), ""},  // cut empty by a NUL
      {"NUL.BBS", "NUL.BBS"},
      {"con.bbs", "con.bbs"},
      {"AUX", "AUX"},
      {"PRN.TXT", "PRN.TXT"},
      {"COM1", "COM1"},
      {"lpt9.bbs", "lpt9.bbs"},
      {"CLOCK$.BBS", "CLOCK$.BBS"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.shown);
    GLIMRA_TREE tree;
    const std::string rest =
        c.rest.empty() || c.rest[0] == '\0' ? c.rest : c.rest + "\nY\n@X0E\n@X0B\n";
    tree.settings("C:\\TRIBBS\nY\n1\n20\n" + rest);
    RUN_RESULT result = tree.run();
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_EQ(screen_row(result.out, 13).rfind("GLIMRA.CFG line 5: \"" + std::string(c.shown) + "\" is ", 0), 0u)
        << result.out;
    EXPECT_EQ(file_names(tree.glimra), (std::set<std::string>{"GLIMRA.CFG", "GLIMRA.TXT"}));
    RUN_RESULT check = run_glimra(tree.root.path, tree.glimra, "1996-05-15 10:00:00", {"--check"});
    EXPECT_EQ(check.exit_code, 1) << check.out;
    EXPECT_NE(check.out.find("[settings] GLIMRA.CFG line 5: \"" + std::string(c.shown) + "\" is "),
              std::string::npos)
        << check.out;
  }
}

// The notice names the line that held the typo, not the later value its
// rest was shifted into.
TEST(Failures, SettingsNoticeUnderTheBanner) {
  // Removing TTPROT.EXE ends the run soon after the settings are read, with the notices still on
  // the screen.
  GLIMRA_TREE tree;
  unlink((tree.tribbs + "/TTPROT.EXE").c_str());
  tree.settings("C:\\TRIBBS\r\nY\r\n1\r\n2O\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n");
  RUN_RESULT result = tree.run();
  EXPECT_EQ(screen_row(result.out, 2),
            "GLIMRA.CFG line 4 holds `2O`: took 2; `O` became line 5's value");
  EXPECT_EQ(screen_row(result.out, 3),
            "GLIMRA.CFG line 5 holds `ANNIV.BBS`: took A; `NNIV.BBS` became line 7's value");
}

// A conference or level beyond 16 bits stops the run before it changes
// anything; one within them goes on as before.
TEST(Failures, SettingsNumberThatDoesNotFit) {
  // Each case changes one settings line, 3 for the conference or 4 for the new level. The values
  // sit on both sides of the 16-bit limits; a lone sign counts as a number that fits.
  struct CASE {
    int line;
    const char* value;
    bool refused;
    const char* shown;  // the number as the screen gives it
  } cases[] = {
      {3, "32767", false, ""},  {3, "32768", true, "32768"},   {3, "-32768", false, ""},
      {3, "-32769", true, "-32769"}, {3, "123456789012345678901234567890", true, "1234567..."},
      {3, "-", false, ""},      {4, "32767", false, ""},       {4, "32768", true, "32768"},
      {4, "-32768", false, ""}, {4, "-32769", true, "-32769"}, {4, "99999999999999", true, "9999999..."},
      {4, "+", false, ""},
  };
  const char* const markers[] = {nullptr, "4", "12\r\n"};  // absent, last month, untidy
  int round = 0;
  for (const CASE& c : cases) {
    // Cycles through the markers: the first case has none, the second "4", the third the untidy
    // one, the fourth none again. None of them names May, so the marker does not stop a run.
    const char* marker = markers[round++ % 3];
    SCOPED_TRACE(std::to_string(c.line) + ": " + c.value + (marker ? " marker " : " no marker"));
    GLIMRA_TREE tree;
    std::string cfg = "C:\\TRIBBS\r\nY\r\n";
    // The line not under test keeps a valid value, 1 or 20, so a refusal can come only from the
    // case's own number.
    cfg += std::string(c.line == 3 ? c.value : "1") + "\r\n";
    cfg += std::string(c.line == 4 ? c.value : "20") + "\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n";
    tree.settings(cfg);
    if (marker) write_file(tree.glimra + "/GLIMRA.DAT", marker);
    // Taken after the settings and marker are in place, so any difference later is the program's
    // doing.
    const TREE_BYTES before = tree_bytes(tree.root.path);
    RUN_RESULT result = tree.run();
    if (!c.refused) {
      // Past the settings: the reports are started (this tree has no BBS
      // data, so the run ends there and puts the marker back).
      EXPECT_TRUE(file_present(tree.glimra + "/MAY.96")) << result.out;
      // The old marker must come back byte for byte, including the CR LF of the untidy one;
      // without a marker the expected content is empty.
      EXPECT_EQ(read_file(tree.glimra + "/GLIMRA.DAT"), marker ? marker : "");
      continue;
    }
    EXPECT_EQ(result.exit_code, 1) << result.out;
    // Compares names and contents under the whole drive, so a started report, a changed marker or
    // a new directory would fail here.
    EXPECT_EQ(tree_bytes(tree.root.path), before);
    const std::string what = c.line == 3 ? "conference" : "new level";
    // Long numbers are cut on the screen to seven characters and three dots, while "-32769" with
    // its six characters is shown whole.
    EXPECT_EQ(screen_row(result.out, 14), "GLIMRA.CFG line " + std::to_string(c.line) + ": the " +
                                              what + " " + c.shown +
                                              " does not fit; nothing was changed.");
    EXPECT_EQ(result.out.find("Now Returning To:"), std::string::npos) << result.out;
    // Standard error repeats the refusal with the permitted range, for a reader who does not see
    // the screen.
    EXPECT_NE(result.err.find("glimra: GLIMRA.CFG line " + std::to_string(c.line) + " holds "),
              std::string::npos) << result.err;
    EXPECT_NE(result.err.find("as the " + what + ", outside -32768 to 32767"), std::string::npos)
        << result.err;
  }
}

// Arguments as getopt_long reads them: the first help, version or mistake
// decides, and none of them touches a file, not even the marker.
TEST(Arguments, HelpVersionAndMistakes) {
  // The cases rest on getopt_long's rules: an unambiguous abbreviation such as --vers is accepted,
  // options after a stray word are still found, letters in a cluster are taken from left to right,
  // and "--" turns what follows into plain arguments.
  struct CASE {
    std::vector<std::string> arguments;
    int exit_code;
    const char* first_line;  // of standard output on 0, of standard error otherwise
  } cases[] = {
      {{"--help"}, 0, "glimra v. 1.0: the monthly anniversary run of a TriBBS BBS"},
      {{"-h"}, 0, "glimra v. 1.0: the monthly anniversary run of a TriBBS BBS"},
      {{"--version"}, 0, "glimra v. 1.0"},
      {{"--vers"}, 0, "glimra v. 1.0"},
      {{"--help", "--version"}, 0, "glimra v. 1.0: the monthly anniversary run of a TriBBS BBS"},
      {{"stray", "--version"}, 0, "glimra v. 1.0"},
      {{"-x"}, 2, "glimra: \"-x\" is not an option of glimra; see glimra --help"},
      {{"-hx"}, 0, "glimra v. 1.0: the monthly anniversary run of a TriBBS BBS"},
      {{"-xh"}, 2, "glimra: \"-x\" is not an option of glimra; see glimra --help"},
      {{"--colour"}, 2, "glimra: \"--colour\" is not an option of glimra; see glimra --help"},
      {{"--help=yes"}, 2, "glimra: \"--help=yes\" takes no value; see glimra --help"},
      {{"stray"}, 2, "glimra: \"stray\": glimra takes no arguments; see glimra --help"},
      {{"--", "--help"}, 2, "glimra: \"--help\": glimra takes no arguments; see glimra --help"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    GLIMRA_TREE tree;
    RUN_RESULT result = run_glimra(tree.root.path, tree.glimra, "1996-05-15 10:00:00", c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.out << result.err;
    // Answers to arguments are plain text; the complaint goes to standard error.
    EXPECT_EQ(screen_row(c.exit_code == 0 ? result.out : result.err, 1), c.first_line);
    // A complaint must leave standard output empty, so a caller that captures it gets no partial
    // answer.
    if (c.exit_code != 0) {
      EXPECT_EQ(result.out, "");
    }
    // Neither a marker nor a report may appear, even though the settings here would let a run
    // start.
    EXPECT_EQ(file_names(tree.glimra), (std::set<std::string>{"GLIMRA.CFG", "GLIMRA.TXT"}));
  }
  GLIMRA_TREE tree;
  RUN_RESULT help = run_glimra(tree.root.path, tree.glimra, "1996-05-15 10:00:00", {"--help"});
  // Checks only that each word occurs somewhere, so the help text can be reworded as long as it
  // still covers these names.
  for (const char* word : {"GLIMRA_DRIVE_A", "GLIMRA_SYSOP", "GLIMRA_BBS", "GLIMRA_PAUSE_SCALE",
                           "GLIMRA.CFG", "GLIMRA.TXT", "GLIMRA.DAT", "Exit codes", "iconv -f CP437"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

// An answer that cannot be written is a failure, not an exit 0.
TEST(Arguments, AnswerToAFullStandardOutput) {
  if (!file_present("/dev/full")) GTEST_SKIP() << "this host has no /dev/full";
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    // The word after the script becomes $0, so the program's path needs no quoting of its own.
    // exec replaces the shell, so the exit code is the program's.
    RUN_RESULT result = run_program({"/bin/sh", "-c", std::string("exec \"$0\" ") + argument +
                                                          " >/dev/full", GLIMRA_BIN},
                                    "", {});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "glimra: cannot write to standard output: No space left on device\n");
  }
}

// The run's last screen refused by standard output: exit code 1 alone would
// leave a cron mail without a reason.
TEST(Failures, ALastScreenStandardOutputRefusesIsSaidOnStandardError) {
  if (!file_present("/dev/full")) GTEST_SKIP() << "this host has no /dev/full";
  GLIMRA_TREE tree;
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  RUN_RESULT result = run_glimra(tree.root.path, tree.glimra, "1996-05-15 10:00:00", {}, {}, full);
  close(full);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("glimra: cannot write the last screen to standard output: " +
                            std::string(std::strerror(ENOSPC)) + "\n"),
            std::string::npos)
      << result.err;
}

// Drive C: is mapped to the first tree while the run starts in a second temporary directory. The
// GLIMRA.CFG placed there shows that the location is refused, not a lack of settings.
TEST(Arguments, StartedOutsideEveryDrive) {
  GLIMRA_TREE tree;
  TEMP_DIR elsewhere;
  write_file(elsewhere / "GLIMRA.CFG", "C:\\TRIBBS\n");
  RUN_RESULT result = run_glimra(tree.root.path, elsewhere.path);
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_NE(screen_row(result.out, 1).find("lies on no drive"), std::string::npos) << result.out;
  EXPECT_EQ(file_names(elsewhere.path), (std::set<std::string>{"GLIMRA.CFG"}));
}

// Only the first line of a name is used, and a BBS name of 60 characters is cut to 50. Missing
// settings are enough here, because the early end shows both the banner and the returning line.
TEST(Identity, NamesFromTheEnvironment) {
  GLIMRA_TREE tree;
  unlink((tree.glimra + "/GLIMRA.CFG").c_str());
  RUN_RESULT result =
      run_glimra(tree.root.path, tree.glimra, "1996-05-15 10:00:00", {},
                 {{"GLIMRA_SYSOP", "Ann Operator\nsecond line"}, {"GLIMRA_BBS", std::string(60, 'B')}});
  EXPECT_EQ(screen_row(result.out, 4), "Sysop Name: Ann Operator");
  EXPECT_EQ(screen_row(result.out, 5), "  BBS Name: " + std::string(50, 'B'));
  EXPECT_EQ(screen_row(result.out, 23), "Now Returning To: " + std::string(50, 'B'));
}

}  // namespace
