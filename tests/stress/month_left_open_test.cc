// GLIMRA.DAT after a run: put back exactly as it was when the run ended
// before its pass changed a user, kept with this month once one was changed
// or the pass went through. The program with short open retries, so that a
// file that cannot be opened ends the run in a second or two.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "e2e/e2e_bbs.h"
#include "stress/stress_support.h"

namespace {

// `shim`: settings of the file-system shim, preloaded when there are any.
RUN_RESULT run_short_retry(const SMALL_BBS& bbs, const char* date = "1996-05-15 10:00:00",
                           const std::map<std::string, std::string>& shim = {}) {
  std::map<std::string, std::string> env = {{"GLIMRA_DRIVE_C", bbs.tree.root.path},
                                            {"GLIMRA_PAUSE_SCALE", "0"},
                                            {"GLIMRA_BBS", "Test BBS"},
                                            {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  if (!shim.empty()) env["LD_PRELOAD"] = GLIMRA_FS_SHIM;
  for (const auto& [k, v] : shim) env[k] = v;
  return run_program({"/usr/bin/faketime", "-f", date, GLIMRA_SHORT_RETRY_BIN}, bbs.tree.glimra,
                     env);
}

struct MARKER {
  const char* name;
  const char* bytes;  // null: no GLIMRA.DAT
  mode_t mode;
};

const MARKER markers[] = {
    {"absent", nullptr, 0},
    {"last_month", "4", 0644},
    {"untidy_and_private", "12\r\n\x1a", 0600},
};

struct FAILURE {
  const char* name;
  void (*prepare)(SMALL_BBS&);
};

const FAILURE startup_failures[] = {
    {"settings_missing", [](SMALL_BBS& b) { unlink((b.tree.glimra + "/GLIMRA.CFG").c_str()); }},
    {"settings_number_too_big",
     [](SMALL_BBS& b) { b.tree.settings("C:\\TRIBBS\nY\n1\n70000\nANNIV.BBS\nY\n@X0E\n@X0B\n"); }},
    {"display_name_refused",
     [](SMALL_BBS& b) { b.tree.settings("C:\\TRIBBS\nY\n1\n20\nGLIMRA.CFG\nY\n@X0E\n@X0B\n"); }},
    {"message_text_missing",
     [](SMALL_BBS& b) { unlink((b.tree.glimra + "/GLIMRA.TXT").c_str()); }},
    {"message_text_unreadable",
     [](SMALL_BBS& b) {
       unlink((b.tree.glimra + "/GLIMRA.TXT").c_str());
       make_dirs(b.tree.glimra + "/GLIMRA.TXT");
     }},
    {"bbs_directory_missing",
     [](SMALL_BBS& b) { unlink((b.tree.tribbs + "/TTPROT.EXE").c_str()); }},
    {"data_path_file_missing",
     [](SMALL_BBS& b) { unlink((b.tree.tribbs + "/SYSDAT2.DAT").c_str()); }},
    {"system_record_damaged",
     [](SMALL_BBS& b) { write_file(b.tree.tribbs + "/SYSDAT1.DAT", std::string(100, 'x')); }},
    {"data_file_cannot_be_opened",
     [](SMALL_BBS& b) {
       unlink((b.mwork + "/USERS.SPF").c_str());
       make_dirs(b.mwork + "/USERS.SPF");
     }},
    {"conference_invalid",
     [](SMALL_BBS& b) { b.tree.settings("C:\\TRIBBS\nY\n9\n20\nANNIV.BBS\nY\n@X0E\n@X0B\n"); }},
};

struct MARKER_STATE {
  bool present = false;
  std::string bytes;
  mode_t mode = 0;
};

MARKER_STATE marker_state(const SMALL_BBS& bbs) {
  MARKER_STATE state;
  struct stat st;
  const std::string path = bbs.tree.glimra + "/GLIMRA.DAT";
  if (lstat(path.c_str(), &st) != 0) return state;
  state.present = true;
  state.bytes = read_file(path);
  state.mode = st.st_mode & 07777;
  return state;
}

void set_marker(const SMALL_BBS& bbs, const MARKER& marker) {
  if (marker.bytes == nullptr) return;
  const std::string path = bbs.tree.glimra + "/GLIMRA.DAT";
  write_file(path, marker.bytes);
  ASSERT_EQ(chmod(path.c_str(), marker.mode), 0);
}

TEST(MonthLeftOpen, EveryStartUpFailurePutsTheMarkerBackAsItWas) {
  for (const FAILURE& failure : startup_failures) {
    for (const MARKER& marker : markers) {
      SCOPED_TRACE(std::string(failure.name) + ", marker " + marker.name);
      SMALL_BBS bbs;
      failure.prepare(bbs);
      set_marker(bbs, marker);
      const std::string users_before = read_file(bbs.mwork + "/USERS.DAT");
      RUN_RESULT result = run_short_retry(bbs);
      EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
      EXPECT_EQ(read_file(bbs.mwork + "/USERS.DAT"), users_before) << "a user was changed";
      const MARKER_STATE after = marker_state(bbs);
      EXPECT_EQ(after.present, marker.bytes != nullptr);
      if (marker.bytes != nullptr) {
        EXPECT_EQ(after.bytes, marker.bytes);
        EXPECT_EQ(after.mode, marker.mode);
      }
      EXPECT_FALSE(file_present(bbs.tree.glimra + "/GLIMRA.$$$")) << "a temporary file stayed";
    }
  }
}

// Each user's level date and level: what a raise changes and a put-back
// gives back (the write of either clears the record's unused bits as every
// write does).
std::string levels_of(const std::string& users) {
  std::string levels;
  for (size_t at = 0; at + 1024 <= users.size(); at += 1024)
    levels += users.substr(at + 382, 9) + users.substr(at + 408, 2);
  return levels;
}

// Once the pass has changed a user for good, or has gone through, the month
// stays marked whatever ends the run; a user put back changed nothing.
TEST(MonthLeftOpen, KeptOnceAUserWasChangedOrThePassWentThrough) {
  struct CASE {
    const char* name;
    const char* date;
    void (*prepare)(SMALL_BBS&);
    std::map<std::string, std::string> shim;
    int exit_code;
    const char* marker;
    bool users_changed;
  } cases[] = {
      // The batch's messages are in; the sync of the raises and counts after
      // them fails: nobody is put back, and the next start finishes.
      {"raises_sync_fails_after_the_messages", "1996-05-15 10:00:00", [](SMALL_BBS&) {},
       {{"GLIMRA_SHIM_FAIL_SYNC", "USERS.DAT"}, {"GLIMRA_SHIM_SYNC_FAILS", "1"}}, 1, "5", true},
      // The batch's text sync fails: all its users put back, nobody changed.
      {"posting_fails_at_the_first_user", "1996-05-15 10:00:00", [](SMALL_BBS&) {},
       {{"GLIMRA_SHIM_FAIL_SYNC", "M0001.TXT"}}, 1, "4", false},
      // Found before the pass: nobody changed.
      {"header_file_a_directory", "1996-05-15 10:00:00",
       [](SMALL_BBS& b) { make_dirs(b.mwork + "/M0001.HDR"); }, {}, 1, "4", false},
      {"display_directory_missing", "1996-05-15 10:00:00",
       [](SMALL_BBS& b) { std::filesystem::remove_all(b.tree.tribbs + "/DISPLAY"); }, {}, 1, "4",
       false},
      {"nobody_to_raise_this_month", "1996-03-15 10:00:00", [](SMALL_BBS&) {}, {}, 0, "3", false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SMALL_BBS bbs;
    c.prepare(bbs);
    set_marker(bbs, markers[1]);
    const std::string users_before = read_file(bbs.mwork + "/USERS.DAT");
    RUN_RESULT result = run_short_retry(bbs, c.date, c.shim);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.out << result.err;
    EXPECT_EQ(levels_of(read_file(bbs.mwork + "/USERS.DAT")) != levels_of(users_before),
              c.users_changed);
    EXPECT_EQ(read_file(bbs.tree.glimra + "/GLIMRA.DAT"), c.marker);
    EXPECT_FALSE(file_present(bbs.tree.glimra + "/GLIMRA.$$$"));
  }
}

constexpr const char* MARKER_WORDS =
    "glimra: Unable to write GLIMRA.DAT (it marks the month as done), so nothing was changed: ";

// GLIMRA.DAT is all that stops a second run from raising and messaging the
// same users again: when it cannot be written the run does nothing.
TEST(MonthLeftOpen, AMarkerThatCannotBeWrittenEndsTheRunBeforeAnythingChanges) {
  struct CASE {
    const char* name;
    const char* directory;  // made in Glimra's directory
    std::map<std::string, std::string> shim;
    // The journal of the month begun is written first, beside the marker:
    // a directory that cannot be synced fails it before the marker.
    const char* words;
  } cases[] = {
      {"marker_a_directory", "GLIMRA.DAT", {}, MARKER_WORDS},
      {"temporary_a_directory", "GLIMRA.$$$", {}, MARKER_WORDS},
      {"new_marker_not_synced", nullptr, {{"GLIMRA_SHIM_FAIL_SYNC", "GLIMRA.$$$"}}, MARKER_WORDS},
      {"directory_not_synced", nullptr, {{"GLIMRA_SHIM_FAIL_SYNC", "/GLIMRA"}},
       "GLIMRA.JNL cannot be written (the disk could not be read or written): it lets the next "
       "start finish a month cut short, so nothing was changed"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SMALL_BBS bbs;
    set_marker(bbs, markers[1]);
    if (c.directory != nullptr) {
      unlink((bbs.tree.glimra + "/" + c.directory).c_str());
      make_dirs(bbs.tree.glimra + "/" + c.directory);
    }
    const std::string users_before = read_file(bbs.mwork + "/USERS.DAT");
    RUN_RESULT result = run_short_retry(bbs, "1996-05-15 10:00:00", c.shim);
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_NE(result.err.find(c.words), std::string::npos) << result.err;
    EXPECT_FALSE(file_present(bbs.tree.glimra + "/GLIMRA.JNL"));
    EXPECT_EQ(read_file(bbs.mwork + "/USERS.DAT"), users_before);
    EXPECT_FALSE(file_present(bbs.tree.glimra + "/MAY.96")) << "a report was begun";
    if (c.directory == nullptr || std::string(c.directory) != "GLIMRA.DAT") {
      EXPECT_EQ(read_file(bbs.tree.glimra + "/GLIMRA.DAT"), "4");
    }
  }
}

// A temporary file that a kill left beside the marker, even a link to a file
// elsewhere, is replaced, never written through.
TEST(MonthLeftOpen, ALeftoverTemporaryFileIsNotFollowed) {
  SMALL_BBS bbs;
  const std::string victim = bbs.tree.root / "precious";
  write_file(victim, "keep me");
  ASSERT_EQ(symlink(victim.c_str(), (bbs.tree.glimra + "/GLIMRA.$$$").c_str()), 0);
  RUN_RESULT result = run_short_retry(bbs);
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(read_file(bbs.tree.glimra + "/GLIMRA.DAT"), "5");
  EXPECT_EQ(read_file(victim), "keep me");
  EXPECT_FALSE(file_present(bbs.tree.glimra + "/GLIMRA.$$$"));
}

// Killed before each call that changes a file, from the marker's rewrite to
// its putting back: GLIMRA.DAT always holds the old month or the new one.
TEST(MonthLeftOpen, AKillAtAnyMomentLeavesTheOldMonthOrTheNew) {
  const std::string old_month = "4";
  const std::string new_month = std::to_string(stress::calendar_now().month);
  std::set<std::string> seen;
  for (long k = 0; k < 200; ++k) {
    SCOPED_TRACE("killed before file-changing call " + std::to_string(k));
    SMALL_BBS bbs;
    unlink((bbs.tree.glimra + "/GLIMRA.TXT").c_str());  // so the marker is put back
    write_file(bbs.tree.glimra + "/GLIMRA.DAT", old_month);
    stress::SPAWN_OPTIONS options;
    options.cwd = bbs.tree.glimra;
    options.env = {{"GLIMRA_DRIVE_C", bbs.tree.root.path},
                   {"GLIMRA_PAUSE_SCALE", "0"},
                   {"ASAN_OPTIONS", "detect_leaks=0"}};
    options.traced = true;
    stress::CHILD glimra = stress::spawn({GLIMRA_BIN}, options);
    stress::run_traced(glimra, -1, nullptr, k);
    if (glimra.exit_code == 124) GTEST_SKIP() << "ptrace is not permitted on this host";
    const std::string marker = read_file(bbs.tree.glimra + "/GLIMRA.DAT");
    EXPECT_TRUE(marker == old_month || marker == new_month) << "GLIMRA.DAT holds \"" << marker << "\"";
    seen.insert(marker);
    if (glimra.signal != SIGKILL) {
      EXPECT_EQ(glimra.exit_code, 1) << glimra.out;
      EXPECT_EQ(marker, old_month) << "the run that was not killed put the marker back";
      break;
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{old_month, new_month})) << "the kills missed the rewrite";
}

}  // namespace
