// The line on standard error that comes with every failure: the DOS path,
// the host path it led to (or the component that is not there), the system's
// reason and what to do, while the 80x25 screen keeps the program's words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "e2e/e2e_bbs.h"

namespace {

const char* const SETTINGS_TAIL = "\r\nY\r\n1\r\n20\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n";

void set_line_1(const SMALL_BBS& bbs, const std::string& line_1) {
  bbs.tree.settings(line_1 + SETTINGS_TAIL);
}

void set_conference(const SMALL_BBS& bbs, const char* conference) {
  bbs.tree.settings(std::string("C:\\TRIBBS\r\nY\r\n") + conference +
                    "\r\n20\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n");
}

void set_data_path(const SMALL_BBS& bbs, const std::string& data_path) {
  const std::string path = bbs.tree.tribbs + "/SYSDAT2.DAT";
  std::string record = read_file(path);
  ASSERT_EQ(record.size(), 256u);
  record.replace(0, 81, data_path + std::string(81 - data_path.size(), '\0'));
  write_file(path, record);
}

// The standard-error line that starts with `words` ("glimra: " before them).
std::string line_starting(const std::string& err, const std::string& words) {
  const std::string head = "glimra: " + words;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(at, end - at);
    if (line.rfind(head, 0) == 0) return line;
    at = end + 1;
  }
  return "";
}

struct CAUSE_CASE {
  const char* name;
  std::function<void(const SMALL_BBS&)> breakage;
  std::map<std::string, std::string> env;  // {root} is drive C:'s host directory
  const char* words;                         // the screen's words the line starts with
  std::vector<std::string> cause;            // pieces of the rest, in this order
};

