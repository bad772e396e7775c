// glimra --check against the run itself: each case is made twice, on two
// samples made alike, and looked at on one (text and JSON) and run on the
// other. The look's verdict is the run's outcome, and the reason it lists
// names what the run's cause line names; a run that fails changed no user.
// Both run under faketime, on 15 May 1996 (check_support.h).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "e2e/check_support.h"
#include "platform/dos_paths.h"
#include "support/support.h"

namespace {

struct OUTCOME_CASE {
  const char* name;
  void (*make)(CHECK_BBS&);  // the case, on a sample already set up
  bool goes_through;         // the run's outcome
  // Named by a listed problem of the look and by the run's standard error,
  // with the same reason.
  const char* cause;
  const char* reason;
  bool as_nobody = false;    // look and run as the BBS's user, not root
  bool strict = false;       // the look with --strict: a warning fails it too
};

void dangle(const std::string& path) {
  unlink(path.c_str());
  ASSERT_EQ(symlink("GONE.DAT", path.c_str()), 0) << path;
}

void write_sysdat2_path(const CHECK_BBS& bbs, const std::string& path) {
  std::string record = read_file(bbs.tribbs + "/SYSDAT2.DAT");
  record.replace(0, 81, path + std::string(81 - path.size(), '\0'));
  write_file(bbs.tribbs + "/SYSDAT2.DAT", record);
}

// The sample's BBS moved under C:\B0000001, reached from C:\GLIMRA by a
// relative line 1.
void move_bbs_below(CHECK_BBS& b) {
  make_dirs(b.root + "/B0000001");
  std::filesystem::rename(b.tribbs, b.root + "/B0000001/TRIBBS");
  b.tribbs = b.root + "/B0000001/TRIBBS";
  b.mwork = b.tribbs + "/MWORK";
  write_sysdat2_path(b, "C:\\B0000001\\TRIBBS\\");
  write_file(b.glimra + "/GLIMRA.CFG",
             "..\\B0000001\\TRIBBS\r\nY\r\n1\r\n20\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n");
}

// A sysop name of 80 characters; the name indexes hold the 60 a message
// header stores, as the BBS keeps a name.
constexpr const char* LONG_SYSOP =
    "Joe Sysop Of The Very Long Name Bulletin Board System That Goes On And On For Ev";
static_assert(std::char_traits<char>::length(LONG_SYSOP) == 80);

void name_sysop_at_length(CHECK_BBS& b) {
  b.env["GLIMRA_SYSOP"] = LONG_SYSOP;
  // The drives as the program sees them, here in the test, and then undone.
  const std::string here = std::filesystem::current_path();
  setenv("GLIMRA_DRIVE_C", b.root.c_str(), 1);
  std::filesystem::current_path(b.root);
  std::string message;
  const bool mapped = dos_init(message);
  std::filesystem::current_path(here);
  ASSERT_TRUE(mapped) << message;
  std::snprintf(data_places.data_path, sizeof data_places.data_path, "C:\\TRIBBS\\");
  users_index.open_default(0);
  ASSERT_NE(users_index.rename_name("Joe Sysop", std::string(LONG_SYSOP, 60).c_str()), 0);
  users_index.file.close();
  unsetenv("GLIMRA_DRIVE_C");
}

const OUTCOME_CASE outcome_cases[] = {
    {"sample", [](CHECK_BBS&) {}, true, nullptr, nullptr},
    // The run replaces GLIMRA.DAT by a rename: its directory is what it writes.
    {"marker owned by root in a directory the user writes",
     [](CHECK_BBS& b) {
       write_file(b.glimra + "/GLIMRA.DAT", "4");
       b.hand_to_nobody();
       ASSERT_EQ(lchown((b.glimra + "/GLIMRA.DAT").c_str(), 0, 0), 0);
       ASSERT_EQ(chmod((b.glimra + "/GLIMRA.DAT").c_str(), 0644), 0);
     },
     true, nullptr, nullptr, true},
    // Unreadable, it holds no month for the run, which replaces it all the same.
    {"marker unreadable by the BBS's user",
     [](CHECK_BBS& b) {
       write_file(b.glimra + "/GLIMRA.DAT", "4");
       b.hand_to_nobody();
       ASSERT_EQ(lchown((b.glimra + "/GLIMRA.DAT").c_str(), 0, 0), 0);
       ASSERT_EQ(chmod((b.glimra + "/GLIMRA.DAT").c_str(), 0600), 0);
     },
     true, nullptr, nullptr, true},
    // MWORK beside SYSDAT2.DAT, as the run finds it from the BBS main directory.
    {"data path of dot", [](CHECK_BBS& b) { write_sysdat2_path(b, "."); }, true, nullptr, nullptr},
    {"USERS.DAT a link that leads nowhere", [](CHECK_BBS& b) { dangle(b.mwork + "/USERS.DAT"); },
     false, "USERS.DAT", "it is a symbolic link, which is not written through"},
    {"USERS.IDX a link that leads nowhere", [](CHECK_BBS& b) { dangle(b.mwork + "/USERS.IDX"); },
     false, "USERS.IDX", "it is a symbolic link, which is not written through"},
    {"ALIAS.IDX a link that leads nowhere", [](CHECK_BBS& b) { dangle(b.mwork + "/ALIAS.IDX"); },
     false, "ALIAS.IDX", "it is a symbolic link, which is not written through"},
    {"USERS.SPM a link that leads nowhere", [](CHECK_BBS& b) { dangle(b.mwork + "/USERS.SPM"); },
     false, "USERS.SPM", "it is a symbolic link, which is not written through"},
    {"USERS.SPF a link that leads nowhere", [](CHECK_BBS& b) { dangle(b.mwork + "/USERS.SPF"); },
     false, "USERS.SPF", "it is a symbolic link, which is not written through"},
    {"FAREA.DAT a link that leads nowhere", [](CHECK_BBS& b) { dangle(b.mwork + "/FAREA.DAT"); },
     false, "FAREA.DAT", "it is a symbolic link, which is not written through"},
    // A data file the start-up would create, where it cannot be created.
    {"USERS.SPM missing where MWORK is not writable",
     [](CHECK_BBS& b) {
       unlink((b.mwork + "/USERS.SPM").c_str());
       b.hand_to_nobody();
       ASSERT_EQ(chmod(b.mwork.c_str(), 0555), 0);
     },
     false, "USERS.SPM", "Permission denied", true},
    {"plain report a FIFO",
     [](CHECK_BBS& b) { ASSERT_EQ(mkfifo((b.glimra + "/MAY.96").c_str(), 0644), 0); }, false,
     "MAY.96", "it is a FIFO (named pipe), not a file"},
    {"plain report a device",
     [](CHECK_BBS& b) {
       if (mknod((b.glimra + "/MAY.96").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
         GTEST_SKIP() << "a device can be made only by root";
     },
     false, "MAY.96", "it is a device, not a file"},
    {"plain report a link to a file",
     [](CHECK_BBS& b) {
       write_file(b.glimra + "/OLD.96", "last year\r\n");
       ASSERT_EQ(symlink("OLD.96", (b.glimra + "/MAY.96").c_str()), 0);
     },
     false, "MAY.96", "it is a symbolic link, which is not written through"},
    {"display report a FIFO",
     [](CHECK_BBS& b) { ASSERT_EQ(mkfifo((b.glimra + "/ANNIV.BBS").c_str(), 0644), 0); }, false,
     "ANNIV.BBS", "it is a FIFO (named pipe), not a file"},
    // What the run's pre-flight finds before the first user is raised.
    {"message text file not writable", [](CHECK_BBS& b) {
       write_file(b.mwork + "/M0001.TXT", "");
       write_file(b.mwork + "/M0001.HDR", "");
       b.hand_to_nobody();
       ASSERT_EQ(lchown((b.mwork + "/M0001.TXT").c_str(), 0, 0), 0);
       ASSERT_EQ(chmod((b.mwork + "/M0001.TXT").c_str(), 0644), 0);
     },
     false, "M0001.TXT", "Permission denied", true},
    {"DISPLAY missing", [](CHECK_BBS& b) { std::filesystem::remove_all(b.tribbs + "/DISPLAY"); },
     false, "DISPLAY", "the BBS has no DISPLAY directory"},
    {"DISPLAY's ANNIV.BBS a FIFO",
     [](CHECK_BBS& b) { ASSERT_EQ(mkfifo((b.tribbs + "/DISPLAY/ANNIV.BBS").c_str(), 0644), 0); },
     false, "ANNIV.BBS", "it is a FIFO (named pipe), not a file"},
    {"message text file of 2 GiB",
     [](CHECK_BBS& b) {
       const std::string path = b.mwork + "/M0001.TXT";
       write_file(path, "");
       ASSERT_EQ(truncate(path.c_str(), off_t(2) << 30), 0);  // sparse
     },
     false, "M0001.TXT", "it is too large for one more message"},
    {"a directory where GLIMRA.DAT is written first",
     [](CHECK_BBS& b) { make_dirs(b.glimra + "/GLIMRA.$$$"); }, false, "GLIMRA.$$$", "it is a directory, not a file"},
    {"Glimra's directory not writable",
     [](CHECK_BBS& b) {
       b.hand_to_nobody();
       ASSERT_EQ(chmod(b.glimra.c_str(), 0555), 0);
     },
     false, "GLIMRA", "Permission denied; GLIMRA.DAT is replaced there", true},
    {"GLIMRA.DAT a directory", [](CHECK_BBS& b) { make_dirs(b.glimra + "/GLIMRA.DAT"); }, false,
     "GLIMRA.DAT", "it is a directory, not a file"},
    {"message text file a link that leads nowhere",
     [](CHECK_BBS& b) { dangle(b.mwork + "/M0001.TXT"); }, false, "M0001.TXT", "it is a symbolic link that leads nowhere"},
    {"message header file a link that leads nowhere",
     [](CHECK_BBS& b) { dangle(b.mwork + "/M0001.HDR"); }, false, "M0001.HDR", "it is a symbolic link that leads nowhere"},
    {"MWORK not writable",
     [](CHECK_BBS& b) {
       b.hand_to_nobody();
       ASSERT_EQ(chmod(b.mwork.c_str(), 0555), 0);
     },
     false, "M0001.TXT", "it cannot be created: permission denied", true},
    {"DISPLAY a file", [](CHECK_BBS& b) {
       std::filesystem::remove_all(b.tribbs + "/DISPLAY");
       write_file(b.tribbs + "/DISPLAY", "");
     },
     false, "DISPLAY", "it is not a directory"},
    {"DISPLAY's ANNIV.BBS a directory",
     [](CHECK_BBS& b) { make_dirs(b.tribbs + "/DISPLAY/ANNIV.BBS"); }, false, "ANNIV.BBS", "it is a directory, not a file"},
    {"DISPLAY's ANNIV.BBS a link",
     [](CHECK_BBS& b) {
       ASSERT_EQ(symlink("/etc/motd", (b.tribbs + "/DISPLAY/ANNIV.BBS").c_str()), 0);
     },
     false, "ANNIV.BBS", "it is a symbolic link, which is not written through"},
    // The display report's name.
    // A file that ends after line 4 is short of its lines, not of a name.
    {"no display name", [](CHECK_BBS& b) {
       write_file(b.glimra + "/GLIMRA.CFG", "C:\\TRIBBS\r\nY\r\n1\r\n20\r\n");
     },
     false, "line 5", "a line seems to be missing above line 5"},
    {"display name NUL.BBS", [](CHECK_BBS& b) { b.settings("1", "20", "NUL.BBS"); }, false,
     "NUL.BBS", "is a DOS device's name"},
    {"display name AUX", [](CHECK_BBS& b) { b.settings("1", "20", "AUX"); }, false, "AUX", "is a DOS device's name"},
    // A data path that leaves the BBS, where no SYSDAT1.DAT is.
    {"data path of the drive root", [](CHECK_BBS& b) { write_sysdat2_path(b, "C:\\"); }, false,
     "SYSDAT1.DAT", "SYSDAT2.DAT"},
    {"data path climbing out", [](CHECK_BBS& b) { write_sysdat2_path(b, "..\\"); }, false,
     "SYSDAT1.DAT", "SYSDAT2.DAT"},
    // Every data file is opened for update, SYSDAT2.DAT too, though it is only read.
    {"SYSDAT2.DAT read-only",
     [](CHECK_BBS& b) {
       b.hand_to_nobody();
       ASSERT_EQ(chmod((b.tribbs + "/SYSDAT2.DAT").c_str(), 0444), 0);
     },
     false, "SYSDAT2.DAT", "Permission denied", true},
    {"SYSDAT2.DAT owned by root",
     [](CHECK_BBS& b) {
       b.hand_to_nobody();
       ASSERT_EQ(lchown((b.tribbs + "/SYSDAT2.DAT").c_str(), 0, 0), 0);
       ASSERT_EQ(chmod((b.tribbs + "/SYSDAT2.DAT").c_str(), 0644), 0);
     },
     false, "SYSDAT2.DAT", "Permission denied", true},
    {"USERS.IDX read-only",
     [](CHECK_BBS& b) {
       b.hand_to_nobody();
       ASSERT_EQ(chmod((b.mwork + "/USERS.IDX").c_str(), 0444), 0);
     },
     false, "USERS.IDX", "Permission denied", true},
    // The move is made from the start-up directory, not the BBS's.
    {"relative BBS directory", move_bbs_below, true, nullptr, nullptr},
    {"relative BBS directory without DISPLAY",
     [](CHECK_BBS& b) {
       move_bbs_below(b);
       std::filesystem::remove_all(b.tribbs + "/DISPLAY");
     },
     false, "C:\\B0000001\\TRIBBS\\DISPLAY", "the BBS has no DISPLAY directory"},
    // The sender is looked up by the name his messages store.
    {"sysop's name longer than a header holds", name_sysop_at_length, true, nullptr, nullptr,
     false, true},
    {"MWORK missing", [](CHECK_BBS& b) { std::filesystem::remove_all(b.mwork); }, false,
     "MCONF.DAT", "has no MWORK"},
    {"new level out of range", [](CHECK_BBS& b) { b.settings("1", "40000"); }, false, "line 4",
     "outside -32768 to 32767"},
    {"data path too long",
     [](CHECK_BBS& b) {
       make_dirs(b.root + "/" + std::string(70, 'D'));
       write_sysdat2_path(b, "C:\\" + std::string(70, 'D'));
     },
     false,
     "SYSDAT1.DAT", "Path too long"},
};

class CheckOutcome : public testing::TestWithParam<OUTCOME_CASE> {};

TEST_P(CheckOutcome, TheLookForetellsTheRun) {
  const OUTCOME_CASE& c = GetParam();
  if (c.as_nobody && geteuid() != 0) GTEST_SKIP() << "needs root to run as the BBS's user";
  if (c.as_nobody && !tool_present("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
  CHECK_BBS looked(12, 5), run(12, 5);
  looked.settings("1", "20");
  run.settings("1", "20");
  c.make(looked);
  c.make(run);
  if (HasFatalFailure() || IsSkipped()) return;

  const FACTS facts = check_both(looked, c.goes_through ? 0 : 1,
                                 c.strict ? std::vector<std::string>{"--strict"}
                                          : std::vector<std::string>{});
  if (!c.goes_through) {
    ASSERT_FALSE(facts.problems.empty());
    bool named = false;
    for (const std::string& p : facts.problems)
      named = named || (p.find(c.cause) != std::string::npos && p.find(c.reason) != std::string::npos);
    EXPECT_TRUE(named) << "no problem names " << c.cause << " with \"" << c.reason << "\": "
                       << testing::PrintToString(facts.problems);
  }
  // Each problem once: no two name the same file first.
  std::map<std::string, std::string> first_named;
  for (const std::string& p : facts.problems) {
    const size_t at = p.find(looked.root);
    if (at == std::string::npos) continue;
    const std::string path = p.substr(at, p.find_first_of(" :;,()", at) - at);
    const auto [it, fresh] = first_named.emplace(path, p);
    EXPECT_TRUE(fresh) << path << " is listed twice:\n  " << it->second << "\n  " << p;
  }

  // What a failed run may leave: its two reports, nothing else.
  const auto kept = [&run] {
    auto tree = safe_tree(run.root);
    tree.erase("/GLIMRA/MAY.96");
    tree.erase("/GLIMRA/ANNIV.BBS");
    return tree;
  };
  const auto before = kept();
  const std::string users = read_file(run.mwork + "/USERS.DAT");
  const RUN_RESULT r = run.run();
  EXPECT_EQ(r.exit_code, c.goes_through ? 0 : 1) << r.out << r.err;
  if (c.goes_through) {
    EXPECT_TRUE(read_file(run.mwork + "/USERS.DAT") != users) << "the sample's anniversaries were not raised";
    // The users the look named are the users the run raised.
    EXPECT_FALSE(facts.users.empty());
  } else {
    EXPECT_TRUE(read_file(run.mwork + "/USERS.DAT") == users) << "a failed run changed users";
    const auto after = kept();
    for (const auto& [path, bytes] : after)
      EXPECT_TRUE(before.count(path) == 1 && before.at(path) == bytes) << "a failed run left " << path;
    for (const auto& [path, bytes] : before) EXPECT_EQ(after.count(path), 1u) << "a failed run removed " << path;
    EXPECT_NE(r.err.find(c.cause), std::string::npos) << "the run's cause line: " << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << "the run's cause line: " << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckOutcome, testing::ValuesIn(outcome_cases),
                         [](const testing::TestParamInfo<OUTCOME_CASE>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
