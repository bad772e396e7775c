// The lock and I/O layer on a host that lets it down, seen from outside: the
// real glimra over a sample BBS, with a shim in front of the C library that
// refuses locks under one directory or fails one write (support/fs_shim),
// and under strace for the order in which a posting reaches the disk.
#include <gtest/gtest.h>

#include "stress/stress_support.h"

namespace {

using namespace stress;

std::string screen(const CHILD& child) {
  std::string joined;
  for (char ch : child.out)
    if (ch != '\n') joined += ch;
  return joined;
}

// Every file under a directory, by path.
std::map<std::string, std::string> tree(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().string()] = read_file(entry.path().string());
  return files;
}

struct SAMPLE {
  TEMP_DIR dir;
  BBS bbs{dir.path};
  std::string tmp = dir / "tmp";
  std::string made;
  SAMPLE() {
    made = make_sample(dir.path, 200, 3, 5);
    make_dirs(tmp);
  }
  // glimra with the shim preloaded and the shim's settings in `shim`.
  CHILD run(const std::map<std::string, std::string>& shim) const {
    SPAWN_OPTIONS options;
    options.cwd = bbs.glimra;
    options.env = glimra_env(bbs);
    options.env["TMPDIR"] = tmp;
    options.env["LD_PRELOAD"] = GLIMRA_FS_SHIM;
    // A sanitized glimra must accept a library loaded before its runtime.
    options.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    for (const auto& [k, v] : shim) options.env[k] = v;
    CHILD glimra = spawn({GLIMRA_BIN}, options);
    finish(glimra, 90);
    return glimra;
  }
  int anniversaries() const {
    const SETTINGS settings = read_settings(bbs);
    const CALENDAR calendar = calendar_now();
    int n = 0;
    for (const USER& u : snapshot(bbs).user_list())
      if (first_call_month(u.first_call) == calendar.month && u.level < settings.new_level) ++n;
    return n;
  }
};

// Lock calls in the shim's log: under `dir`, and of them the refused ones.
struct LOCK_CALLS {
  int under = 0, refused = 0;
};
LOCK_CALLS lock_calls(const std::string& log, const std::string& dir) {
  LOCK_CALLS calls;
  std::istringstream lines(file_present(log) ? read_file(log) : "");
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(dir + "/", 0) != 0) continue;
    ++calls.under;
    if (line.substr(line.rfind(' ') + 1) != "0") ++calls.refused;
  }
  return calls;
}

struct NOLOCK_CASE {
  const char* name;
  const char* refused_under;  // "tribbs", "mwork" or "tmp"
  int exit_code;
  const char* named;  // the file the message names, when the run ends
};

const NOLOCK_CASE nolock_cases[] = {
    {"bbs", "tribbs", 1, "SYSDAT1.DAT"},
    {"mwork_mounted_apart", "mwork", 1, "MWORK\\USERS.DAT"},
    {"tmpdir", "tmp", 0, ""},
};

class LocksRefused : public ::testing::TestWithParam<NOLOCK_CASE> {};

