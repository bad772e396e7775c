// glimra meeting a host that fails it: a file that may not grow, a data file
// it may not write, a data directory gone, a record another node keeps
// locked. Each time: a plain message on the screen, exit code 1, no hang, and
// nothing spoilt but the record being written.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <sstream>

#include "stress/stress_support.h"

namespace {

using namespace stress;

constexpr int NOBODY = 65534;

std::string screen(const CHILD& child) { return screen_words(child.out); }

// Row n (from 1) of the screen snapshot.
std::string stress_row(const std::string& out, int row) {
  std::istringstream lines(out);
  std::string line;
  for (int i = 1; std::getline(lines, line); ++i)
    if (i == row) return line;
  return "";
}

// A sample BBS of 200 users in a temporary directory.
struct SAMPLE {
  TEMP_DIR dir;
  BBS bbs{dir.path};
  SAMPLE() { made = make_sample(dir.path, 200, 3, 3); }
  std::string made;
  CHILD run(const char* binary, const SPAWN_OPTIONS& extra = {}) const {
    SPAWN_OPTIONS options = extra;
    options.cwd = bbs.glimra;
    for (const auto& [k, v] : glimra_env(bbs)) options.env[k] = v;
    CHILD glimra = spawn({binary}, options);
    finish(glimra, 90);
    return glimra;
  }
};

// The glimra line on standard error that holds `words`, or "".
std::string error_line_with(const CHILD& child, const std::string& words) {
  std::istringstream lines(child.err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("glimra: ", 0) == 0 && line.find(words) != std::string::npos) return line;
  return "";
}

std::string le32_bytes(uint32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[size_t(i)] = char(v >> (8 * i));
  return b;
}

// An old message header of the BBS: number and text position.
std::string old_header(int32_t number, uint32_t offset, uint32_t length) {
  std::string h(1024, '\0');
  h.replace(0, 6, "Old Al");
  h.replace(61, 6, "Old Bo");
  h.replace(122, 3, "old");
  h.replace(295, 4, le32_bytes(offset));
  h.replace(299, 4, le32_bytes(length));
  h.replace(303, 4, le32_bytes(uint32_t(number)));
  h.replace(311, 4, le32_bytes(uint32_t(name_hash("Old Al"))));
  h.replace(315, 4, le32_bytes(uint32_t(name_hash("Old Bo"))));
  return h;
}

// After a run that ended early: record files whole and of their size, every
// header's text whole, each raised user messaged: a user whose message could
// not be posted was put back.
void check_ended_early(const RUN_FACTS& facts, const SNAPSHOT& now, FAULTS& f) {
  check_record_files(facts.before, now, f);
  check_message_files(now, f, false);
  const std::map<std::string, int> messaged = glimra_messages(facts, now);
  std::vector<USER> users = now.user_list();
  int raised_unmessaged = 0;
  for (const USER& u : facts.users) {
    if (size_t(u.number) > users.size()) break;
    const USER& a = users[size_t(u.number - 1)];
    const bool raised = a.level != u.level || a.level_date != u.level_date;
    const int messages = messaged.count(u.name) ? messaged.at(u.name) : 0;
    if (raised && !facts.anniversary.count(u.number)) f.add("user " + str(u.number) + " raised");
    if (raised && (a.level != facts.settings.new_level ||
                   a.level_date != facts.calendar.next_month_date))
      f.add("user " + str(u.number) + " half raised");
    if (messages > 1 || (messages == 1 && !raised)) f.add("messages to user " + str(u.number));
    if (raised && messages == 0) ++raised_unmessaged;
  }
  if (raised_unmessaged > 0) f.add(str(raised_unmessaged) + " raised user(s) without a message");
}

// ---------------------------------------------------------- file size limit

struct SIZE_LIMIT_CASE {
  const char* name;
  const char* grown;  // the file that meets the limit
  const char* words;  // on the screen
};

const SIZE_LIMIT_CASE size_limit_cases[] = {
    {"text_file", "M0001.TXT", "too large"},
    {"header_file", "M0001.HDR", "too large"},
    {"user_file", "USERS.DAT", "too large"},
};

class FileSizeLimit : public ::testing::TestWithParam<SIZE_LIMIT_CASE> {};

TEST_P(FileSizeLimit, EndsWithAMessageAndSpoilsOnlyTheRecordBeingWritten) {
  const SIZE_LIMIT_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const std::string body = stored_body(bbs);
  const size_t message = body.size() + 1;
  long long limit = 0;
  const std::string grown = c.grown;
  if (grown == "M0001.TXT") {
    // An old message long enough that the third new text crosses the limit.
    limit = 400000;
    const size_t old_length = size_t(limit) - 2 * message - message / 2;
    write_file(bbs.txt(1), std::string(old_length - 1, 'x') + std::string(1, '\0'));
    write_file(bbs.hdr(1), old_header(41, 0, uint32_t(old_length)));
  } else if (grown == "M0001.HDR") {
    // 300 old headers (more bytes than the user file), the third new one crosses.
    std::string headers, texts;
    for (int k = 0; k < 300; ++k) {
      headers += old_header(41 - 299 + k, uint32_t(k), 1);
      texts += '\0';
    }
    write_file(bbs.hdr(1), headers);
    write_file(bbs.txt(1), texts);
    limit = (long long)headers.size() + 2 * 1024 + 512;
  } else {
    // Through the record of the second anniversary user.
    RUN_FACTS probe(bbs);
    ASSERT_GE(probe.anniversary.size(), 3u);
    const int second = *std::next(probe.anniversary.begin());
    limit = (long long)(second - 1) * 1024 + 500;
  }
  RUN_FACTS facts(bbs);

  SPAWN_OPTIONS options;
  options.file_size_limit = limit;
  CHILD glimra = sample.run(GLIMRA_BIN, options);
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  EXPECT_NE(screen(glimra).find(c.grown), std::string::npos) << glimra.out;
  EXPECT_NE(screen(glimra).find(c.words), std::string::npos) << glimra.out;
  // The host's reason, and what to do: users were raised, others are still to do.
  const std::string line = error_line_with(glimra, c.grown);
  EXPECT_NE(line.find(sample.dir.path + "/TRIBBS/MWORK/" + c.grown + ": " + std::strerror(EFBIG)),
            std::string::npos)
      << glimra.err;
  EXPECT_NE(line.find("; run Glimra again: it finishes the month"), std::string::npos)
      << glimra.err;

  SNAPSHOT now = snapshot(bbs);
  // The header cut at the limit is taken back: the file stays whole records.
  EXPECT_EQ(now.hdr[1].size() % 1024, 0u);
  FAULTS faults;
  check_ended_early(facts, now, faults);
  EXPECT_TRUE(faults.empty()) << faults.str();
  const std::map<std::string, int> messaged = glimra_messages(facts, now);
  EXPECT_EQ(messaged.size(), grown == "USERS.DAT" ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Files, FileSizeLimit, ::testing::ValuesIn(size_limit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------ read-only data files

struct READ_ONLY_CASE {
  const char* name;
  const char* file;     // under TRIBBS
  bool made_empty;      // the BBS has made it, but no message yet
  const char* words;    // before the file's DOS path, on the screen and its line
};

const READ_ONLY_CASE read_only_cases[] = {
    {"mail_counts", "MWORK/USERS.SPM", false, "Unable to open: "},
    {"conferences", "MWORK/MCONF.DAT", false, "Unable to open: "},
    {"system_record", "SYSDAT1.DAT", false, "Unable to open: "},
    {"data_path_file", "SYSDAT2.DAT", false, "Unable to open: "},
    // Opened first by the first posting: found before the pass, so nobody
    // is raised without a message.
    {"header_file", "MWORK/M0001.HDR", true, ""},
    {"text_file", "MWORK/M0001.TXT", true, ""},
};

class ReadOnlyFile : public ::testing::TestWithParam<READ_ONLY_CASE> {};

// Root writes whatever the permissions say, so the run is made as nobody.
// The open is refused and retried; the short-retry build waits 3 x 100 ms
// instead of 60 x 1 s.
TEST_P(ReadOnlyFile, IsNamedAndTheRunEnds) {
  const READ_ONLY_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const std::string path = bbs.tribbs + "/" + c.file;
  if (c.made_empty) write_file(path, "");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  SPAWN_OPTIONS options;
  const std::string program = as_bound_user(sample.dir.path, GLIMRA_SHORT_RETRY_BIN, NOBODY, options);
  ASSERT_NE(program, "");
  RUN_FACTS facts(bbs);
  CHILD glimra = sample.run(program.c_str(), options);
  if (glimra.exit_code == 125) GTEST_SKIP() << "cannot run as user " << NOBODY;
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  std::string dos_name = c.file;
  std::replace(dos_name.begin(), dos_name.end(), '/', '\\');
  const std::string named = c.words + std::string("C:\\TRIBBS\\") + dos_name;
  EXPECT_NE(screen(glimra).find(named), std::string::npos) << glimra.out;
  // Told apart from a missing file or a read-only disk by the host's reason.
  const std::string line = error_line_with(glimra, named);
  EXPECT_NE(line.find(": " + sample.dir.path + "/TRIBBS/" + c.file + ": " + std::strerror(EACCES)),
            std::string::npos)
      << glimra.err;
  EXPECT_EQ(line.find("it finishes the month"), std::string::npos) << line;

  const SNAPSHOT now = snapshot(bbs);
  FAULTS faults;
  check_ended_early(facts, now, faults);
  EXPECT_TRUE(faults.empty()) << faults.str();
  EXPECT_EQ(now.users, facts.before.users);
}

// MWORK that may not be written, and no message files yet: they could not be
// created at the first posting, so the run does not begin the pass.
TEST(ReadOnlyMessageDirectory, StopsTheRunBeforeAnyUserIsChanged) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  ASSERT_FALSE(file_present(bbs.txt(1)));
  SPAWN_OPTIONS options;
  const std::string program = as_bound_user(sample.dir.path, GLIMRA_SHORT_RETRY_BIN, NOBODY, options);
  ASSERT_NE(program, "");
  ASSERT_EQ(chmod(bbs.mwork.c_str(), 0555), 0);
  RUN_FACTS facts(bbs);
  CHILD glimra = sample.run(program.c_str(), options);
  chmod(bbs.mwork.c_str(), 0755);
  if (glimra.exit_code == 125) GTEST_SKIP() << "cannot run as user " << NOBODY;
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  EXPECT_EQ(stress_row(glimra.out, 7),
            "C:\\TRIBBS\\MWORK\\M0001.TXT: it cannot be created: permission denied")
      << glimra.out;
  EXPECT_NE(error_line_with(glimra, "nothing was changed and the month is left open"), "")
      << glimra.err;
  EXPECT_EQ(snapshot(bbs).users, facts.before.users);
  EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.DAT"));
}

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyFile, ::testing::ValuesIn(read_only_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------- a read-only BBS mount

// The BBS's directory mounted read-only (a bind mount in a mount namespace of
// the run's own): told apart from a permission problem by the host's reason.
TEST(ReadOnlyMount, IsNamedWithTheHostsReason) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  RUN_FACTS facts(bbs);
  // 125: no mount namespace or no right to mount here.
  const std::string script =
      "mount --bind -o ro \"$1\" \"$1\" 2>/dev/null || exit 125; exec \"$2\"";
  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  for (const auto& [k, v] : glimra_env(bbs)) options.env[k] = v;
  CHILD glimra = spawn({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script, "sh", bbs.tribbs,
                        GLIMRA_SHORT_RETRY_BIN},
                       options);
  finish(glimra, 90);
  if (glimra.exit_code == 125 || glimra.err.find("unshare:") != std::string::npos)
    GTEST_SKIP() << "cannot mount read-only in a mount namespace here (needs root): " << glimra.err;
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  EXPECT_NE(screen(glimra).find("Unable to open: C:\\TRIBBS\\SYSDAT2.DAT"), std::string::npos)
      << glimra.out;
  const std::string line = error_line_with(glimra, "Unable to open: C:\\TRIBBS\\SYSDAT2.DAT");
  EXPECT_NE(line.find(": " + bbs.tribbs + "/SYSDAT2.DAT: " + std::strerror(EROFS)),
            std::string::npos)
      << glimra.err;
  EXPECT_EQ(snapshot(bbs).users, facts.before.users);
}

// ---------------------------------------------------- data directory gone

struct GONE_CASE {
  const char* name;
  const char* removed;  // under the drive
  bool own_data_dir;    // SYSDAT2.DAT names C:\DATA\ as the data directory
  int exit_code;
  const char* words;
  const char* cause;  // on standard error; {dir} is the sample's directory
};

const GONE_CASE gone_cases[] = {
    {"mwork", "TRIBBS/MWORK", false, 1, "Unable to open: C:\\TRIBBS\\MWORK\\",
     "({dir}/TRIBBS has no MWORK)"},
    // The stale data path is SYSDAT2.DAT's, not SYSDAT1.DAT's.
    {"data_directory", "DATA", true, 1, "Unable to open: C:\\DATA\\SYSDAT1.DAT",
     "({dir} has no DATA); C:\\TRIBBS\\SYSDAT2.DAT names the data directory C:\\DATA\\, which "
     "does not exist"},
    // A missing BBS directory: the settings point nowhere.
    {"bbs_directory", "TRIBBS", false, 1, "TRIBBS", "({dir} has no TRIBBS)"},
};

class DirectoryGone : public ::testing::TestWithParam<GONE_CASE> {};

TEST_P(DirectoryGone, BetweenTwoRunsIsNamedAndNothingIsMadeAnew) {
  const GONE_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  if (c.own_data_dir) {
    make_dirs(sample.dir / "DATA");
    std::filesystem::rename(bbs.mwork, sample.dir / "DATA/MWORK");
    std::filesystem::rename(bbs.tribbs + "/SYSDAT1.DAT", sample.dir / "DATA/SYSDAT1.DAT");
    std::string sysdat2 = read_file(bbs.tribbs + "/SYSDAT2.DAT");
    ASSERT_EQ(sysdat2.size(), 256u);
    sysdat2.replace(0, 81, std::string("C:\\DATA\\") + std::string(81 - 8, '\0'));
    write_file(bbs.tribbs + "/SYSDAT2.DAT", sysdat2);
  }
  CHILD first = sample.run(GLIMRA_BIN);
  ASSERT_EQ(first.exit_code, 0) << first.out;

  std::filesystem::remove(bbs.glimra + "/GLIMRA.DAT");
  const std::string removed = sample.dir / c.removed;
  std::filesystem::remove_all(removed);
  CHILD second = sample.run(GLIMRA_BIN);
  EXPECT_EQ(second.exit_code, c.exit_code) << second.out;
  EXPECT_NE(screen(second).find(c.words), std::string::npos) << second.out;
  EXPECT_FALSE(file_present(removed)) << "the run made " << c.removed << " anew";
  std::string cause = c.cause;
  cause.replace(cause.find("{dir}"), 5, sample.dir.path);
  EXPECT_NE(error_line_with(second, cause), "") << second.err;
}

INSTANTIATE_TEST_SUITE_P(Directories, DirectoryGone, ::testing::ValuesIn(gone_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------ a record a node keeps locked

struct LOCKED_CASE {
  const char* name;
  const char* file;  // under TRIBBS, as the node names it
  int record_size;
  int record;        // 0: the second anniversary user's record
  bool short_retry;  // the short-retry build, so the lock outlasts its patience
  int hold_ms;
  int exit_code;
  const char* words;
  bool put_back = false;  // the run ends in a posting: its batch is put back
};

const LOCKED_CASE locked_cases[] = {
    // Held past 5 rounds of 3 attempts 100 ms apart.
    {"user_record_too_long", "MWORK/USERS.DAT", 1024, 0, true, 20000, 1,
     "stayed locked by another program"},
    {"conference_record_too_long", "MWORK/MCONF.DAT", 1024, 1, true, 20000, 1,
     "MCONF.DAT stayed locked by another program", true},
    // The real figures: a lock of 2.5 s is waited out.
    {"user_record_waited_out", "MWORK/USERS.DAT", 1024, 0, false, 2500, 0, "Now Returning To:"},
    {"system_record_waited_out", "SYSDAT1.DAT", 4096, 1, false, 2500, 0, "Now Returning To:"},
};

class LockedRecord : public ::testing::TestWithParam<LOCKED_CASE> {};

TEST_P(LockedRecord, IsWaitedForThenNamed) {
  const LOCKED_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  RUN_FACTS facts(bbs);
  ASSERT_GE(facts.anniversary.size(), 3u);
  const int record = c.record ? c.record : *std::next(facts.anniversary.begin());

  CHILD node = spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "hold", c.file, str(c.record_size),
                      str(record), str(c.hold_ms)},
                     {});
  ASSERT_TRUE(wait_for_line(node, "held", 30)) << node.err;
  CHILD glimra = sample.run(c.short_retry ? GLIMRA_SHORT_RETRY_BIN : GLIMRA_BIN);
  kill(node.pid, SIGKILL);
  finish(node, 10);

  EXPECT_EQ(glimra.exit_code, c.exit_code) << glimra.out << glimra.err;
  EXPECT_NE(screen(glimra).find(c.words), std::string::npos) << glimra.out;
  // Row 24 names the record waited for; the notice is gone once the run goes on.
  const std::string dos_file = std::regex_replace(std::string(c.file), std::regex("/"), "\\");
  const std::string notice =
      "Waiting for record " + str(record) + " of C:\\TRIBBS\\" + dos_file + ", held by another program: ";
  if (c.exit_code == 0) {
    EXPECT_EQ(glimra.out.find("Waiting for"), std::string::npos) << glimra.out;
  } else {
    // The put-back's own read of the user record ends the wait's notice.
    if (!c.put_back) {
      EXPECT_EQ(stress_row(glimra.out, 24).rfind(notice, 0), 0u) << glimra.out;
    }
    const std::string line = error_line_with(glimra, "stayed locked by another program");
    EXPECT_NE(line.find(sample.dir.path + "/TRIBBS/" + c.file +
                        ": another program held the record through every attempt"),
              std::string::npos)
        << glimra.err;
    EXPECT_EQ(line.find("put back") != std::string::npos, c.put_back) << line;
    if (c.put_back) {
      // The counter is held from the first posting on, and every anniversary
      // user of this sample is in the one batch: each is named on a line of
      // his own (check_ended_early below: nobody is left raised).
      ASSERT_LE(facts.anniversary.size(), 32u);
      EXPECT_NE(line.find("; " + str(long(facts.anniversary.size())) +
                          " users of the batch in hand are named above; the reports do not list "
                          "those put back; no user was changed, and the month is left open: run "
                          "Glimra again"),
                std::string::npos)
          << line;
      for (int n : facts.anniversary) {
        const USER& u = facts.users[size_t(n - 1)];
        EXPECT_NE(error_line_with(glimra, u.name + " (user " + str(n) + ") was put back to level " +
                                              str(u.level) + " and has no message"),
                  "")
            << glimra.err;
      }
    }
  }
  const SNAPSHOT now = snapshot(bbs);
  FAULTS faults;
  if (c.exit_code == 0) check_complete_run(facts, now, INCREMENTS(), faults);
  else check_ended_early(facts, now, faults);
  EXPECT_TRUE(faults.empty()) << faults.str();
}

INSTANTIATE_TEST_SUITE_P(Records, LockedRecord, ::testing::ValuesIn(locked_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