std::string with_root(std::string text, const std::string& root) {
  for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

const std::string NO_ENTRY = std::strerror(ENOENT);

const CAUSE_CASE cause_cases[] = {
    {"settings_missing",
     [](const SMALL_BBS& b) { unlink((b.tree.glimra + "/GLIMRA.CFG").c_str()); },
     {},
     "I can't find your GLIMRA.CFG file",
     {"C:\\GLIMRA\\GLIMRA.CFG, which is {root}/GLIMRA/GLIMRA.CFG: " + NO_ENTRY}},
    {"message_text_missing",
     [](const SMALL_BBS& b) { unlink((b.tree.glimra + "/GLIMRA.TXT").c_str()); },
     {},
     "I can't find your GLIMRA.TXT file",
     {"C:\\GLIMRA\\GLIMRA.TXT, which is {root}/GLIMRA/GLIMRA.TXT: " + NO_ENTRY}},
    {"message_text_unreadable",
     [](const SMALL_BBS& b) {
       unlink((b.tree.glimra + "/GLIMRA.TXT").c_str());
       make_dirs(b.tree.glimra + "/GLIMRA.TXT");
     },
     {},
     "Unable to open GLIMRA.TXT",
     {"{root}/GLIMRA/GLIMRA.TXT: it is a directory, not a file"}},
    // The six causes of one screen.
    {"bbs_program_absent",
     [](const SMALL_BBS& b) { unlink((b.tree.tribbs + "/TTPROT.EXE").c_str()); },
     {},
     "I can't find your TRIBBS MAIN DIRECTORY",
     {"C:\\TRIBBS ({root}/TRIBBS) holds no TTPROT.EXE", NO_ENTRY, "line 1 of GLIMRA.CFG"}},
    {"bbs_directory_misspelt", [](const SMALL_BBS& b) { set_line_1(b, "C:\\TRIBS"); },
     {},
     "I can't find your TRIBBS MAIN DIRECTORY",
     {"line 1 of GLIMRA.CFG names C:\\TRIBS, which is {root}/TRIBS: " + NO_ENTRY,
      "({root} has no TRIBS)"}},
    {"bbs_directory_component_missing",
     [](const SMALL_BBS& b) { set_line_1(b, "C:\\BBS\\TRIBBS"); },
     {},
     "I can't find your TRIBBS MAIN DIRECTORY",
     {"{root}/BBS/TRIBBS: " + NO_ENTRY, "({root} has no BBS)"}},
    {"bbs_directory_is_a_file",
     [](const SMALL_BBS& b) { set_line_1(b, "C:\\TRIBBS\\TTPROT.EXE"); },
     {},
     "I can't find your TRIBBS MAIN DIRECTORY",
     {"{root}/TRIBBS/TTPROT.EXE: " + std::string(std::strerror(ENOTDIR)),
      "({root}/TRIBBS/TTPROT.EXE is a file, not a directory)"}},
    {"bbs_drive_not_mapped", [](const SMALL_BBS& b) { set_line_1(b, "D:\\TRIBBS"); },
     {},
     "I can't find your TRIBBS MAIN DIRECTORY",
     {"line 1 of GLIMRA.CFG names D:\\TRIBBS", "drive D: is not mapped",
      "(set GLIMRA_DRIVE_D)"}},
    // G: is mapped, but only C: to F: in capitals make the run change drive.
    {"bbs_drive_not_changed", [](const SMALL_BBS& b) { set_line_1(b, "G:\\TRIBBS"); },
     {{"GLIMRA_DRIVE_G", "{root}"}},
     "I can't find your TRIBBS MAIN DIRECTORY",
     {"line 1 of GLIMRA.CFG names G:\\TRIBBS on drive G:", "the current drive stayed C:"}},
    // The data files.
    {"data_path_file_missing",
     [](const SMALL_BBS& b) { unlink((b.tree.tribbs + "/SYSDAT2.DAT").c_str()); },
     {},
     "Possibly Corrupted Data File: C:\\TRIBBS\\SYSDAT2.DAT",
     {"{root}/TRIBBS/SYSDAT2.DAT holds 0 bytes, less than 1 record of 256 bytes",
      "it did not exist, and was created empty"}},
    {"system_record_short",
     [](const SMALL_BBS& b) { write_file(b.tree.tribbs + "/SYSDAT1.DAT", std::string(100, 'x')); },
     {},
     "Possibly Corrupted Data File: C:\\TRIBBS\\SYSDAT1.DAT",
     {"{root}/TRIBBS/SYSDAT1.DAT holds 100 bytes, less than 1 record of 4096 bytes"}},
    // A stale data path is SYSDAT2.DAT's fault, not SYSDAT1.DAT's.
    {"data_directory_gone", [](const SMALL_BBS& b) { set_data_path(b, "C:\\OLD\\"); },
     {},
     "Unable to open: C:\\OLD\\SYSDAT1.DAT",
     {"{root}/OLD/SYSDAT1.DAT: " + NO_ENTRY, "({root} has no OLD)",
      "C:\\TRIBBS\\SYSDAT2.DAT names the data directory C:\\OLD\\, which does not exist"}},
    {"data_directory_without_system_record",
     [](const SMALL_BBS& b) {
       make_dirs(b.tree.root / "OLD");
       set_data_path(b, "C:\\OLD\\");
     },
     {},
     "Possibly Corrupted Data File: C:\\OLD\\SYSDAT1.DAT",
     {"{root}/OLD/SYSDAT1.DAT holds 0 bytes", "created empty",
      "C:\\TRIBBS\\SYSDAT2.DAT names the data directory C:\\OLD\\, which holds no SYSDAT1.DAT"}},
    {"work_directory_gone",
     [](const SMALL_BBS& b) { std::filesystem::remove_all(b.mwork); },
     {},
     "Unable to open: C:\\TRIBBS\\MWORK\\MCONF.DAT",
     {"{root}/TRIBBS/MWORK/MCONF.DAT: " + NO_ENTRY, "({root}/TRIBBS has no MWORK)"}},
    // The conference check.
    {"conference_above_range", [](const SMALL_BBS& b) { set_conference(b, "9"); },
     {},
     "Invalid conference number",
     {": conference 9 was asked for; this BBS has conferences 1 to 3"}},
    {"conference_zero", [](const SMALL_BBS& b) { set_conference(b, "0"); },
     {},
     "Invalid conference number",
     {": conference 0 was asked for; this BBS has conferences 1 to 3"}},
    {"no_conferences",
     [](const SMALL_BBS& b) { write_file(b.mwork + "/MCONF.DAT", ""); },
     {},
     "Invalid conference number",
     {"this BBS has no conferences (C:\\TRIBBS\\MWORK\\MCONF.DAT holds no record)"}},
};

class Cause : public ::testing::TestWithParam<CAUSE_CASE> {};

TEST_P(Cause, IsNamedOnStandardErrorAndTheScreenKeepsItsWords) {
  const CAUSE_CASE& c = GetParam();
  SMALL_BBS bbs;
  c.breakage(bbs);
  std::map<std::string, std::string> env;
  for (const auto& [name, value] : c.env) env[name] = with_root(value, bbs.tree.root.path);
  RUN_RESULT result = run_glimra(bbs.tree.root.path, bbs.tree.glimra, "1996-05-15 10:00:00", {}, env);

  const std::string line = line_starting(result.err, c.words);
  ASSERT_NE(line, "") << "stderr:\n" << result.err << "stdout:\n" << result.out;
  size_t at = std::strlen("glimra: ") + std::strlen(c.words);
  for (const std::string& piece : c.cause) {
    const std::string want = with_root(piece, bbs.tree.root.path);
    size_t found = line.find(want, at);
    EXPECT_NE(found, std::string::npos) << "wanted: " << want << "\nline: " << line;
    if (found != std::string::npos) at = found + want.size();
  }
  // Nothing was changed yet: the hint for a month left half done is not given.
  EXPECT_EQ(line.find("GLIMRA.DAT"), std::string::npos) << line;
  // The extra words go to standard error only; the screen has none of them.
  EXPECT_EQ(result.out.find(bbs.tree.root.path), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("which is"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Failures, Cause, ::testing::ValuesIn(cause_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The run marker: a month already done says which file to delete; a marker
// that cannot be written says why, since nothing else stops a second run.
TEST(Cause, OfTheRunMarker) {
  struct CASE {
    const char* name;
    bool directory;  // GLIMRA.DAT is a directory, else it holds this month
    const char* words;
    std::string cause;
  } cases[] = {
      {"already_done", false, "Already processed the user Anniversary(s) for the month",
       ": {root}/GLIMRA/GLIMRA.DAT marks month 5 as done; delete it to run the month again"},
      {"unwritable", true, "Unable to write GLIMRA.DAT (it marks the month as done), so nothing was changed",
       ": C:\\GLIMRA\\GLIMRA.DAT: {root}/GLIMRA/GLIMRA.DAT: it is a directory, not a file; "
       "Glimra makes this file anew in its own directory: remove what stands there"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SMALL_BBS bbs;
    if (c.directory) make_dirs(bbs.tree.glimra + "/GLIMRA.DAT");
    else write_file(bbs.tree.glimra + "/GLIMRA.DAT", "5");
    RUN_RESULT result = bbs.run();
    EXPECT_EQ(line_starting(result.err, c.words),
              "glimra: " + std::string(c.words) + with_root(c.cause, bbs.tree.root.path))
        << result.err;
  }
}

// A settings file saved with a byte-order mark: either the mark is dropped and
// the BBS is found, or the line says that the mark is what kept it hidden.
TEST(Cause, SettingsSavedWithAByteOrderMark) {
  SMALL_BBS bbs;
  set_line_1(bbs, "\xEF\xBB\xBF" "C:\\TRIBBS");
  RUN_RESULT result = bbs.run();
  if (screen_row(result.out, 10).find("TRIBBS MAIN DIRECTORY") == std::string::npos) {
    EXPECT_EQ(line_starting(result.err, "I can't find your TRIBBS MAIN DIRECTORY"), "");
    return;
  }
  const std::string line = line_starting(result.err, "I can't find your TRIBBS MAIN DIRECTORY");
  EXPECT_NE(line.find("byte-order mark"), std::string::npos) << result.err;
}

}  // namespace
