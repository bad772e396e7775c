// glimra.exe under wine killed outright (SIGKILL, as TerminateProcess or a
// power switch ends it) while it posts the month's messages, at several
// points of the pass, each on a fresh copy of one sample BBS: what is left
// must be whole records, and a second run (after the sysop removes
// GLIMRA.DAT) must finish the month without messaging anybody twice.
#include <gtest/gtest.h>

#include <csignal>

#include "stress/stress_support.h"
#include "windows/wine_support.h"

namespace {

using namespace stress;

std::map<std::string, int> messages_by_recipient(const RUN_FACTS& facts, const SNAPSHOT& now) {
  std::map<std::string, int> count;
  const std::vector<HEADER> old_headers = facts.before.headers(facts.settings.conference);
  const std::vector<HEADER> headers = now.headers(facts.settings.conference);
  for (size_t i = old_headers.size(); i < headers.size(); ++i)
    if (facts.is_glimra(headers[i])) ++count[headers[i].to];
  return count;
}

TEST(KilledWindowsRun, LeavesWholeRecordsAndASecondRunFinishesTheMonth) {
  const std::string missing = wine::missing_tools();
  if (!missing.empty()) GTEST_SKIP() << missing;
  wine::WINE_PREFIX prefix;
  ASSERT_EQ(prefix.failure, "");
  TEMP_DIR work;
  const std::string sample = work / "sample";
  ASSERT_EQ(make_kill_sample(sample), "");
  RUN_FACTS facts{BBS(sample)};
  ASSERT_GE(facts.anniversary.size(), 10u);
  const size_t before_size = facts.before.hdr.count(facts.settings.conference)
                                 ? facts.before.hdr.at(facts.settings.conference).size()
                                 : 0;

  // Killed once the conference holds this many of the run's headers.
  for (size_t posted : {size_t(1), size_t(4), facts.anniversary.size() - 2}) {
    SCOPED_TRACE("killed after " + str(long(posted)) + " messages");
    const std::string root = work / ("kill" + str(long(posted)));
    copy_tree(sample, root);
    BBS bbs(root);
    SPAWN_OPTIONS options;
    options.cwd = bbs.glimra;
    options.env = prefix.env();
    options.env["GLIMRA_DRIVE_C"] = wine::z_path(root);
    options.env["GLIMRA_PAUSE_SCALE"] = "0";
    CHILD glimra = spawn({wine::WINE, wine::windows_bin("glimra.exe")}, options);
    const double end = now_seconds() + 120;
    bool reached = false;
    while (!reached && now_seconds() < end) {
      reached = read_file(bbs.hdr(facts.settings.conference)).size() >= before_size + posted * 1024;
      if (!reached && !pump(glimra, 1)) break;
    }
    ASSERT_TRUE(reached) << "the run did not get that far: exit " << glimra.exit_code << glimra.out << glimra.err;
    kill(glimra.pid, SIGKILL);
    finish(glimra, 30);
    ASSERT_EQ(glimra.signal, SIGKILL) << "exit " << glimra.exit_code;

    FAULTS faults;
    const SNAPSHOT killed = snapshot(bbs);
    check_record_files(facts.before, killed, faults);
    check_message_files(killed, faults, false);
    EXPECT_TRUE(faults.empty()) << "after the kill: " << faults.str();
    EXPECT_EQ(read_file(bbs.glimra + "/GLIMRA.DAT"), str(facts.calendar.month));

    // The sysop removes GLIMRA.DAT and runs again, to the end.
    std::filesystem::remove(bbs.glimra + "/GLIMRA.DAT");
    CHILD again = spawn({wine::WINE, wine::windows_bin("glimra.exe")}, options);
    finish(again, 120);
    ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
    const SNAPSHOT after = snapshot(bbs);
    FAULTS rerun;
    check_record_files(facts.before, after, rerun);
    check_message_files(after, rerun, false);
    EXPECT_TRUE(rerun.empty()) << "after the second run: " << rerun.str();
    const std::map<std::string, int> messages = messages_by_recipient(facts, after);
    for (const auto& [name, count] : messages) EXPECT_EQ(count, 1) << name;
    // Everyone has his message but, at most, the one the kill caught between
    // his raise and his header.
    EXPECT_GE(messages.size() + 1, facts.anniversary.size());
    EXPECT_LE(messages.size(), facts.anniversary.size());
  }
}

}  // namespace
