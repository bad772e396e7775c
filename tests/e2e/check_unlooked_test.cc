// What glimra --check did not look at, because the run would stop before it,
// is shown as no figure: null in the JSON (and listed under not_looked_at
// where a whole part is unknown), never a count of a file it did not open.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/check_support.h"
#include "support/support.h"

namespace {

// Damages a fresh sample BBS in one way per case, then holds both forms of the check's report to
// leaving out what the damage kept it from seeing. Each row of the table supplies the damage and
// the expectations. The test writes good settings first and lets the row spoil them, so a row may
// overwrite them. The JSON is checked against the schema and flattened by a small Python script
// into lines the test searches; the text form is searched directly for words that would claim a
// figure.
struct UNLOOKED_CASE {
  const char* name;
  void (*make)(CHECK_BBS&);
  // JSON paths ("users.count", "data_files.1.records") that must be null.
  std::vector<const char*> null_paths;
  // Each name is sought as a substring of one comma-joined line; an empty list asks nothing of it.
  std::vector<const char*> not_looked_at;
  // Words the text form must not show.
  std::vector<const char*> not_shown;
};

void write_sysdat2_path(const CHECK_BBS& bbs, const std::string& path) {
  std::string record = read_file(bbs.tribbs + "/SYSDAT2.DAT");
  // Pads with NULs to exactly 81 bytes, so what follows in the record keeps its offset: a path of
  // 73 characters gets 8 NULs. A path over 81 would make the unsigned subtraction wrap.
  record.replace(0, 81, path + std::string(81 - path.size(), '\0'));
  write_file(bbs.tribbs + "/SYSDAT2.DAT", record);
}

const UNLOOKED_CASE unlooked_cases[] = {
    {"data path too long",
     [](CHECK_BBS& b) {
       // The directory really exists, so its absence cannot be what stops the check.
       make_dirs(b.root + "/" + std::string(70, 'D'));
       write_sysdat2_path(b, "C:\\" + std::string(70, 'D'));
     },
     {"data_files.1.exists", "data_files.1.records", "data_files.2.records",
      "data_files.8.records", "conference.count", "users.count", "identity.sysop_user"},
     {"conference", "users"},
     {": would be created", "no conferences", "nobody"}},
    {"MWORK missing",
     [](CHECK_BBS& b) { std::filesystem::remove_all(b.mwork); },
     {"data_files.2.records", "data_files.8.exists", "conference.count", "users.count"},
     {"conference", "users"},
     {": would be created", "no conferences", "nobody"}},
    {"GLIMRA.DAT a directory",
     [](CHECK_BBS& b) { make_dirs(b.glimra + "/GLIMRA.DAT"); },
     {"month.marker.month", "month.marker.lets_run", "month.marker.holds"},
     {},
     {"the marker lets the run start", "(month 4)"}},
    {"new level out of range",
     [](CHECK_BBS& b) { b.settings("1", "40000"); },
     {"users.count", "users.anniversaries", "users.messages"},
     {"users"},
     {"nobody", "0 anniversaries"}},
    {"conference out of range",
     [](CHECK_BBS& b) { b.settings("70000", "20"); },
     {"conference.count", "conference.valid"},
     {"conference"},
     {"no conferences", "not valid"}},
};

class CheckUnlooked : public testing::TestWithParam<UNLOOKED_CASE> {};

// Each path's JSON value, "path=value" a line; "missing" for none there.
std::string values_at(const std::string& json, const std::vector<const char*>& paths) {
  TEMP_DIR dir;
  write_file(dir / "check.json", json);
  // Digits index lists from 0, so data_files.1.records is the second entry's records. A null met
  // partway stays null to the end of the path, so users.count also passes when users itself is
  // null. An absent key prints as "missing" in quotes and cannot pass for null.
  std::string script =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "for p in sys.argv[2:]:\n"
      "  v = d\n"
      "  for k in p.split('.'):\n"
      "    if isinstance(v, list): v = v[int(k)] if int(k) < len(v) else 'missing'\n"
      "    elif isinstance(v, dict): v = v.get(k, 'missing')\n"
      "  print(p + '=' + json.dumps(v))\n"
      "print('not_looked_at=' + ','.join(d['not_looked_at']))\n";
  write_file(dir / "values.py", script);
  std::vector<std::string> argv = {"/usr/bin/python3", dir / "values.py", dir / "check.json"};
  for (const char* p : paths) argv.push_back(p);
  const RUN_RESULT r = run_program(argv, dir.path, {});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

TEST_P(CheckUnlooked, NoFigureOfWhatWasNotLookedAt) {
  const UNLOOKED_CASE& c = GetParam();
  CHECK_BBS bbs(12, 5);
  bbs.settings("1", "20");
  c.make(bbs);
  // A fatal assertion inside a helper returns only from that helper, so the test has to stop
  // itself here.
  if (HasFatalFailure()) return;
  const RUN_RESULT json = bbs.check({"--check", "--json"});
  EXPECT_EQ(json.exit_code, 1) << json.out;
  expect_schema_valid(json.out);
  const std::string values = values_at(json.out, c.null_paths);
  for (const char* path : c.null_paths)
    EXPECT_NE(values.find(std::string(path) + "=null\n"), std::string::npos) << values;
  // The script prints this line last, so the rest of the output is the list alone.
  const std::string listed = values.substr(values.find("not_looked_at="));
  for (const char* section : c.not_looked_at)
    EXPECT_NE(listed.find(section), std::string::npos) << listed;

  const RUN_RESULT text = bbs.check();
  EXPECT_EQ(text.exit_code, 1) << text.out;
  for (const char* words : c.not_shown)
    EXPECT_EQ(text.out.find(words), std::string::npos) << "\"" << words << "\" shown:\n" << text.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckUnlooked, testing::ValuesIn(unlooked_cases),
                         [](const testing::TestParamInfo<UNLOOKED_CASE>& info) {
                           // Test names cannot hold spaces or dots: "GLIMRA.DAT a directory"
                           // becomes GLIMRA_DAT_a_directory. Two cases must not reduce to the same
                           // name.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
