// What the Windows zip's README.txt tells a sysop to type, run as written
// under wine: the programs where step 1 puts them (C:\GLIMRA\BIN), step 4's
// --check, the sample BBS's steps in a command prompt, and the scheduled run the
// schtasks line sets up, which runs glimra-monthly.bat as Task Scheduler
// would (wine's schtasks takes no /sc, so the line itself is held to its
// form). glimra.exe --help lists the Windows exit codes.
#include <cstring>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "windows/wine_support.h"

namespace {

using namespace wine;

const char* const DATE = "1996-05-15 10:00:00";

std::string readme_txt() { return read_file(GLIMRA_SOURCE_DIR "/packaging/windows/README.txt"); }

// The command lines of a README.txt section, between its title and the
// next: the indented lines that start with cd, set, schtasks or a program.
std::vector<std::string> section_commands(const std::string& title) {
  std::vector<std::string> commands;
  std::istringstream lines(readme_txt());
  std::string previous;
  bool inside = false;
  for (std::string line; std::getline(lines, line); previous = line) {
    if (!line.empty() && line.find_first_not_of('-') == std::string::npos) {
      inside = previous == title;  // the title's underline
      continue;
    }
    if (!inside || line.rfind("  ", 0) != 0) continue;
    const std::string text = line.substr(line.find_first_not_of(' '));
    const std::string head = text.substr(0, text.find(' '));
    auto ends = [&](const char* tail) {
      return head.size() > std::strlen(tail) &&
             head.compare(head.size() - std::strlen(tail), std::string::npos, tail) == 0;
    };
    if (head == "cd" || head == "set" || head == "schtasks" || ends(".exe") || ends(".bat"))
      commands.push_back(text);
  }
  return commands;
}

// The words of a command line as cmd and schtasks split it: blanks apart
// from inside double quotes, the quotes taken off.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class ReadmeTxt : public WINE_SUITE {
 protected:
  std::string drive_c() const { return prefix->home.path + "/prefix/drive_c"; }
  void SetUp() override {
    WINE_SUITE::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Step 1: the zip unpacked into C:\GLIMRA\BIN.
    make_dirs(drive_c() + "/GLIMRA/BIN");
    for (const char* program : {"glimra.exe", "glimra-bbs.exe"})
      write_file(drive_c() + "/GLIMRA/BIN/" + program, read_file(windows_bin(program)));
  }
  // A batch file of cmd's lines, run by cmd in C:\ at the test's date.
  RUN_RESULT cmd(const std::string& lines) {
    write_file(drive_c() + "/steps.bat", with_crlf("@echo off\n" + lines));
    std::map<std::string, std::string> env = prefix->env();
    env["GLIMRA_TEST_DATE"] = DATE;
    return run_program({WINE, "cmd", "/c", "C:\\steps.bat"}, drive_c(), env, 600);
  }
  bool knows_if_due() {
    std::map<std::string, std::string> env = prefix->env();
    RUN_RESULT help = run_program({WINE, windows_bin("glimra.exe"), "--help"}, drive_c(), env, 120);
    return help.out.find("--if-due") != std::string::npos;
  }
};

// The sections whose commands a test here runs; no other section has any.
TEST(ReadmeTxtCommands, EachIsRunByATest) {
  const std::set<std::string> run = {"Installing", "Trying it on a sample BBS first", "Scheduling"};
  std::istringstream lines(readme_txt());
  std::string previous;
  for (std::string line; std::getline(lines, line); previous = line) {
    if (line.empty() || line.find_first_not_of('-') != std::string::npos) continue;
    if (run.count(previous) != 0) {
      EXPECT_FALSE(section_commands(previous).empty()) << previous;
    } else {
      EXPECT_EQ(section_commands(previous), std::vector<std::string>{})
          << "no test runs the commands of " << previous;
    }
  }
}

TEST_F(ReadmeTxt, SampleStepsRunAsWritten) {
  const std::vector<std::string> steps = section_commands("Trying it on a sample BBS first");
  ASSERT_GE(steps.size(), 6u) << readme_txt();
  EXPECT_EQ(steps[0], "C:\\GLIMRA\\BIN\\glimra-bbs.exe init C:\\SAMPLE");
  // Each step, then its exit code where the test can see it.
  std::string lines;
  for (size_t i = 0; i < steps.size(); ++i)
    lines += steps[i] + "\necho [step " + std::to_string(i + 1) + " exit %ERRORLEVEL%]\n";
  RUN_RESULT r = cmd(lines);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_NE(r.out.find("[step " + std::to_string(i + 1) + " exit 0]"), std::string::npos)
        << steps[i] << "\n"
        << r.out << r.err;
  EXPECT_NE(r.out.find("Made a sample BBS in C:\\SAMPLE\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("The run would go through."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Now Returning To: Unnamed BBS"), std::string::npos) << r.out;
  EXPECT_TRUE(file_present(drive_c() + "/SAMPLE/GLIMRA/GLIMRA.DAT")) << "the month's run did not go through";
  EXPECT_TRUE(file_present(drive_c() + "/SAMPLE/TRIBBS/DISPLAY/ANNIV.BBS"));
  // The last step shows the messages posted.
  EXPECT_NE(r.out.find("Joe Sysop"), std::string::npos) << r.out;
}

