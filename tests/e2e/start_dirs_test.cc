// Glimra started in the wrong directory, or with no drive mapping: the line
// on standard error, and glimra --check, offer the fix that is the fix (the
// directory to start in, WorkingDirectory=, GLIMRA_DRIVE_C), not a new
// GLIMRA.CFG. Under faketime, on 15 May 1996 (check_support.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/check_support.h"
#include "support/support.h"

namespace {

struct START_CASE {
  const char* name;
  std::string (*cwd)(const CHECK_BBS&);  // where Glimra is started
  bool mapped;                           // GLIMRA_DRIVE_C set to the sample's root
  std::vector<std::string> said;         // in this order on the run's line, {root} the sample's
  const char* not_said;                  // advice that would not help
};

std::string with_root(std::string text, const std::string& root) {
  for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

RUN_RESULT glimra_in(const CHECK_BBS& bbs, const std::string& cwd, bool mapped,
                     const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/faketime", "-f", MAY_1996, GLIMRA_BIN};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::map<std::string, std::string> env = {{"GLIMRA_PAUSE_SCALE", "0"},
                                            {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  if (mapped) env["GLIMRA_DRIVE_C"] = bbs.root;
  return run_program(argv, cwd, env);
}

const START_CASE start_cases[] = {
    // Reported: "set GLIMRA_DRIVE_C", while the mapping was right.
    {"from the host's root", [](const CHECK_BBS&) { return std::string("/"); }, true,
     {"Glimra's directory / lies on no drive (C: is {root})",
      "start Glimra in its own directory, {root}/GLIMRA, which holds GLIMRA.CFG",
      "WorkingDirectory={root}/GLIMRA"},
     "set GLIMRA_DRIVE_C"},
    {"from above the drive", [](const CHECK_BBS& b) { return b.temp.path; }, true,
     {"lies on no drive (C: is {root})", "{root}/GLIMRA, which holds GLIMRA.CFG"},
     "set GLIMRA_DRIVE_C"},
    // Reported: "GLIMRA.DOC says what goes in it", inviting a new file.
    {"from the BBS root", [](const CHECK_BBS& b) { return b.root; }, true,
     {"I can't find your GLIMRA.CFG file: C:\\GLIMRA.CFG", "it is in {root}/GLIMRA, not here",
      "cd {root}/GLIMRA", "WorkingDirectory={root}/GLIMRA"},
     "GLIMRA.DOC"},
    {"from a directory beside Glimra's", [](const CHECK_BBS& b) { return b.tribbs; }, true,
     {"I can't find your GLIMRA.CFG file: C:\\TRIBBS\\GLIMRA.CFG",
      "it is in {root}/GLIMRA, not here"},
     "GLIMRA.DOC"},
    // Reported: "(/ has no TRIBBS)" without a word of the mapping.
    {"with no mapping", [](const CHECK_BBS& b) { return b.glimra; }, false,
     {"I can't find your TRIBBS MAIN DIRECTORY: line 1 of GLIMRA.CFG names C:\\TRIBBS",
      "(/ has no TRIBBS)", "C: is / while no GLIMRA_DRIVE_ letter is set",
      "set GLIMRA_DRIVE_C to the directory the BBS's nodes see as C:"},
     nullptr},
};

class StartDir : public testing::TestWithParam<START_CASE> {};

TEST_P(StartDir, TheLineNamesTheFix) {
  const START_CASE& c = GetParam();
  CHECK_BBS bbs(12, 5);
  bbs.settings("1", "20");
  const std::string cwd = c.cwd(bbs);
  // What a run that fails may leave: its two reports, nothing else.
  const auto kept = [&bbs] {
    auto tree = safe_tree(bbs.root);
    tree.erase("/GLIMRA/MAY.96");
    tree.erase("/GLIMRA/ANNIV.BBS");
    return tree;
  };
  const auto before = kept();

  const RUN_RESULT run = glimra_in(bbs, cwd, c.mapped, {});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  std::string line;
  for (size_t at = 0; at < run.err.size();) {
    size_t end = run.err.find('\n', at);
    if (end == std::string::npos) end = run.err.size();
    const std::string one = run.err.substr(at, end - at);
    if (one.find(with_root(c.said[0], bbs.root)) != std::string::npos) line = one;
    at = end + 1;
  }
  ASSERT_NE(line, "") << run.err;
  size_t at = 0;
  for (const std::string& piece : c.said) {
    const std::string want = with_root(piece, bbs.root);
    const size_t found = line.find(want, at);
    EXPECT_NE(found, std::string::npos) << "wanted: " << want << "\nline: " << line;
    if (found != std::string::npos) at = found + want.size();
  }
  if (c.not_said != nullptr) {
    EXPECT_EQ(line.find(c.not_said), std::string::npos) << line;
  }
  EXPECT_TRUE(kept() == before) << "a run that failed changed files";

  // --check lists the same fix among its problems (in its own words before it).
  const RUN_RESULT check = glimra_in(bbs, cwd, c.mapped, {"--check"});
  EXPECT_EQ(check.exit_code, 1) << check.out;
  for (const std::string& piece : std::vector<std::string>(c.said.begin() + 1, c.said.end()))
    EXPECT_NE(check.out.find(with_root(piece, bbs.root)), std::string::npos)
        << "wanted: " << with_root(piece, bbs.root) << "\n" << check.out;
  EXPECT_TRUE(kept() == before);
}

INSTANTIATE_TEST_SUITE_P(Starts, StartDir, testing::ValuesIn(start_cases),
                         [](const testing::TestParamInfo<START_CASE>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Started in Glimra's own directory, which the mapping misses: the mapping
// is what to change.
TEST(StartDir, InGlimrasDirectoryOffTheMappedDrive) {
  CHECK_BBS bbs(12, 5);
  const std::string other = bbs.temp / "other";
  make_dirs(other);
  const RUN_RESULT run = run_program({"/usr/bin/faketime", "-f", MAY_1996, GLIMRA_BIN}, bbs.glimra,
                                     {{"GLIMRA_DRIVE_C", other}, {"GLIMRA_PAUSE_SCALE", "0"},
                                      {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "glimra: Glimra's directory " + bbs.glimra + " lies on no drive (C: is " +
                         other + "): set GLIMRA_DRIVE_C (or another drive) to a directory that "
                         "holds it.\n");
}

// Off every drive with no GLIMRA.CFG on any of them: the start and the
// mapping are both named as what to change.
TEST(StartDir, OffTheDrivesWithGlimrasDirectoryNowhere) {
  CHECK_BBS bbs(12, 5);
  ASSERT_EQ(rename((bbs.glimra + "/GLIMRA.CFG").c_str(), (bbs.temp.path + "/GLIMRA.CFG").c_str()), 0);
  const RUN_RESULT run = glimra_in(bbs, "/", true, {});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("glimra: Glimra's directory / lies on no drive (C: is " + bbs.root +
                         "): start Glimra in its own directory, the one that holds GLIMRA.CFG, "
                         "on one of these drives: cd there first (in a systemd unit, "
                         "WorkingDirectory=), or set a GLIMRA_DRIVE_ letter to a directory that "
                         "holds it.\n"),
            std::string::npos)
      << run.err;
}

}  // namespace
