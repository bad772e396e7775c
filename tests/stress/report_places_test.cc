// Where the reports go and what they replace: each is made anew and put in
// place when the run ends, never written through a link; a run that ends
// before any user changed leaves last run's reports byte for byte; the run's
// last line on standard error says whom it raised.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "stress/stress_support.h"

namespace {

using namespace stress;

constexpr const char* FAKE_NOW = "1996-05-15 10:00:00";
constexpr const char* PLAIN = "MAY.96";
const std::string PRECIOUS = "another user's file, not Glimra's\n";

bool contains(const std::string& text, const std::string& words) {
  return text.find(words) != std::string::npos;
}

// A sample BBS of 60 users with anniversaries in May 1996; the display
// report is moved into DISPLAY.
struct SAMPLE {
  TEMP_DIR dir;
  BBS bbs{dir.path};
  std::string made = make_sample(dir.path, 60, 2, 5);
  std::string display_copy() const { return bbs.tribbs + "/DISPLAY/ANNIV.BBS"; }
  std::string other() const { return dir.path + "/OTHER.TXT"; }
  // On 15 May 1996 unless `today`: the sample's users are due this month.
  CHILD run(const std::vector<std::string>& arguments = {}, bool today = false) const {
    SPAWN_OPTIONS options{bbs.glimra, glimra_env(bbs)};
    options.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";  // faketime preloads first
    std::vector<std::string> argv = {"/usr/bin/faketime", "-f", FAKE_NOW, GLIMRA_BIN};
    if (today) argv = {GLIMRA_BIN};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CHILD glimra = spawn(argv, options);
    finish(glimra, 60);
    return glimra;
  }
  void set_settings_line(int number, const std::string& value) const {
    std::istringstream in(read_file(bbs.glimra + "/GLIMRA.CFG"));
    std::string line, out;
    for (int n = 1; std::getline(in, line); ++n) out += (n == number ? value + "\r" : line) + "\n";
    write_file(bbs.glimra + "/GLIMRA.CFG", out);
  }
};

std::vector<std::string> err_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The anniversary users' names, in the order the pass meets them.
std::vector<std::string> anniversary_names(const RUN_FACTS& facts) {
  std::vector<std::string> names;
  for (int u : facts.anniversary) names.push_back(facts.users[size_t(u - 1)].name);
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// ------------------------------------------- early failures after a good run

struct EARLY_CASE {
  const char* name;
  std::function<void(const SAMPLE&)> set_up, undo;
};

void rename_path(const std::string& from, const std::string& to) { std::filesystem::rename(from, to); }

const EARLY_CASE early_cases[] = {
    {"no_drive_mapping", [](const SAMPLE& s) { s.set_settings_line(1, "Q:\\TRIBBS"); },
     [](const SAMPLE& s) { s.set_settings_line(1, "C:\\TRIBBS"); }},
    {"bad_conference", [](const SAMPLE& s) { s.set_settings_line(3, "9"); },
     [](const SAMPLE& s) { s.set_settings_line(3, "1"); }},
    {"display_missing",
     [](const SAMPLE& s) { rename_path(s.bbs.tribbs + "/DISPLAY", s.bbs.tribbs + "/DISPLAY.OFF"); },
     [](const SAMPLE& s) { rename_path(s.bbs.tribbs + "/DISPLAY.OFF", s.bbs.tribbs + "/DISPLAY"); }},
    {"data_path_file_unusable",
     [](const SAMPLE& s) {
       rename_path(s.bbs.tribbs + "/SYSDAT2.DAT", s.bbs.tribbs + "/SYSDAT2.OFF");
       make_dirs(s.bbs.tribbs + "/SYSDAT2.DAT");
     },
     [](const SAMPLE& s) {
       std::filesystem::remove(s.bbs.tribbs + "/SYSDAT2.DAT");
       rename_path(s.bbs.tribbs + "/SYSDAT2.OFF", s.bbs.tribbs + "/SYSDAT2.DAT");
     }},
    {"message_text_missing",
     [](const SAMPLE& s) { rename_path(s.bbs.glimra + "/GLIMRA.TXT", s.bbs.glimra + "/GLIMRA.OFF"); },
     [](const SAMPLE& s) { rename_path(s.bbs.glimra + "/GLIMRA.OFF", s.bbs.glimra + "/GLIMRA.TXT"); }},
};

TEST(EarlyFailure, AfterAGoodRunLeavesItsReportsByteForByte) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  CHILD good = sample.run();
  ASSERT_EQ(good.exit_code, 0) << good.out << good.err;
  const std::string plain = read_file(bbs.glimra + "/" + PLAIN);
  const std::string display = read_file(sample.display_copy());
  ASSERT_NE(plain.find("T O T A L"), std::string::npos) << plain;
  ASSERT_NE(display.find("@PAUSE@"), std::string::npos) << display;
  // A display report of another month left in Glimra's directory stays too.
  const std::string left_here = "an earlier display report\r\n";
  write_file(bbs.glimra + "/ANNIV.BBS", left_here);

  for (const EARLY_CASE& c : early_cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(bbs.glimra + "/GLIMRA.DAT");
    const SNAPSHOT before = snapshot(bbs);
    c.set_up(sample);
    CHILD failed = sample.run();
    c.undo(sample);
    EXPECT_NE(failed.exit_code, 0) << failed.out << failed.err;
    EXPECT_EQ(read_file(bbs.glimra + "/" + PLAIN), plain);
    EXPECT_EQ(read_file(sample.display_copy()), display);
    EXPECT_EQ(read_file(bbs.glimra + "/ANNIV.BBS"), left_here);
    EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.$PR"));
    EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.$DR"));
    EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.DAT")) << "the month was marked";
    const SNAPSHOT after = snapshot(bbs);
    EXPECT_TRUE(after.users == before.users) << "a user was changed";
    EXPECT_TRUE(after.hdr == before.hdr) << "a message was posted";
    // Nobody raised: no summary line.
    EXPECT_FALSE(contains(failed.err, "raised")) << failed.err;
  }
}

// ------------------------------------------------------- links at a report

struct LINK_CASE {
  const char* name;
  const char* place;  // in Glimra's directory, or DISPLAY's
  bool in_display;
  bool symbolic;
  bool refused;       // the run stops before anything changes
};

const LINK_CASE link_cases[] = {
    {"hard_link_at_the_plain_report", PLAIN, false, false, true},
    {"symlink_at_the_plain_report", PLAIN, false, true, true},
    {"hard_link_at_the_display_report", "ANNIV.BBS", false, false, true},
    {"symlink_at_the_display_report", "ANNIV.BBS", false, true, true},
    // The move renames the report over the name: the link's other name keeps
    // its file, and the BBS gets the report as a file of its own.
    {"hard_link_in_display", "ANNIV.BBS", true, false, false},
    {"symlink_in_display", "ANNIV.BBS", true, true, true},
};

class LinkAtAReport : public ::testing::TestWithParam<LINK_CASE> {};

// Run as root, which may write any file: the link's target is never touched.
TEST_P(LinkAtAReport, IsNeverWrittenThroughAndCheckNamesItAsTheRunDoes) {
  const LINK_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const RUN_FACTS facts(bbs);
  write_file(sample.other(), PRECIOUS);
  const std::string at = (c.in_display ? bbs.tribbs + "/DISPLAY/" : bbs.glimra + "/") + c.place;
  ASSERT_EQ(c.symbolic ? symlink(sample.other().c_str(), at.c_str())
                       : link(sample.other().c_str(), at.c_str()),
            0);
  const SNAPSHOT before = snapshot(bbs);

  CHILD check = sample.run({"--check"});
  CHILD glimra = sample.run();
  EXPECT_EQ(read_file(sample.other()), PRECIOUS) << "written through the link";
  if (!c.refused) {
    EXPECT_EQ(glimra.exit_code, 0) << glimra.out << glimra.err;
    struct stat st;
    ASSERT_EQ(lstat(at.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1);
    EXPECT_NE(read_file(at).find("@PAUSE@"), std::string::npos);
    return;
  }
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  const std::string why = c.symbolic ? "symbolic link" : "it is a hard link";
  const std::vector<std::string> lines = err_lines(glimra.err);
  ASSERT_EQ(lines.size(), 1u) << glimra.err;
  EXPECT_TRUE(contains(lines[0], at) && contains(lines[0], why)) << lines[0];
  EXPECT_EQ(check.exit_code, 1) << check.out;
  EXPECT_TRUE(contains(check.out, at + ": " + (c.symbolic ? "" : why))) << check.out;
  const SNAPSHOT after = snapshot(bbs);
  EXPECT_TRUE(after.users == before.users) << "a user was changed";
  EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.DAT"));
  EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.$PR"));
  EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.$DR"));
  (void)facts;
}

INSTANTIATE_TEST_SUITE_P(Reports, LinkAtAReport, ::testing::ValuesIn(link_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A directory under a report's temporary name: the run and the look name it,
// and nothing changes.
TEST(TemporaryName, TakenByADirectoryIsNamedByTheRunAndByCheck) {
  for (const char* name : {"GLIMRA.$PR", "GLIMRA.$DR"}) {
    SCOPED_TRACE(name);
    SAMPLE sample;
    ASSERT_EQ(sample.made, "");
    const BBS& bbs = sample.bbs;
    make_dirs(bbs.glimra + "/" + name);
    const SNAPSHOT before = snapshot(bbs);
    CHILD check = sample.run({"--check"});
    CHILD glimra = sample.run();
    EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
    EXPECT_TRUE(contains(glimra.err, std::string(name) + ", the name it is written under: it is "
                                     "a directory"))
        << glimra.err;
    EXPECT_EQ(check.exit_code, 1) << check.out;
    EXPECT_TRUE(contains(check.out, bbs.glimra + "/" + name + ": it is a directory")) << check.out;
    EXPECT_TRUE(snapshot(bbs).users == before.users) << "a user was changed";
    EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.DAT"));
  }
}

// --------------------------------------------- on the disk before exit 0

// Each report's data is synced before its rename, and its directory after
// it, so a power cut after a run that said it went through keeps both: read
// from the real run's calls, recorded by strace.
TEST(Durability, EachReportIsSyncedRenamedAndItsDirectorySynced) {
  const char* const strace = "/usr/bin/strace";
  if (!file_present(strace)) GTEST_SKIP() << "strace is not installed";
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const std::string trace = sample.dir / "trace";
  RUN_RESULT r = run_program({strace, "-f", "-qq", "-y", "-o", trace, "-e",
                              "trace=fsync,fdatasync,rename,renameat,renameat2", GLIMRA_BIN},
                             bbs.glimra, traced_env(bbs));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string glimra = std::filesystem::canonical(bbs.glimra).string();
  const std::string display = std::filesystem::canonical(bbs.tribbs + "/DISPLAY").string();
  std::vector<std::string> calls;  // "sync PATH" or "rename FROM TO", in order
  static const std::regex sync_call(R"re((fsync|fdatasync)\(\d+<([^>]*)>\) = 0)re");
  static const std::regex rename_call(R"re(rename[a-z0-9]*\(.*"([^"]*)".*"([^"]*)".*\) = 0)re");
  std::istringstream lines(read_file(trace));
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, sync_call)) calls.push_back("sync " + m[2].str());
    else if (std::regex_search(line, m, rename_call))
      calls.push_back("rename " + m[1].str() + " " + m[2].str());
  }
  auto find_from = [&](size_t from, const std::string& call) {
    for (size_t i = from; i < calls.size(); ++i)
      if (calls[i] == call) return i;
    return calls.size();
  };
  // The plain report's name is the month's: whatever stands in Glimra's
  // directory with a two-digit extension.
  std::string plain;
  for (const auto& entry : std::filesystem::directory_iterator(bbs.glimra)) {
    const std::string name = entry.path().filename().string();
    const size_t dot = name.find('.');
    if (dot != std::string::npos && name.size() == dot + 3 && isdigit(name[dot + 1])) plain = name;
  }
  ASSERT_NE(plain, "");
  const struct {
    std::string temp, final_name, dir;
  } reports[] = {
      {glimra + "/GLIMRA.$DR", glimra + "/ANNIV.BBS", glimra},
      {glimra + "/GLIMRA.$PR", glimra + "/" + plain, glimra},
      // The move into DISPLAY: its directory is synced after it.
      {"", display + "/ANNIV.BBS", display},
  };
  for (const auto& report : reports) {
    SCOPED_TRACE(report.final_name);
    const std::string from = report.temp.empty() ? glimra + "/ANNIV.BBS" : report.temp;
    const size_t renamed = find_from(0, "rename " + from + " " + report.final_name);
    ASSERT_LT(renamed, calls.size()) << "not renamed into place";
    if (!report.temp.empty()) {
      bool synced_before = false;
      for (size_t i = 0; i < renamed; ++i) synced_before |= calls[i] == "sync " + report.temp;
      EXPECT_TRUE(synced_before) << "renamed before its data was synced";
    }
    EXPECT_LT(find_from(renamed + 1, "sync " + report.dir), calls.size())
        << "its directory was not synced after the rename";
  }
}

// ------------------------------------------------------- the summary line

TEST(Summary, AGoodRunEndsWithOneLineNamingWhomItRaised) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const RUN_FACTS facts(sample.bbs);
  ASSERT_GE(facts.anniversary.size(), 2u);
  CHILD glimra = sample.run({}, true);
  ASSERT_EQ(glimra.exit_code, 0) << glimra.out << glimra.err;
  const std::vector<std::string> lines = err_lines(glimra.err);
  ASSERT_EQ(lines.size(), 1u) << glimra.err;
  const std::string count = str(int(facts.anniversary.size()));
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  EXPECT_EQ(lines.back(), "glimra: " + std::string(date) + ": conference 1: " + count + " users raised, " + count +
                              " messages posted: " + joined(anniversary_names(facts)));
  // Run again this month: already done, nobody raised, no summary.
  CHILD again = sample.run({}, true);
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_FALSE(contains(again.err, "raised")) << again.err;
}

}  // namespace
