// glimra --check on sample BBSs and on the run's failure paths: it changes
// nothing (the tree byte for byte, and no open for writing under strace),
// it names the users the real run then raises, it lists every problem at
// once, and its JSON parses and says what its text says.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/check_support.h"
#include "e2e/e2e_support.h"
#include "support/support.h"
#include "tools/bbs_files.h"

namespace {

// The users whose level a run changed, as "number name first-call old new".
std::vector<std::string> raised_users(const std::string& before, const std::string& after) {
  // Strings are built in the same form as FACTS::users, so a test can compare the two lists
  // directly, order included.
  std::vector<std::string> raised;
  const std::vector<USER_ROW> old_rows = read_users(before), new_rows = read_users(after);
  // Rows are paired by position, which relies on the run keeping the order of USERS.DAT. Rows
  // beyond the shorter list are not looked at.
  for (size_t i = 0; i < old_rows.size() && i < new_rows.size(); ++i)
    if (old_rows[i].level != new_rows[i].level)
      raised.push_back(std::to_string(old_rows[i].number) + " " + old_rows[i].name + " " +
                       old_rows[i].first_call + " " + std::to_string(old_rows[i].level) + " " +
                       std::to_string(new_rows[i].level));
  return raised;
}

TEST(Check, SampleBbsTheUsersItNamesAreTheUsersTheRunRaises) {
  for (int seed : {7, 21}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    CHECK_BBS bbs(40, seed);
    bbs.settings("2", "20");
    const FACTS facts = check_both(bbs, 0);
    // Without this guard an empty selection would equal an empty list of raised users, and the
    // test would pass having shown nothing.
    ASSERT_FALSE(facts.users.empty()) << "the sample holds no May anniversaries";

    // Must be read before the run, which rewrites the levels in this file.
    const std::string users_before = read_file(bbs.mwork + "/USERS.DAT");
    RUN_RESULT run = bbs.run();
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(raised_users(users_before, read_file(bbs.mwork + "/USERS.DAT")), facts.users);
    // The closing figures: users and anniversaries as the look's totals.
    const std::string n = std::to_string(facts.users.size());
    std::istringstream totals(facts.totals);
    std::string users, anniversaries, messages;
    // Splits at the spaces: "40 3 3" gives 40 users, 3 anniversaries and 3 messages. The last two
    // must both equal the number of users named, one message for each.
    totals >> users >> anniversaries >> messages;
    EXPECT_EQ(anniversaries, n);
    EXPECT_EQ(messages, n);
    // The spaces on both sides keep a count of 40 from matching inside 140.
    EXPECT_NE(screen_row(run.out, 14).find(" " + users + " "), std::string::npos) << run.out;
    EXPECT_EQ(screen_row(run.out, 17).substr(17, n.size()), n) << run.out;
  }
}

// No open for writing, no file made, moved or removed: strace on the real
// program, the sample made for today (no faketime, whose clock sharing opens
// files of its own).
TEST(Check, StraceShowsNoOpenForWriting) {
  if (!tool_present("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  TEMP_DIR temp;
  const std::string root = temp / "c";
  make_dirs(root);
  RUN_RESULT made = run_program({GLIMRA_BBS_BIN, "init", root, "--users", "25"}, root,
                                {{"GLIMRA_DRIVE_C", root}});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  for (const char* form : {"--check", "--json"}) {
    SCOPED_TRACE(form);
    const std::string log = temp / "strace.log";
    // With -f and -o each line of the log begins with a process id, which the pattern below relies
    // on. The log goes to a file so that it does not mix with the program's own output.
    std::vector<std::string> argv = {"/usr/bin/strace", "-f", "-qq", "-o", log,
                                     "-e", "trace=%file,%desc", GLIMRA_BIN, "--check"};
    if (std::string(form) == "--json") argv.push_back("--json");
    // LeakSanitizer cannot work under ptrace; a sanitizer build runs without it here.
    RUN_RESULT r = run_program(argv, root + "/GLIMRA",
                               {{"GLIMRA_DRIVE_C", root},
                                {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}});
    const std::string trace = read_file(log);
    // Where ptrace is forbidden, as in some containers, strace itself fails. That says nothing
    // about glimra, so the test is skipped rather than failed.
    if (trace.find("PTRACE") != std::string::npos || (r.exit_code != 0 && trace.empty()))
      GTEST_SKIP() << "strace cannot trace here: " << r.err;
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // Shows that the trace really caught the program at its data files; an empty log would
    // otherwise pass the loop below.
    EXPECT_NE(trace.find("USERS.DAT"), std::string::npos) << "the trace saw no data file";
    // Two ways to offend: an open flag that allows writing or creating, anywhere in the line, or a
    // changing call named straight after the process id. "812 rename(" matches by the second, "812
    // read(" by neither.
    const std::regex writing(
        R"((O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)|^\d+ +(creat|mkdir|mkdirat|rename|renameat2?|unlink|unlinkat|truncate|ftruncate|link|linkat|symlink|symlinkat|write|pwrite64)\()");
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
      // Its report on standard output is the one write it makes.
      if (line.find("write(1,") != std::string::npos) continue;
      EXPECT_FALSE(std::regex_search(line, writing)) << line;
    }
  }
}

// One way to spoil a sound BBS and what the look must then say. spoil is a plain function pointer,
// so the lambdas in the table cannot capture anything.
struct FAILURE_CASE {
  const char* name;
  void (*spoil)(const CHECK_BBS&);
  std::vector<std::string> problems;  // each a start of one listed problem, in order
};

// Replaces the path field at the start of the record, 81 bytes padded with NULs, and leaves the
// rest of the record in place. "C:\OLD\" has 7 characters and gets 74 NULs. The path must not be
// longer than the field, or the subtraction wraps round.
void write_sysdat2_path(const CHECK_BBS& bbs, const std::string& path) {
  std::string record = read_file(bbs.tribbs + "/SYSDAT2.DAT");
  record.replace(0, 81, path + std::string(81 - path.size(), '\0'));
  write_file(bbs.tribbs + "/SYSDAT2.DAT", record);
}

const FAILURE_CASE failure_cases[] = {
    {"month already processed",
     [](const CHECK_BBS& b) { write_file(b.glimra + "/GLIMRA.DAT", "5"); },
     {"[marker] Already processed the user Anniversary(s) for the month: GLIMRA.DAT holds 5"}},
    {"settings file missing",
     [](const CHECK_BBS& b) { unlink((b.glimra + "/GLIMRA.CFG").c_str()); },
     {"[settings] I can't find your GLIMRA.CFG file!",
      "[BBS] I can't find your TRIBBS MAIN DIRECTORY: line 1 of GLIMRA.CFG is empty"}},
    {"level beyond 16 bits", [](const CHECK_BBS& b) { b.settings("1", "40000"); },
     {"[settings] GLIMRA.CFG line 4 holds 40000 as the new level, outside -32768 to 32767"}},
    {"display name refused", [](const CHECK_BBS& b) { b.settings("1", "20", "glimra.txt"); },
     {"[settings] GLIMRA.CFG line 5: \"glimra.txt\" would overwrite"}},
    {"message text missing", [](const CHECK_BBS& b) { unlink((b.glimra + "/GLIMRA.TXT").c_str()); },
     {"[message text] I can't find your GLIMRA.TXT file!"}},
    {"message text unreadable",
     [](const CHECK_BBS& b) {
       // A directory of the same name exists but cannot be read as a file. Taking away read
       // permission would not do, since root reads regardless of it.
       unlink((b.glimra + "/GLIMRA.TXT").c_str());
       make_dirs(b.glimra + "/GLIMRA.TXT");
     },
     {"[message text] Unable to open:---> GLIMRA.TXT"}},
    {"no program marker", [](const CHECK_BBS& b) { unlink((b.tribbs + "/TTPROT.EXE").c_str()); },
     {"[BBS] I can't find your TRIBBS MAIN DIRECTORY: C:\\TRIBBS ("}},
    {"BBS directory gone",
     [](const CHECK_BBS& b) { std::filesystem::rename(b.tribbs, b.root + "/OLDBBS"); },
     {"[BBS] I can't find your TRIBBS MAIN DIRECTORY: line 1 of GLIMRA.CFG names C:\\TRIBBS, which is "}},
    {"data path file missing", [](const CHECK_BBS& b) { unlink((b.tribbs + "/SYSDAT2.DAT").c_str()); },
     {"[BBS] Possibly Corrupted Data File: C:\\TRIBBS\\SYSDAT2.DAT"}},
    {"stale data path", [](const CHECK_BBS& b) { write_sysdat2_path(b, "C:\\OLD\\"); },
     {"[BBS] SYSDAT2.DAT names the data directory C:\\OLD\\, which does not exist"}},
    {"system record missing", [](const CHECK_BBS& b) { unlink((b.tribbs + "/SYSDAT1.DAT").c_str()); },
     {"[data files] Possibly Corrupted Data File: C:\\TRIBBS\\SYSDAT1.DAT"}},
    {"no conferences", [](const CHECK_BBS& b) { write_file(b.mwork + "/MCONF.DAT", ""); },
     {"[conference] Invalid conference number! conference 1 was asked for; this BBS has no conferences"}},
    {"conference beyond the last", [](const CHECK_BBS& b) { b.settings("9", "20"); },
     {"[conference] Invalid conference number! conference 9 was asked for; this BBS has conferences 1 to 2"}},
    // Several at once: every one is listed, in the run's order.
    {"four problems at once",
     [](const CHECK_BBS& b) {
       // The BBS directory itself stays sound, so no [BBS] entry is expected between the message
       // text and the conference.
       write_file(b.glimra + "/GLIMRA.DAT", "5");
       b.settings("0", "99999");
       unlink((b.glimra + "/GLIMRA.TXT").c_str());
     },
     {"[marker] Already processed", "[settings] GLIMRA.CFG line 4 holds 99999 as the new level",
      "[message text] I can't find your GLIMRA.TXT file!",
      "[conference] Invalid conference number! conference 0 was asked for"}},
};

class CheckFailure : public testing::TestWithParam<FAILURE_CASE> {};

TEST_P(CheckFailure, IsListedWithItsReasonAndTheRunFailsThereToo) {
  const FAILURE_CASE& c = GetParam();
  CHECK_BBS bbs(12);
  bbs.settings("1", "20");
  c.spoil(bbs);
  const FACTS facts = check_both(bbs, 1);
  ASSERT_EQ(facts.problems.size(), c.problems.size()) << testing::PrintToString(facts.problems);
  for (size_t i = 0; i < c.problems.size(); ++i)
    EXPECT_EQ(facts.problems[i].rfind(c.problems[i], 0), 0u) << facts.problems[i];
  // The real run stops too, exit 1, before it changes a user.
  const std::string users = read_file(bbs.mwork + "/USERS.DAT");
  RUN_RESULT run = bbs.run();
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_NE(screen_row(run.out, 7), "Working   Done!") << run.out;
  EXPECT_EQ(read_file(bbs.mwork + "/USERS.DAT"), users);
}

INSTANTIATE_TEST_SUITE_P(Paths, CheckFailure, testing::ValuesIn(failure_cases),
                         [](const testing::TestParamInfo<FAILURE_CASE>& info) {
                           // gtest accepts only letters, digits and underscores in a test name:
                           // "level beyond 16 bits" becomes "level_beyond_16_bits". Case names
                           // must still differ after this, as gtest rejects duplicates.
                           std::string name;
                           // The cast is needed because isalnum is undefined for negative values,
                           // which a plain char can hold.
                           for (const char* p = info.param.name; *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Root writes whatever the permissions say: the look and the run are made as
// nobody, from a copy of the program nobody can reach.
TEST(Check, AFileTheRunCannotWriteIsNamedWithOwnerAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody";
  if (!tool_present("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
  CHECK_BBS bbs(12);
  bbs.settings("1", "20");
  const std::string program = bbs.temp / "glimra";
  std::filesystem::copy_file(GLIMRA_BIN, program);
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(chmod(bbs.temp.path.c_str(), 0755), 0);
  for (const auto& e : std::filesystem::recursive_directory_iterator(bbs.root))
    ASSERT_EQ(lchown(e.path().c_str(), NOBODY, NOBODY), 0);
  ASSERT_EQ(lchown(bbs.root.c_str(), NOBODY, NOBODY), 0);
  ASSERT_EQ(chmod((bbs.mwork + "/USERS.SPM").c_str(), 0444), 0);
  const TREE_BYTES before = tree_bytes(bbs.root);
  RUN_RESULT r = run_program({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                              "/usr/bin/faketime", "-f", MAY_1996, program, "--check"},
                             bbs.glimra,
                             {{"GLIMRA_DRIVE_C", bbs.root}, {"GLIMRA_PAUSE_SCALE", "0"},
                              {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_EQ(tree_bytes(bbs.root), before);
  const FACTS facts = facts_of_text(r.out);
  ASSERT_EQ(facts.problems.size(), 1u) << r.out;
  // Named where the run's start-up opens it, in the run's words.
  EXPECT_EQ(facts.problems[0].rfind("[data files] Unable to open: C:\\TRIBBS\\MWORK\\USERS.SPM: " +
                                        bbs.mwork + "/USERS.SPM: Permission denied",
                                    0),
            0u)
      << facts.problems[0];
  // The write-access list gives the owner and the mode.
  const size_t fails = r.out.find("FAILS  C:\\TRIBBS\\MWORK\\USERS.SPM");
  ASSERT_NE(fails, std::string::npos) << r.out;
  const std::string fails_line = r.out.substr(fails, r.out.find('\n', fails) - fails);
  EXPECT_NE(fails_line.find("owner "), std::string::npos) << fails_line;
  EXPECT_NE(fails_line.find(", mode 0444"), std::string::npos) << fails_line;
}

// What the look reports beyond pass or fail: settings with their lines and
// notices, the sysop's user number, the body's limits, files to be created.
TEST(Check, SaysWhatTheRunWouldTakeAndMake) {
  CHECK_BBS bbs(12);
  write_file(bbs.glimra + "/GLIMRA.CFG", "C:\\TRIBBS\r\nY\r\n\r\n1\r\n2O\r\nANNIV.BBS\r\nN\r\n@X0E\r\n@X0B\r\n");
  std::string body = "Gr\xc3\xbc\xc3\x9f" "e\r\n";  // UTF-8: the whole file is converted
  for (int i = 0; i < 230; ++i) body += (i == 3 ? std::string(300, 'x') : "line " + std::to_string(i)) + "\r\n";
  write_file(bbs.glimra + "/GLIMRA.TXT", body);
  unlink((bbs.mwork + "/USERS.SPF").c_str());
  RUN_RESULT r = bbs.check();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  for (const char* expected : {
           "  line 4   conference        1\n",
           "  line 5   new level         2\n",
           "  line 5   display file name O\n",
           "  notice: GLIMRA.CFG line 5 holds `2O`: took 2; `O` became the display file name\n",
           "  the sysop is user 1 of the BBS (USERS.IDX)",
           "  GLIMRA.TXT: 200 lines, 1973 characters as the message holds them, converted from UTF-8\n",
           "  1 line is longer than 255 characters and taken in pieces\n",
           "  dropped: the lines after the 200th\n",
           "  MWORK\\USERS.SPF: C:\\TRIBBS\\MWORK\\USERS.SPF = ",
           "USERS.SPF: would be created\n",
           "  C:\\TRIBBS\\MWORK\\USERS.SPF was not there: the data-file start-up creates it empty\n",
       })
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
  EXPECT_FALSE(file_present(bbs.mwork + "/USERS.SPF"));
}

// A run going on in the directory (it holds the directory's lock): the run
// started now would be refused, and the look says so without waiting.
TEST(Check, ARunGoingOnIsNamed) {
  CHECK_BBS bbs(6);
  bbs.settings("1", "20");
  // An flock lock belongs to the open file, so glimra, opening the directory for itself, conflicts
  // with it as it would with another run. O_CLOEXEC keeps the programs started below from
  // inheriting the descriptor.
  const int running = open(bbs.glimra.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(running, 0);
  ASSERT_EQ(flock(running, LOCK_EX | LOCK_NB), 0);
  const FACTS facts = check_both(bbs, 1);
  // Closing the descriptor releases the lock, so this must come after both looks.
  close(running);
  ASSERT_EQ(facts.problems.size(), 1u) << testing::PrintToString(facts.problems);
  EXPECT_EQ(facts.problems[0].rfind("[marker] another glimra is running in " +
                                        real_host_path(bbs.glimra), 0),
            0u)
      << facts.problems[0];
}

// Started from a directory on no drive, or with the BBS out of reach: what
// could not be looked at is said once, with no figure for it, and the JSON
// has null there (checked against the schema, whose enumerations hold no "").
TEST(Check, WhatWasNotLookedAtIsSaidOnceAndHasNoFigures) {
  CHECK_BBS bbs(6);
  bbs.settings("1", "20");
  const std::map<std::string, std::string> env = {{"GLIMRA_DRIVE_C", bbs.root},
                                                  {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  const RUN_RESULT text = run_program({GLIMRA_BIN, "--check"}, bbs.temp.path, env);
  const RUN_RESULT json = run_program({GLIMRA_BIN, "--check", "--json"}, bbs.temp.path, env);
  EXPECT_EQ(text.exit_code, 1) << text.out;
  EXPECT_EQ(json.exit_code, 1) << json.out;
  expect_schema_valid(json.out);
  EXPECT_NE(text.out.find("\nnot looked at: run marker, settings, message text, directories, "
                          "conference, reports, data files, write access, record locks, users who "
                          "would be selected (Glimra's own directory is on no drive)\n"),
            std::string::npos)
      << text.out;
  for (const char* false_fact : {"month 0", "GLIMRA.DAT", "the marker", "would run as", "totals",
                                 "\nSettings\n", "\nData files\n"})
    EXPECT_EQ(text.out.find(false_fact), std::string::npos) << false_fact << "\n" << text.out;
  for (const char* null_field :
       {"\"marker\": null", "\"message_text\": {\"status\": null}", "\"user\": null",
        "\"anniversaries\": null", "\"found\": null", "\"bbs_reached\": null"})
    EXPECT_NE(json.out.find(null_field), std::string::npos) << null_field << "\n" << json.out;

  std::filesystem::rename(bbs.tribbs, bbs.root + "/OLDBBS");
  const FACTS facts = check_both(bbs, 1);
  ASSERT_EQ(facts.problems.size(), 1u) << testing::PrintToString(facts.problems);
  const RUN_RESULT away = bbs.check();
  EXPECT_NE(away.out.find("\nnot looked at: data files, conference, record locks, users who would "
                          "be selected (the BBS main directory was not reached)\n"),
            std::string::npos)
      << away.out;
  EXPECT_EQ(away.out.find("\nData files\n"), std::string::npos) << away.out;
  EXPECT_EQ(away.out.find("totals"), std::string::npos) << away.out;
}

// The reference page's table of --check --json fields and the schema name the same
// fields: each top-level field has its row, and every field of the object (or
// of the objects in the list) it holds is named in that row.
TEST(Check, TheReferenceTableAgreesWithTheSchema) {
  TEMP_DIR dir;
  const char* script =
      "import json, re, sys\n"
      "schema = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "readme = open(sys.argv[2], encoding='utf-8').read()\n"
      "start = readme.index('glimra --check --json')\n"
      "rows, table = {}, False\n"
      "for line in readme[start:].splitlines():\n"
      "  if table and not line.startswith('|'): break\n"
      "  table = line.startswith('|')\n"
      "  m = re.match(r'^\\| `(\\w+)` \\| (.*) \\|$', line)\n"
      "  if m: rows[m.group(1)] = m.group(2)\n"
      "def fields(s):\n"
      "  s = s.get('items', s)\n"
      "  out = []\n"
      "  for k, v in s.get('properties', {}).items():\n"
      "    out.append(k)\n"
      "    v = v.get('items', v)\n"
      "    if 'properties' in v and k not in ('place', 'file', 'probed'):\n"
      "      out += fields(v)\n"
      "  return out\n"
      "for name, sub in schema['properties'].items():\n"
      "  if name not in rows: print('no row for', name); continue\n"
      "  for f in fields(sub):\n"
      "    if f not in ('dos', 'host') and not re.search(r'[`\"{ ]%s[`\",}]' % f, rows[name]):\n"
      "      print('row', name, 'does not name', f)\n"
      "for name in rows:\n"
      "  if name not in schema['properties']: print('the schema has no', name)\n";
  write_file(dir / "agree.py", script);
  const RUN_RESULT r = run_program({"/usr/bin/python3", dir / "agree.py",
                                    std::string(GLIMRA_SOURCE_DIR) + "/docs/glimra-check.schema.json",
                                    std::string(GLIMRA_SOURCE_DIR) + "/docs/reference.md"},
                                   dir.path, {});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

// -n is --check; --json goes with it, in either order, and alone is a mistake.
TEST(Check, ItsOptions) {
  CHECK_BBS bbs(6);
  bbs.settings("1", "20");
  EXPECT_EQ(bbs.check({"-n"}).out, bbs.check({"--check"}).out);
  RUN_RESULT json = bbs.check({"--json", "-n"});
  EXPECT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\"schema\": 1, \"would_run\": true, ", 0), 0u) << json.out;
  // A report that cannot be written is no answer.
  RUN_RESULT full = run_program({"/bin/sh", "-c", std::string(GLIMRA_BIN) + " --check >/dev/full"},
                                bbs.glimra, {{"GLIMRA_DRIVE_C", bbs.root}});
  EXPECT_EQ(full.exit_code, 1) << full.err;
  EXPECT_NE(full.err.find("glimra: cannot write to standard output: "), std::string::npos) << full.err;
  RUN_RESULT alone = bbs.check({"--json"});
  EXPECT_EQ(alone.exit_code, 2);
  EXPECT_EQ(alone.err, "glimra: --json goes with --check; see glimra --help\n");
  RUN_RESULT strict_alone = bbs.check({"--strict"});
  EXPECT_EQ(strict_alone.exit_code, 2);
  EXPECT_EQ(strict_alone.err, "glimra: --strict goes with --check; see glimra --help\n");
  EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.DAT"));
}

}  // namespace
