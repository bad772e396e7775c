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
  explicit SAMPLE(int users = 200) {
    made = make_sample(dir.path, users, 3, 5);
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

// One traced event: a write or a sync, the file it went to, and where a
// write went.
struct EVENT {
  bool sync = false;
  std::string file;  // last path component
  long long offset = -1;
  long long written = 0;  // what a write returned
};

std::vector<EVENT> write_events(const std::string& strace_out) {
  std::vector<EVENT> events;
  std::istringstream lines(strace_out);
  std::string line;
  while (std::getline(lines, line)) {
    const bool sync = line.rfind("fdatasync(", 0) == 0 || line.rfind("fsync(", 0) == 0;
    if (!sync && line.rfind("pwrite64(", 0) != 0) continue;
    const size_t open = line.find('<'), close = line.find('>');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string path = line.substr(open + 1, close - open - 1);
    EVENT e{sync, path.substr(path.rfind('/') + 1)};
    // pwrite64(fd<path>, buffer, length, offset) = result
    const size_t result = line.rfind(") = ");
    const size_t comma = result == std::string::npos ? result : line.rfind(", ", result);
    if (!sync && comma != std::string::npos) {
      e.offset = std::atoll(line.substr(comma + 2, result - comma - 2).c_str());
      e.written = std::atoll(line.substr(result + 4).c_str());
    }
    events.push_back(e);
  }
  return events;
}

// The most postings whose syncs are made together.
constexpr int BATCH = 32;

// What one batch of postings wrote and synced, from its first raise to the
// sync of its last count.
struct BATCH_SEEN {
  int raises = 0, texts = 0, headers = 0, header_writes = 0, marks = 0;
  std::map<std::string, int> syncs;  // by file
};

// The batch's order, as a power cut would leave it: a header never points at
// a text or carries a number not on the disk; a count is never made for a
// header, or before the journal's marks that keep it from being made twice,
// not on the disk; each batch's raises and counts are on the disk before the
// next batch begins, and each of its seven files is synced once.
TEST(CrashOrder, EachWriteIsOnTheDiskBeforeTheWritesThatDependOnIt) {
  if (!file_present("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  SAMPLE sample(1000);  // more anniversary users than one batch holds
  ASSERT_EQ(sample.made, "");
  const RUN_FACTS facts(sample.bbs);
  const int selected = int(facts.anniversary.size());
  ASSERT_EQ(selected, sample.anniversaries());
  ASSERT_GT(selected, BATCH);
  ASSERT_GT(facts.sysop_number, 0);
  ASSERT_EQ(facts.anniversary.count(facts.sysop_number), 0u);
  const long long sender_at = (facts.sysop_number - 1) * 1024LL;
  const std::string out = sample.dir / "strace.out";
  RUN_RESULT r = run_program({"/usr/bin/strace", "-qq", "-y", "-o", out, "-e",
                              "trace=pwrite64,fdatasync,fsync", GLIMRA_BIN},
                             sample.bbs.glimra, traced_env(sample.bbs));
  if (r.err.find("PTRACE_TRACEME") != std::string::npos ||
      r.err.find("Operation not permitted") != std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  const std::string text_file = BBS::name_of(facts.settings.conference, "TXT");
  const std::string header_file = BBS::name_of(facts.settings.conference, "HDR");
  const std::vector<std::string> batch_files = {text_file,   "MCONF.DAT", header_file,
                                                "GLIMRA.JNL", "USERS.DAT", "USERS.SPM",
                                                "SYSDAT1.DAT"};
  // Whether the last event on a file was its sync (a file never written
  // counts as synced), and each rule broken, counted.
  std::map<std::string, bool> synced;
  auto is_synced = [&](const std::string& file) { return !synced.count(file) || synced[file]; };
  std::map<std::string, int> broken;
  std::vector<BATCH_SEEN> batches;
  std::map<std::string, int> outside;  // syncs of the batch files outside any batch
  bool open = false, posting = false;  // a batch begun; its texts begun
  for (const EVENT& e : write_events(read_file(out))) {
    const bool batch_file =
        std::find(batch_files.begin(), batch_files.end(), e.file) != batch_files.end();
    if (e.sync) {
      synced[e.file] = true;
      if (!batch_file) continue;
      if (open) ++batches.back().syncs[e.file];
      else ++outside[e.file];
      // The last of sync_counts(): the batch is done.
      if (posting && e.file == "SYSDAT1.DAT") open = posting = false;
      continue;
    }
    const bool raise = e.file == "USERS.DAT" && e.offset != sender_at;
    const bool count = e.file == "USERS.SPM" || e.file == "SYSDAT1.DAT" ||
                       (e.file == "USERS.DAT" && e.offset == sender_at);
    if (raise) {
      if (e.offset < 0 || e.offset % 1024 != 0 ||
          !facts.anniversary.count(int(e.offset / 1024) + 1))
        ++broken["a write to a user who is not of the month"];
      if (posting) ++broken["a raise while a batch's messages were posted"];
      if (!open) {
        for (const char* f : {"USERS.DAT", "USERS.SPM", "SYSDAT1.DAT"})
          if (!is_synced(f)) ++broken[std::string("a batch begun before ") + f + " was on the disk"];
        batches.emplace_back();
        open = true;
      }
      ++batches.back().raises;
    } else if (e.file == text_file) {
      if (!open) ++broken["a text without a raise before it"];
      else ++batches.back().texts;
      posting = true;
    } else if (e.file == header_file) {
      if (!is_synced(text_file)) ++broken["a header before its text was on the disk"];
      if (!is_synced("MCONF.DAT")) ++broken["a header before its number was on the disk"];
      if (posting) {
        batches.back().headers += int(e.written / 1024);
        ++batches.back().header_writes;
      }
    } else if (e.file == "GLIMRA.JNL" && posting) {
      // The marks that the counts were begun.
      if (!is_synced(header_file)) ++broken["the journal's marks before the headers were on the disk"];
      ++batches.back().marks;
    } else if (count) {
      if (!is_synced(header_file)) ++broken[e.file + " counted a header not on the disk"];
      if (!is_synced("GLIMRA.JNL")) ++broken[e.file + " counted before the journal's marks were on the disk"];
      if (!posting) ++broken[e.file + " counted outside a batch's posting"];
    }
    synced[e.file] = false;
  }
  for (const auto& [rule, times] : broken) ADD_FAILURE() << rule << ": " << times << " time(s)";

  // Full batches, the last one with the rest; each of its files synced once.
  const int expected_batches = (selected + BATCH - 1) / BATCH;
  ASSERT_EQ(int(batches.size()), expected_batches);
  int headers = 0, syncs = 0;
  for (size_t b = 0; b < batches.size(); ++b) {
    const BATCH_SEEN& seen = batches[b];
    const int size = b + 1 < batches.size() ? BATCH : selected - BATCH * int(b);
    SCOPED_TRACE("batch " + str(long(b + 1)) + " of " + str(long(batches.size())));
    EXPECT_EQ(seen.raises, size);
    EXPECT_EQ(seen.texts, size);
    EXPECT_EQ(seen.headers, size);
    EXPECT_EQ(seen.header_writes, 1) << "a batch's headers in one write, kept or lost whole";
    EXPECT_EQ(seen.marks, 1) << "the journal's marks of a batch in one write";
    for (const std::string& f : batch_files) EXPECT_EQ(seen.syncs.count(f) ? seen.syncs.at(f) : 0, 1) << f;
    headers += seen.headers;
    for (const auto& [f, n] : seen.syncs) syncs += n;
  }
  EXPECT_EQ(headers, selected);
  // Outside the batches, the run's own sync of the counts after the pass.
  EXPECT_EQ(outside, (std::map<std::string, int>{{"USERS.DAT", 1}, {"USERS.SPM", 1}, {"SYSDAT1.DAT", 1}}));
  for (const auto& [f, n] : outside) syncs += n;
  EXPECT_EQ(syncs, 7 * expected_batches + 3)
      << "7 a batch (text, number, headers, journal marks, raises and sender's count, "
         "recipients' counts, BBS count), and 3 for the counts after the pass";
}

}  // namespace