TEST_P(LocksRefused, AreFoundWhereTheBbsIsBeforeAnythingChanges) {
  const NOLOCK_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const std::string where = std::string(c.refused_under) == "tribbs" ? sample.bbs.tribbs
                            : std::string(c.refused_under) == "mwork" ? sample.bbs.mwork
                                                                      : sample.tmp;
  const std::string log = sample.dir / "locks.log";
  const auto before = tree(sample.bbs.tribbs);
  CHILD glimra = sample.run({{"GLIMRA_SHIM_NOLOCK", where}, {"GLIMRA_SHIM_LOCK_LOG", log}});
  EXPECT_EQ(glimra.exit_code, c.exit_code) << glimra.out << glimra.err;
  const LOCK_CALLS bbs_locks = lock_calls(log, sample.bbs.tribbs);
  EXPECT_EQ(lock_calls(log, sample.tmp).under, 0) << "locks tried in TMPDIR";
  if (c.exit_code == 0) {
    // Every transfer locked: a few per user record and per posting.
    EXPECT_GT(bbs_locks.under, 200) << read_file(log);
    EXPECT_EQ(bbs_locks.refused, 0);
    return;
  }
  EXPECT_NE(screen(glimra).find("Record locks do not work on the file system of "),
            std::string::npos) << glimra.out;
  EXPECT_NE(screen(glimra).find(c.named), std::string::npos) << glimra.out;
  // One line: the screen's words, the host directory, the reason, what to do.
  EXPECT_NE(glimra.err.find("glimra: Record locks do not work on the file system of "),
            std::string::npos) << glimra.err;
  EXPECT_NE(glimra.err.find(where), std::string::npos) << glimra.err;
  EXPECT_NE(glimra.err.find("turn its locking on"), std::string::npos) << glimra.err;
  EXPECT_TRUE(tree(sample.bbs.tribbs) == before) << "a BBS file changed";
  EXPECT_EQ(bbs_locks.refused, 1) << "the run went on after the refusal";
}

INSTANTIATE_TEST_SUITE_P(Where, LocksRefused, ::testing::ValuesIn(nolock_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FailedWrite, OfAHeaderIsTriedAgainAtTheEndANodeMoved) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const int conference = read_settings(sample.bbs).conference;
  const int selected = sample.anniversaries();
  ASSERT_GT(selected, 0);
  const std::string before = read_file(sample.bbs.hdr(conference));
  CHILD glimra = sample.run({{"GLIMRA_SHIM_FAIL_WRITE", ".HDR"}, {"GLIMRA_SHIM_NODE_APPEND", "1"}});
  EXPECT_EQ(glimra.exit_code, 0) << glimra.out << glimra.err;
  const std::string after = read_file(sample.bbs.hdr(conference));
  ASSERT_EQ(after.size() % 1024, 0u);
  ASSERT_EQ(after.size(), before.size() + 1024 * size_t(selected + 1));
  EXPECT_TRUE(after.substr(0, before.size()) == before) << "an old header changed";
  // The node's record where it put it, the first header of the run after it.
  EXPECT_TRUE(after.substr(before.size(), 1024) == std::string(1024, 'N'))
      << "the node's record was written over";
  const SNAPSHOT s = snapshot(sample.bbs);
  const auto headers = s.headers(conference);
  const int first = int(before.size() / 1024) + 2;
  for (int r = first; r < first + selected; ++r)
    EXPECT_EQ(headers[size_t(r - 1)].number, headers[size_t(first - 1)].number + (r - first)) << r;
}

TEST(FailedWrite, OfTheConferenceCounterEndsThePostingInsteadOfGoingOnUnlocked) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const int conference = read_settings(sample.bbs).conference;
  const std::string mconf = read_file(sample.bbs.mwork + "/MCONF.DAT");
  const std::string headers = read_file(sample.bbs.hdr(conference));
  CHILD glimra = sample.run({{"GLIMRA_SHIM_FAIL_WRITE", "MCONF.DAT"}});
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  EXPECT_NE(screen(glimra).find("MCONF.DAT"), std::string::npos) << glimra.out;
  EXPECT_TRUE(read_file(sample.bbs.mwork + "/MCONF.DAT") == mconf) << "the counter moved";
  EXPECT_TRUE(read_file(sample.bbs.hdr(conference)) == headers) << "a header after a lost lock";
}

// A read error inside one of Glimra's own texts ends the run before the
// pass: part of a message text would otherwise be posted to every user
// raised, and part of the settings run as if they were all.
struct READ_FAULT_CASE {
  const char* name;
  const char* file;
};
const READ_FAULT_CASE read_fault_cases[] = {
    {"message_text", "GLIMRA.TXT"},
    {"settings", "GLIMRA.CFG"},
};

class FailedRead : public ::testing::TestWithParam<READ_FAULT_CASE> {};