TEST_F(ReadmeTxt, ScheduledRunAsWritten) {
  const std::vector<std::string> lines = section_commands("Scheduling");
  ASSERT_EQ(lines.size(), 1u) << readme_txt();
  const std::vector<std::string> words = words_of(lines[0]);
  // schtasks /create, daily at a time of day, a name, and the .bat to run.
  std::map<std::string, std::string> option;
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(words[0], "schtasks");
  EXPECT_EQ(words[1], "/create");
  for (size_t i = 2; i + 1 < words.size(); i += 2) option[words[i]] = words[i + 1];
  EXPECT_EQ(words.size() % 2, 0u) << lines[0];
  EXPECT_EQ(option.size(), 4u) << lines[0];
  EXPECT_EQ(option["/sc"], "daily");  // as the Linux timer, with --if-due
  const std::string at = option["/st"];
  EXPECT_TRUE(at.size() == 5 && at[2] == ':' && std::stoi(at.substr(0, 2)) < 24 &&
              std::stoi(at.substr(3)) < 60)
      << at;
  EXPECT_FALSE(option["/tn"].empty());
  const std::string task = option["/tr"];
  ASSERT_EQ(task, "C:\\GLIMRA\\glimra-monthly.bat");

  // Glimra's directory as README.txt names it, over a sample BBS; the .bat
  // copied there unedited, as the zip holds it.
  RUN_RESULT made = cmd("C:\\GLIMRA\\BIN\\glimra-bbs.exe init C:\\SCHED\n");
  ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  for (const char* name : {"GLIMRA.CFG", "GLIMRA.TXT"})
    write_file(drive_c() + "/GLIMRA/" + name, read_file(drive_c() + "/SCHED/GLIMRA/" + name));
  std::string bat = with_crlf(read_file(GLIMRA_SOURCE_DIR "/packaging/windows/glimra-monthly.bat"));
  const bool if_due = knows_if_due();
  if (!if_due) {
    // Until glimra.exe knows --if-due, the .bat's run is tried without it.
    const size_t option_at = bat.find("\" --if-due >>");
    ASSERT_NE(option_at, std::string::npos);
    bat.erase(option_at + 1, std::strlen(" --if-due"));
  }
  write_file(drive_c() + "/GLIMRA/glimra-monthly.bat", bat);

  // Step 4 of Installing, as written, in that directory: --check.
  const std::vector<std::string> step_4 = section_commands("Installing");
  ASSERT_EQ(step_4.size(), 4u) << readme_txt();
  EXPECT_EQ(step_4[0], "cd /d C:\\GLIMRA");
  std::string checked_lines;
  for (const std::string& line : step_4) checked_lines += line + "\n";
  RUN_RESULT checked = cmd(checked_lines);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("The run would go through."), std::string::npos) << checked.out;

  // The task's action, as Task Scheduler starts it.
  RUN_RESULT first = cmd(task + "\nexit /b %ERRORLEVEL%\n");
  EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
  const std::string log = read_file(drive_c() + "/GLIMRA/glimra.log");
  EXPECT_TRUE(every_line_crlf(log)) << log;
  EXPECT_EQ(log.rfind("==== ", 0), 0u) << log;
  EXPECT_NE(log.find("Sysop Name: Joe Sysop\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Now Returning To: Unnamed BBS\r\n"), std::string::npos) << log;
  EXPECT_TRUE(file_present(drive_c() + "/SCHED/TRIBBS/DISPLAY/ANNIV.BBS"));

  // The next day's start: quietly done with --if-due, else said and 1.
  RUN_RESULT second = cmd(task + "\nexit /b %ERRORLEVEL%\n");
  const std::string again = read_file(drive_c() + "/GLIMRA/glimra.log").substr(log.size());
  EXPECT_TRUE(every_line_crlf(again)) << again;
  EXPECT_EQ(again.rfind("==== ", 0), 0u) << again;
  if (if_due) {
    EXPECT_EQ(second.exit_code, 0) << again;
    EXPECT_EQ(again.find('\n'), again.size() - 1) << "more than the date: " << again;
  } else {
    EXPECT_EQ(second.exit_code, 1) << again;
    EXPECT_NE(again.find("Already processed"), std::string::npos) << again;
  }
}

TEST_F(ReadmeTxt, HelpListsTheWindowsExitCodes) {
  RUN_RESULT help = run_program({WINE, windows_bin("glimra.exe"), "--help"}, drive_c(), prefix->env(), 120);
  EXPECT_EQ(help.exit_code, 0) << help.err;
  EXPECT_NE(help.out.find("130  stopped by Ctrl+C, 143 by Ctrl+Break"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("SIGHUP"), std::string::npos) << help.out;
}

}  // namespace
