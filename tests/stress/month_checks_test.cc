// The check the crash-state test makes after each start, on a month that one
// whole run finished and on copies of it spoiled in one way each: the check
// must pass the first and name the fault in each of the others, or the
// crash-state test would pass states it should fail.
#include <gtest/gtest.h>

#include "stress/month_checks.h"
#include "stress/stress_support.h"

namespace {

using namespace stress;

// Writes the low byte first over bytes already in the string, so `at + 4` must not pass its end.
// 258 is stored as 02 01 00 00; the cast to unsigned lets a negative value shift as its plain bit
// pattern.
void put_le32(std::string& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(uint32_t(v) >> (8 * i) & 0xff);
}
void put_le16(std::string& b, size_t at, int16_t v) {
  b[at] = char(v & 0xff);
  b[at + 1] = char(uint16_t(v) >> 8);
}

// One way to spoil a finished month. The lambdas capture nothing, which lets them convert to this
// plain function pointer; all they need comes through the two arguments.
struct SPOIL {
  // Serves as the test's name and as the directory of its copy, so it must be unique and keep to
  // letters, digits and underscores.
  const char* name;
  void (*spoil)(const BBS&, const RUN_FACTS&);
  const char* fault;  // words the check must say
};

// The last header of the run's conference, and the file.
std::string last_header(const BBS& b, const RUN_FACTS& f) {
  const std::string hdr = read_file(b.hdr(f.settings.conference));
  // The file must hold at least one 1024-byte record: with less, the subtraction wraps round and
  // substr throws.
  return hdr.substr(hdr.size() - 1024);
}

const SPOIL spoils[] = {
    {"second_message",
     [](const BBS& b, const RUN_FACTS& f) {
       std::string h = last_header(b, f);
       std::string mconf = read_file(b.mwork + "/MCONF.DAT");
       // One 1024-byte record per conference, the counter at byte 47: conference 1 gives 47,
       // conference 2 gives 1071.
       const size_t at = size_t(f.settings.conference - 1) * 1024 + 47;
       // Header and counter both take the new number, since a repeated number or a counter left
       // behind would be a different fault from the one wanted here.
       const int32_t next = le32(mconf, at) + 1;
       put_le32(h, 303, next);
       put_le32(mconf, at, next);
       // with a text of its own
       const std::string txt = read_file(b.txt(f.settings.conference));
       // The text's offset is the file's size before the append, which is where the new body will
       // begin.
       put_le32(h, 295, int32_t(txt.size()));
       write_file(b.txt(f.settings.conference), txt + f.body + std::string(1, '\0'));
       write_file(b.hdr(f.settings.conference), read_file(b.hdr(f.settings.conference)) + h);
       write_file(b.mwork + "/MCONF.DAT", mconf);
     },
     "2 message(s) from glimra"},
    {"number_given_twice",
     [](const BBS& b, const RUN_FACTS& f) {
       // The copy goes in unchanged, so its number appears in two records.
       write_file(b.hdr(f.settings.conference), read_file(b.hdr(f.settings.conference)) + last_header(b, f));
     },
     "has number"},
    {"text_cut_short",
     [](const BBS& b, const RUN_FACTS& f) {
       const std::string txt = read_file(b.txt(f.settings.conference));
       write_file(b.txt(f.settings.conference), txt.substr(0, txt.size() - 10));
     },
     "outside the text file"},
    {"counter_behind",
     [](const BBS& b, const RUN_FACTS& f) {
       std::string mconf = read_file(b.mwork + "/MCONF.DAT");
       // Back to the number from before the run, which is lower than those of the messages the run
       // posted.
       put_le32(mconf, size_t(f.settings.conference - 1) * 1024 + 47, f.before.last_number(f.settings.conference));
       write_file(b.mwork + "/MCONF.DAT", mconf);
     },
     "would take a number again"},
    {"user_not_raised",
     [](const BBS& b, const RUN_FACTS& f) {
       std::string users = read_file(b.mwork + "/USERS.DAT");
       const int u = *f.anniversary.begin();
       put_le16(users, size_t(u - 1) * 1024 + 408, int16_t(f.users[size_t(u - 1)].level));
       write_file(b.mwork + "/USERS.DAT", users);
     },
     "expected"},
    {"bbs_count_ahead",
     [](const BBS& b, const RUN_FACTS&) {
       std::string sys = read_file(b.tribbs + "/SYSDAT1.DAT");
       put_le16(sys, 1431, int16_t(le16(sys, 1431) + 1));
       write_file(b.tribbs + "/SYSDAT1.DAT", sys);
     },
     "SYSDAT1.DAT messages_posted grew by"},
    {"journal_left",
     [](const BBS& b, const RUN_FACTS&) { write_file(b.glimra + "/GLIMRA.JNL", "x"); },
     "journal"},
    {"plain_report_short",
     [](const BBS& b, const RUN_FACTS& f) {
       const std::string path = plain_report_path(b, f.calendar);
       std::string report = read_file(path);
       const std::string& name = f.users[size_t(*f.anniversary.rbegin() - 1)].name;
       const size_t at = report.find("\n" + name + " ");
       // `at` is the newline before the name, so the erase takes the whole line with its own
       // newline: with newlines at 100 and 180, bytes 101 to 180 go.
       report.erase(at + 1, report.find('\n', at + 1) - at);
       write_file(path, report);
     },
     "the plain report lists user"},
    {"report_total_wrong",
     [](const BBS& b, const RUN_FACTS& f) {
       const std::string path = plain_report_path(b, f.calendar);
       std::string report = read_file(path);
       const size_t at = report.find("--->");
       // Eight characters replace eight, the arrow and the four after it, so nothing behind them
       // shifts. The check skips the spaces and reads 99.
       report.replace(at, 8, "--->  99");
       write_file(path, report);
     },
     "gives the total \"99\""},
    {"display_report_not_moved",
     [](const BBS& b, const RUN_FACTS&) {
       const std::string name = display_file_name(b);
       // The move causes two faults, a report missing from DISPLAY and one left in Glimra's
       // directory; the words looked for belong to the first.
       std::filesystem::rename(b.tribbs + "/DISPLAY/" + name, b.glimra + "/" + name);
     },
     "the display report DISPLAY/"},
};

// The TEST_F and the instantiated TEST_P count as separate suites in GoogleTest, so the set-up and
// tear-down run once for each, and the static pointers are filled anew.
class MonthCheck : public ::testing::TestWithParam<SPOIL> {
 protected:
  static void SetUpTestSuite() {
    done_ = new TEMP_DIR;
    const std::string root = done_->path + "/done";
    make_dirs(root);
    ASSERT_EQ(make_sample(root, 24, 2, 3), "");
    // Must come before the spawn: the facts hold the snapshot of the month before the run, against
    // which the check measures every change.
    facts_ = new RUN_FACTS(BBS(root));
    SPAWN_OPTIONS options;
    options.cwd = BBS(root).glimra;
    options.env = glimra_env(BBS(root));
    CHILD glimra = spawn({GLIMRA_BIN}, options);
    finish(glimra, 120);
    ASSERT_EQ(glimra.exit_code, 0) << glimra.out << glimra.err;
  }
  static void TearDownTestSuite() {
    delete facts_;
    delete done_;
  }
  static TEMP_DIR* done_;
  static RUN_FACTS* facts_;
};
TEMP_DIR* MonthCheck::done_ = nullptr;
RUN_FACTS* MonthCheck::facts_ = nullptr;

TEST_F(MonthCheck, PassesTheMonthOneRunFinished) {
  ASSERT_NE(facts_, nullptr);
  FAULTS f;
  const SHORTFALL s = check_month_done(*facts_, BBS(done_->path + "/done"), f);
  EXPECT_TRUE(f.empty()) << f.str();
  // A run that was not stopped leaves no count behind its messages, so even the shortfall a stop
  // may leave is refused here.
  EXPECT_FALSE(s.any());
}

TEST_P(MonthCheck, NamesTheFault) {
  ASSERT_NE(facts_, nullptr);
  const SPOIL& spoil = GetParam();
  const std::string root = done_->path + "/" + spoil.name;
  // Each spoil works on its own copy, so the finished month stays whole for the next one. The
  // facts serve every copy, as the check takes its paths from the BBS it is given.
  copy_tree(done_->path + "/done", root);
  spoil.spoil(BBS(root), *facts_);
  FAULTS f;
  check_month_done(*facts_, BBS(root), f);
  EXPECT_NE(f.str().find(spoil.fault), std::string::npos) << f.str();
}

INSTANTIATE_TEST_SUITE_P(Spoils, MonthCheck, ::testing::ValuesIn(spoils),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