TEST_P(FailedRead, OfGlimrasOwnTextEndsTheRunBeforeAnyUserChanges) {
  const READ_FAULT_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const SNAPSHOT before = snapshot(sample.bbs);
  CHILD glimra = sample.run({{"GLIMRA_SHIM_FAIL_READ", std::string("/") + c.file}});
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  EXPECT_NE(glimra.err.find(sample.bbs.glimra + "/" + c.file), std::string::npos) << glimra.err;
  EXPECT_NE(glimra.err.find(std::strerror(EIO)), std::string::npos) << glimra.err;
  const SNAPSHOT after = snapshot(sample.bbs);
  EXPECT_TRUE(after.users == before.users) << "a user was changed";
  EXPECT_TRUE(after.hdr == before.hdr && after.txt == before.txt) << "a message was posted";
}

INSTANTIATE_TEST_SUITE_P(Texts, FailedRead, ::testing::ValuesIn(read_fault_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One traced event: a write or a sync, and the file it went to.
struct EVENT {
  bool sync = false;
  std::string file;  // last path component
};

std::vector<EVENT> write_events(const std::string& strace_out) {
  std::vector<EVENT> events;
  std::istringstream lines(strace_out);
  std::string line;
  while (std::getline(lines, line)) {
    const bool sync = line.rfind("fdatasync(", 0) == 0;
    if (!sync && line.rfind("pwrite64(", 0) != 0) continue;
    const size_t open = line.find('<'), close = line.find('>');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string path = line.substr(open + 1, close - open - 1);
    events.push_back({sync, path.substr(path.rfind('/') + 1)});
  }
  return events;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(CrashOrder, EachWriteIsOnTheDiskBeforeTheWritesThatDependOnIt) {
  if (!file_present("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const int selected = sample.anniversaries();
  ASSERT_GT(selected, 0);
  const std::string out = sample.dir / "strace.out";
  RUN_RESULT r = run_program({"/usr/bin/strace", "-qq", "-y", "-o", out, "-e",
                              "trace=pwrite64,fdatasync", GLIMRA_BIN},
                             sample.bbs.glimra, traced_env(sample.bbs));
  if (r.err.find("PTRACE_TRACEME") != std::string::npos ||
      r.err.find("Operation not permitted") != std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // Whether the last event on a file was its sync (a file never written
  // counts as synced), and each rule broken, counted.
  std::map<std::string, bool> synced;
  auto is_synced = [&](const std::string& file) { return !synced.count(file) || synced[file]; };
  std::map<std::string, int> broken;
  int headers = 0, syncs = 0;
  std::string text_file, header_file;
  for (const EVENT& e : write_events(read_file(out))) {
    if (e.sync) {
      synced[e.file] = true;
      // Of the BBS's files (the reports are synced too).
      if (e.file == "USERS.DAT" || e.file == "MCONF.DAT" ||
          (e.file[0] == 'M' && (ends_with(e.file, ".TXT") || ends_with(e.file, ".HDR"))))
        ++syncs;
      continue;
    }
    if (ends_with(e.file, ".TXT")) {
      if (!is_synced("USERS.DAT")) ++broken["a message before the raise was on the disk"];
      text_file = e.file;
    } else if (ends_with(e.file, ".HDR")) {
      if (!is_synced(text_file)) ++broken["a header before its text was on the disk"];
      if (!is_synced("MCONF.DAT")) ++broken["a header before its number was on the disk"];
      header_file = e.file;
      ++headers;
    } else if (e.file == "USERS.SPM" || e.file == "SYSDAT1.DAT") {
      if (!is_synced(header_file)) ++broken[e.file + " counted a header not on the disk"];
    }
    synced[e.file] = false;
  }
  for (const auto& [rule, times] : broken) ADD_FAILURE() << rule << ": " << times << " time(s)";
  EXPECT_EQ(headers, selected);
  // And once USERS.DAT after the pass, with the counts.
  EXPECT_EQ(syncs, 4 * selected + 1)
      << "the raise, the text, the number and the header of each, then the counts";
}

}  // namespace
