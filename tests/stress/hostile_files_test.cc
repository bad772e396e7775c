// glimra among files a careful sysop, a broken disk or an attacker with write
// access to a BBS directory may leave: a full disk at the report flush,
// read-only leftovers, FIFOs, directories and links to devices or to files
// outside the BBS, files too long to count, a root run, closed standard
// descriptors. Each time: the run ends with a reason (or goes through), never
// hangs, and writes nothing it should not.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "stress/stress_support.h"

namespace {

using namespace stress;

constexpr int NOBODY = 65534;
// A frozen clock: two runs on copies of one sample give the same bytes.
constexpr const char* FAKE_NOW = "1996-05-15 10:00:00";
constexpr const char* PLAIN = "MAY.96";
const std::string LAST_MONTH = "last month's report\r\n";

std::set<std::string> file_names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

std::string screen(const CHILD& child) { return screen_words(child.out); }

std::map<std::string, std::string> run_env(const BBS& bbs) {
  auto env = glimra_env(bbs);
  env["ASAN_OPTIONS"] = "verify_asan_link_order=0";  // faketime preloads first
  return env;
}

// A sample BBS of 60 users with anniversaries in May 1996, and a copy of
// last month's display report in the BBS's DISPLAY directory.
struct SAMPLE {
  TEMP_DIR dir;
  BBS bbs{dir.path};
  std::string made;
  SAMPLE() {
    RUN_RESULT r = run_program({"/usr/bin/faketime", "-f", FAKE_NOW, GLIMRA_BBS_BIN, "init",
                                dir.path, "--users", "60", "--conferences", "2", "--seed", "5"},
                               dir.path, run_env(bbs));
    if (r.exit_code != 0) made = "glimra-bbs init failed: " + r.err;
    write_file(display_copy(), LAST_MONTH);
  }
  std::string display_copy() const { return bbs.tribbs + "/DISPLAY/ANNIV.BBS"; }
  // Bounded: a run that retried what cannot clear would be killed here.
  CHILD run(SPAWN_OPTIONS options = {}, const std::string& program = GLIMRA_BIN) const {
    if (options.cwd.empty()) options.cwd = bbs.glimra;
    for (const auto& [k, v] : run_env(bbs)) options.env[k] = v;
    CHILD glimra = spawn({"/usr/bin/faketime", "-f", FAKE_NOW, program}, options);
    finish(glimra, 40);
    return glimra;
  }
  void set_display_name(const std::string& dir_path, const std::string& name) const {
    std::istringstream in(read_file(bbs.glimra + "/GLIMRA.CFG"));
    std::string line, out;
    for (int n = 1; std::getline(in, line); ++n) out += (n == 5 ? name + "\r" : line) + "\n";
    write_file(dir_path + "/GLIMRA.CFG", out);
  }
};

bool contains(const std::string& text, const std::string& words) {
  return text.find(words) != std::string::npos;
}

// The first `length` bytes: the files here may be sparse and gigabytes long.
std::string read_prefix(const std::string& path, size_t length) {
  std::string bytes(length, '\0');
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return "";
  ssize_t got = pread(fd, bytes.data(), length, 0);
  close(fd);
  bytes.resize(got < 0 ? 0 : size_t(got));
  return bytes;
}

// ------------------------------------------------------ the disk fills up

// Glimra's directory on a small file system of its own, filled to the page.
struct SMALL_DISK {
  std::string path;
  bool mounted = false;
  std::string why_not;
  // Mounted over dir, holding again the files named in `kept`.
  SMALL_DISK(const std::string& dir, std::initializer_list<const char*> kept) : path(dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : kept) files.emplace_back(dir + "/" + name, read_file(dir + "/" + name));
    if (geteuid() != 0) {
      why_not = "mounting a small file system needs root";
      return;
    }
    if (mount("glimra-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0) {
      why_not = std::string("cannot mount a tmpfs here: ") + strerror(errno);
      return;
    }
    mounted = true;
    for (const auto& [file, bytes] : files) write_file(file, bytes);
  }
  ~SMALL_DISK() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
  // Fills the disk, then gives back `pages` pages.
  bool fill_leaving(long pages) const {
    const std::string filler = path + "/FILLER";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    std::string chunk(4096, 'f');
    off_t size = 0;
    while (write(fd, chunk.data(), chunk.size()) == ssize_t(chunk.size())) size += off_t(chunk.size());
    bool ok = ftruncate(fd, size - off_t(pages) * 4096) == 0;
    close(fd);
    struct statvfs vfs;
    return ok && statvfs(path.c_str(), &vfs) == 0 && long(vfs.f_bavail) == pages;
  }
};

struct FULL_DISK_CASE {
  const char* name;
  long free_pages;      // GLIMRA.DAT takes one, GLIMRA.JNL two while it is replaced, a report of this sample one each
  bool display_whole;  // the display report fitted (and was moved)
};

const FULL_DISK_CASE full_disk_cases[] = {
    // With no room for either report there is none for the journal's
    // second writing either: the run then ends before any change (above).
    {"room_for_the_marker_journal_and_one_report", 3, true},
};

// No room for GLIMRA.DAT, nor for the journal written before it: nothing
// would stop a second run this month, so the run does nothing at all.
TEST(FullDisk, NoRoomForTheMarkerEndsTheRunBeforeAnythingChanges) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  SMALL_DISK disk(bbs.glimra, {"GLIMRA.CFG", "GLIMRA.TXT"});
  if (!disk.mounted) GTEST_SKIP() << disk.why_not;
  ASSERT_TRUE(disk.fill_leaving(0));
  const SNAPSHOT before = snapshot(bbs);
  CHILD glimra = sample.run();
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  EXPECT_TRUE(contains(screen(glimra), "Unable to write GLIMRA.JNL, the journal of the month's run."))
      << glimra.out;
  EXPECT_TRUE(contains(glimra.err, "GLIMRA.JNL cannot be written (the disk is full): it lets the "
                                   "next start finish a month cut short, so nothing was changed"))
      << glimra.err;
  EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.JNL"));
  const SNAPSHOT after = snapshot(bbs);
  EXPECT_EQ(after.users, before.users);
  EXPECT_EQ(after.hdr, before.hdr);
  EXPECT_FALSE(file_present(bbs.glimra + "/GLIMRA.DAT"));
  EXPECT_FALSE(file_present(bbs.glimra + "/" + PLAIN));
}

class FullDisk : public ::testing::TestWithParam<FULL_DISK_CASE> {};

TEST_P(FullDisk, AReportNotWrittenWholeIsNamedNeverMovedAndTheRunFails) {
  const FULL_DISK_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  SMALL_DISK disk(bbs.glimra, {"GLIMRA.CFG", "GLIMRA.TXT"});
  if (!disk.mounted) GTEST_SKIP() << disk.why_not;
  ASSERT_TRUE(disk.fill_leaving(c.free_pages));
  const SNAPSHOT before = snapshot(bbs);
  const std::string before_headers = read_file(bbs.hdr(1));

  CHILD glimra = sample.run();
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  const std::string words = screen(glimra);
  EXPECT_TRUE(contains(words, std::string("Unable to write ") + PLAIN + " whole: the disk is full"))
      << glimra.out;
  EXPECT_TRUE(contains(glimra.err, bbs.glimra + "/" + PLAIN + " was not written whole: the disk is full"))
      << glimra.err;
  // The month went through: users raised and messaged, whatever the reports.
  EXPECT_TRUE(read_file(bbs.mwork + "/USERS.DAT") != before.users) << "nobody was raised";
  EXPECT_GT(read_file(bbs.hdr(1)).size(), before_headers.size());
  if (c.display_whole) {
    const std::string moved = read_file(sample.display_copy());
    EXPECT_NE(moved.find("@X08@PAUSE@\r\n"), std::string::npos) << moved;
    EXPECT_FALSE(contains(words, "ANNIV.BBS was not moved"));
  } else {
    EXPECT_TRUE(contains(words, "Unable to write ANNIV.BBS whole: the disk is full")) << glimra.out;
    EXPECT_TRUE(contains(words, "ANNIV.BBS was not moved: the BBS keeps its last copy.")) << glimra.out;
    EXPECT_EQ(read_file(sample.display_copy()), LAST_MONTH);
  }
}

INSTANTIATE_TEST_SUITE_P(Reports, FullDisk, ::testing::ValuesIn(full_disk_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------ a read-only leftover report

class ReadOnlyReport : public ::testing::TestWithParam<const char*> {};

// Root writes whatever the permissions say, so the run is made as nobody.
TEST_P(ReadOnlyReport, StopsTheRunBeforeAnythingChanges) {
  const std::string name = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const std::string leftover = bbs.glimra + "/" + name;
  write_file(leftover, LAST_MONTH);
  ASSERT_EQ(chmod(leftover.c_str(), 0444), 0);
  SPAWN_OPTIONS options;
  const std::string program = as_bound_user(sample.dir.path, GLIMRA_BIN, NOBODY, options);
  ASSERT_NE(program, "");
  const SNAPSHOT before = snapshot(bbs);
  CHILD glimra = sample.run(options, program);
  if (glimra.exit_code == 125) GTEST_SKIP() << "cannot run as user " << NOBODY;
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  EXPECT_TRUE(contains(screen(glimra), "Unable to create " + name + ": permission denied"))
      << glimra.out;
  EXPECT_TRUE(contains(glimra.err, leftover + " cannot be created: permission denied")) << glimra.err;
  const SNAPSHOT now = snapshot(bbs);
  EXPECT_TRUE(now.users == before.users) << "a user was changed";
  EXPECT_TRUE(now.hdr == before.hdr) << "a message was posted";
  EXPECT_EQ(read_file(leftover), LAST_MONTH);
  EXPECT_EQ(read_file(sample.display_copy()), LAST_MONTH);
}

INSTANTIATE_TEST_SUITE_P(Reports, ReadOnlyReport, ::testing::Values("ANNIV.BBS", PLAIN),
                         [](const auto& info) {
                           return std::string(info.param[0] == 'A' ? "display" : "plain");
                         });

// ------------------------------------- a display name that is not its own

struct NAME_CASE {
  const char* name;
  const char* display_name;
  bool in_bbs_dir;         // Glimra's directory is the BBS main directory
  const char* kept;        // a BBS file under TRIBBS that must stay as it is
  const char* reason;
};

const NAME_CASE name_cases[] = {
    {"system_file", "SYSDAT2.DAT", true, "SYSDAT2.DAT", "is the name of one of the BBS's files"},
    {"program_marker", "ttprot.exe", true, "TTPROT.EXE", "is the name of one of the BBS's files"},
    {"node_file", "NODE.DAT", true, "NODE.DAT", "is the name of one of the BBS's files"},
    // Another name for the same file.
    {"linked_system_file", "LINKED.BBS", true, "SYSDAT2.DAT", "is the name of one of the BBS's files"},
    {"long_name", "ANNIVERSARY.BB", false, nullptr, "is not a DOS file name"},
    {"long_extension", "ANNIV.BBSX", false, nullptr, "is not a DOS file name"},
};

class DisplayName : public ::testing::TestWithParam<NAME_CASE> {};

TEST_P(DisplayName, IsRefusedAndNothingIsWritten) {
  const NAME_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const std::string home = c.in_bbs_dir ? bbs.tribbs : bbs.glimra;
  if (c.in_bbs_dir)
    std::filesystem::copy_file(bbs.glimra + "/GLIMRA.TXT", home + "/GLIMRA.TXT");
  if (std::string(c.display_name) == "LINKED.BBS") {
    ASSERT_EQ(link((bbs.tribbs + "/SYSDAT2.DAT").c_str(), (bbs.tribbs + "/LINKED.BBS").c_str()), 0);
  }
  sample.set_display_name(home, c.display_name);
  const std::string kept = c.kept ? read_file(bbs.tribbs + "/" + c.kept) : "";
  const std::set<std::string> files_before = file_names(home);
  const SNAPSHOT before = snapshot(bbs);

  SPAWN_OPTIONS options;
  options.cwd = home;
  CHILD glimra = sample.run(options);
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  EXPECT_TRUE(contains(screen(glimra), std::string("GLIMRA.CFG line 5: \"") + c.display_name + "\" " +
                                           c.reason))
      << glimra.out;
  EXPECT_TRUE(contains(glimra.err, c.reason)) << glimra.err;
  if (c.kept) {
    EXPECT_EQ(read_file(bbs.tribbs + "/" + c.kept), kept);
  }
  std::set<std::string> files_after = file_names(home);
  files_after.erase("GLIMRA.DAT");  // the run marker is the marker's business
  std::set<std::string> expected = files_before;
  expected.erase("GLIMRA.DAT");
  EXPECT_EQ(files_after, expected);
  EXPECT_TRUE(snapshot(bbs).users == before.users) << "a user was changed";
}

INSTANTIATE_TEST_SUITE_P(Settings, DisplayName, ::testing::ValuesIn(name_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------- a start-up directory too deep for DOS

// Its DOS path would not fit the 80 characters the run keeps: it could never
// return there, and would move a file of the same name from the BBS instead.
TEST(HomeDirectory, WhoseDosPathIsTooLongStopsTheRunBeforeAnythingIsWritten) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const std::string deep = bbs.glimra + "/" + std::string(40, 'D') + "/" + std::string(40, 'E');
  make_dirs(deep);
  for (const char* own : {"GLIMRA.CFG", "GLIMRA.TXT"})
    std::filesystem::copy_file(bbs.glimra + "/" + own, deep + "/" + own);
  write_file(bbs.tribbs + "/ANNIV.BBS", "a file of the BBS\r\n");
  const SNAPSHOT before = snapshot(bbs);

  SPAWN_OPTIONS options;
  options.cwd = deep;
  CHILD glimra = sample.run(options);
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  EXPECT_TRUE(contains(screen(glimra), "Glimra's own directory cannot be used as a DOS directory:"))
      << glimra.out;
  EXPECT_TRUE(contains(glimra.err, deep + ": Glimra's own directory cannot be used: its DOS path is "
                                          "longer than 80 characters"))
      << glimra.err;
  EXPECT_EQ(file_names(deep), (std::set<std::string>{"GLIMRA.CFG", "GLIMRA.TXT"}));
  EXPECT_EQ(read_file(bbs.tribbs + "/ANNIV.BBS"), "a file of the BBS\r\n");
  EXPECT_EQ(read_file(sample.display_copy()), LAST_MONTH);
  EXPECT_TRUE(snapshot(bbs).users == before.users) << "a user was changed";
}

// ---------------------------------------- FIFOs, directories and devices

enum class THING { fifo, directory, dev_zero_link };

struct SPECIAL_CASE {
  const char* name;
  const char* path;  // under the sample's root
  THING thing;
  const char* words;  // on standard error, with the path
};

const SPECIAL_CASE special_cases[] = {
    {"display_fifo", "GLIMRA/ANNIV.BBS", THING::fifo, "it is a FIFO (named pipe), not a file"},
    {"display_directory", "GLIMRA/ANNIV.BBS", THING::directory, "it is a directory, not a file"},
    {"display_dev_zero", "GLIMRA/ANNIV.BBS", THING::dev_zero_link, "it is a symbolic link"},
    {"plain_fifo", "GLIMRA/MAY.96", THING::fifo, "it is a FIFO (named pipe), not a file"},
    {"plain_directory", "GLIMRA/MAY.96", THING::directory, "it is a directory, not a file"},
    {"plain_dev_zero", "GLIMRA/MAY.96", THING::dev_zero_link, "it is a symbolic link"},
    // A BBS file reached through a link is followed, and then must be a file.
    {"user_file_fifo", "TRIBBS/MWORK/USERS.DAT", THING::fifo, "it is a FIFO (named pipe), not a file"},
    {"user_file_directory", "TRIBBS/MWORK/USERS.DAT", THING::directory, "it is a directory, not a file"},
    {"user_file_dev_zero", "TRIBBS/MWORK/USERS.DAT", THING::dev_zero_link, "it is a device, not a file"},
    {"message_text_fifo", "TRIBBS/MWORK/M0001.TXT", THING::fifo, "it is a FIFO (named pipe), not a file"},
    {"message_text_directory", "TRIBBS/MWORK/M0001.TXT", THING::directory, "it is a directory, not a file"},
    {"message_text_dev_zero", "TRIBBS/MWORK/M0001.TXT", THING::dev_zero_link, "it is a device, not a file"},
    {"header_file_fifo", "TRIBBS/MWORK/M0001.HDR", THING::fifo, "it is a FIFO (named pipe), not a file"},
    // Glimra's own files that it reads: the run ends at once, not hung on them.
    {"settings_fifo", "GLIMRA/GLIMRA.CFG", THING::fifo, "it is a FIFO (named pipe), not a file"},
    {"settings_directory", "GLIMRA/GLIMRA.CFG", THING::directory, "it is a directory, not a file"},
    {"settings_dev_zero", "GLIMRA/GLIMRA.CFG", THING::dev_zero_link, "it is a device, not a file"},
    {"message_body_fifo", "GLIMRA/GLIMRA.TXT", THING::fifo, "it is a FIFO (named pipe), not a file"},
    {"message_body_directory", "GLIMRA/GLIMRA.TXT", THING::directory, "it is a directory, not a file"},
    {"message_body_dev_zero", "GLIMRA/GLIMRA.TXT", THING::dev_zero_link, "it is a device, not a file"},
};

class SpecialFile : public ::testing::TestWithParam<SPECIAL_CASE> {};

// The real program, with its 60 one-second open retries: only an end in
// seconds keeps it inside the bounded wait.
TEST_P(SpecialFile, EndsTheRunAtOnceWithWhatItIs) {
  const SPECIAL_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  ASSERT_EQ(read_settings(sample.bbs).conference, 1);
  const std::string path = sample.dir / c.path;
  std::filesystem::remove(path);
  switch (c.thing) {
    case THING::fifo: ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); break;
    case THING::directory: make_dirs(path); break;
    case THING::dev_zero_link: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
  }
  CHILD glimra = sample.run();
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  // The whole host path: followed by the words about it or by the reason.
  EXPECT_TRUE(contains(glimra.err, path + " ") || contains(glimra.err, path + ": ")) << glimra.err;
  EXPECT_TRUE(contains(glimra.err, c.words)) << glimra.err;
  EXPECT_EQ(read_file(sample.display_copy()), LAST_MONTH);
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialFile, ::testing::ValuesIn(special_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------ links to a file outside the BBS

struct LINK_CASE {
  const char* name;
  const char* path;  // under the sample's root
  bool dangling;     // to a name outside that does not exist yet
};

const LINK_CASE link_cases[] = {
    {"display_report", "GLIMRA/ANNIV.BBS", false},
    {"plain_report", "GLIMRA/MAY.96", false},
    {"run_marker", "GLIMRA/GLIMRA.DAT", false},
    {"display_move_target", "TRIBBS/DISPLAY/ANNIV.BBS", false},
    {"new_message_text", "TRIBBS/MWORK/M0001.TXT", true},
    {"new_message_header", "TRIBBS/MWORK/M0001.HDR", true},
    {"new_mail_counts", "TRIBBS/MWORK/USERS.SPF", true},
};

class LinkOutside : public ::testing::TestWithParam<LINK_CASE> {};

TEST_P(LinkOutside, LeavesTheCanaryAlone) {
  const LINK_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  TEMP_DIR outside;
  const std::string canary = outside / "CANARY";
  write_file(canary, "canary\n");
  const std::string target = c.dangling ? outside / "NEW" : canary;
  const std::string path = sample.dir / c.path;
  std::filesystem::remove(path);
  if (c.dangling) {  // the conference's other file goes too, as for a new conference
    const std::string stem = path.substr(0, path.size() - 3);
    if (contains(path, "/M0001.")) {
      std::filesystem::remove(stem + "TXT");
      std::filesystem::remove(stem + "HDR");
    }
  }
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);

  CHILD glimra = sample.run();
  ASSERT_TRUE(glimra.done) << "glimra did not end";
  EXPECT_EQ(read_file(canary), "canary\n");
  EXPECT_FALSE(file_present(outside / "NEW"));
  if (std::string(c.name) != "run_marker") {
    EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
    EXPECT_TRUE(contains(glimra.err, "symbolic link")) << glimra.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LinkOutside, ::testing::ValuesIn(link_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sysop's own link to a BBS directory elsewhere keeps working.
TEST(LinkOutside, ABbsDirectoryLinkedElsewhereIsUsed) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  TEMP_DIR elsewhere;
  const std::string moved = elsewhere / "MWORK";
  std::filesystem::rename(sample.bbs.mwork, moved);
  ASSERT_EQ(symlink(moved.c_str(), sample.bbs.mwork.c_str()), 0);
  const std::string users = read_file(moved + "/USERS.DAT");
  CHILD glimra = sample.run();
  EXPECT_EQ(glimra.exit_code, 0) << glimra.out << glimra.err;
  EXPECT_NE(read_file(moved + "/USERS.DAT"), users);
}

// ------------------------------------------------ files too long to count

struct SIZE_CASE {
  const char* name;
  const char* file;  // under MWORK
  long long length;
  const char* words;
};

constexpr long long TWO_GIB = 1LL << 31;

const SIZE_CASE size_cases[] = {
    {"user_file_2_gib", "USERS.DAT", TWO_GIB, "Data File Too Large: C:\\TRIBBS\\MWORK\\USERS.DAT"},
    {"mail_counts_2_gib", "USERS.SPM", TWO_GIB, "Data File Too Large: C:\\TRIBBS\\MWORK\\USERS.SPM"},
    {"name_index_2_gib", "USERS.IDX", TWO_GIB, "Data File Too Large: C:\\TRIBBS\\MWORK\\USERS.IDX"},
    {"65536_users", "USERS.DAT", 65536LL * 1024, "Too Many Records (65536 users)"},
    {"65536_conferences", "MCONF.DAT", 65536LL * 1024, "Too Many Records (65536 conferences)"},
    // 65,535 is the number a name not found has; the conference count is signed 16-bit.
    {"65535_users", "USERS.DAT", 65535LL * 1024, "Too Many Records (65535 users)"},
    {"32768_conferences", "MCONF.DAT", 32768LL * 1024, "Too Many Records (32768 conferences)"},
};

class TooLong : public ::testing::TestWithParam<SIZE_CASE> {};

// Sparse files: the lengths cost no disk.
TEST_P(TooLong, IsRefusedAtStartUpBeforeAnythingChanges) {
  const SIZE_CASE& c = GetParam();
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  const std::string grown = bbs.mwork + "/" + c.file;
  const SNAPSHOT before = snapshot(bbs);
  const std::string headers = read_file(bbs.hdr(1));
  ASSERT_EQ(truncate(grown.c_str(), off_t(c.length)), 0);

  CHILD glimra = sample.run();
  EXPECT_EQ(glimra.exit_code, 1) << glimra.out << glimra.err;
  EXPECT_TRUE(contains(screen(glimra), c.words)) << glimra.out;
  EXPECT_TRUE(contains(glimra.err, grown)) << glimra.err;
  struct stat st;
  ASSERT_EQ(stat(grown.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, off_t(c.length));
  // Nothing changed; the grown file's own bytes are compared where they were.
  const std::string file = c.file;
  EXPECT_TRUE(read_prefix(bbs.mwork + "/USERS.DAT", before.users.size()) == before.users)
      << "a user was changed";
  EXPECT_TRUE(read_prefix(bbs.mwork + "/USERS.SPM", before.spm.size()) == before.spm)
      << "a mail count was changed";
  EXPECT_TRUE(read_file(bbs.hdr(1)) == headers) << "a message was posted";
  EXPECT_TRUE(read_file(bbs.tribbs + "/SYSDAT1.DAT") == before.sysdat1);
}

INSTANTIATE_TEST_SUITE_P(Files, TooLong, ::testing::ValuesIn(size_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------ who owns what is made

TEST(Ownership, FilesARootRunMakesBelongToTheirDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only a root run changes owners";
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const BBS& bbs = sample.bbs;
  // Conference 1's message files and the file-mail records are made anew.
  for (const std::string& gone : {bbs.hdr(1), bbs.txt(1), bbs.mwork + "/USERS.SPF"})
    std::filesystem::remove(gone);
  ASSERT_NE(hand_tree_to(sample.dir.path, GLIMRA_BIN, NOBODY), "");
  const uid_t display_owner = 4242;
  const gid_t display_group = 4243;
  ASSERT_EQ(chown((bbs.tribbs + "/DISPLAY").c_str(), display_owner, display_group), 0);
  ASSERT_EQ(chown(sample.display_copy().c_str(), display_owner, display_group), 0);

  const mode_t old_umask = umask(022);
  CHILD glimra = sample.run();
  umask(old_umask);
  ASSERT_EQ(glimra.exit_code, 0) << glimra.out << glimra.err;

  struct OWNED {
    std::string path;
    uid_t uid;
    gid_t gid;
  } owned[] = {
      {bbs.hdr(1), NOBODY, NOBODY},
      {bbs.txt(1), NOBODY, NOBODY},
      {bbs.mwork + "/USERS.SPF", NOBODY, NOBODY},
      {bbs.glimra + "/" + PLAIN, NOBODY, NOBODY},
      {bbs.glimra + "/GLIMRA.DAT", NOBODY, NOBODY},
      {sample.display_copy(), display_owner, display_group},
  };
  for (const OWNED& o : owned) {
    struct stat st;
    ASSERT_EQ(lstat(o.path.c_str(), &st), 0) << o.path;
    EXPECT_EQ(st.st_uid, o.uid) << o.path;
    EXPECT_EQ(st.st_gid, o.gid) << o.path;
    EXPECT_EQ(st.st_mode & 07777, 0644u) << o.path;
  }
}

// ------------------------------------------ closed standard descriptors

// glimra started as "glimra <&- >&- 2>&-", on the real clock: faketime's
// preloaded library would itself take the first free descriptor.
int run_without_standard_descriptors(const SAMPLE& sample) {
  EXEC_VECTORS exec = exec_vectors({GLIMRA_BIN}, glimra_env(sample.bbs));
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(sample.bbs.glimra.c_str()) != 0) _exit(126);
    close(0);
    close(1);
    close(2);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execve(exec.args[0], exec.args.data(), exec.envp.data());
    _exit(127);
  }
  CHILD child;
  child.pid = pid;
  finish(child, 40);
  return child.exit_code;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(ClosedDescriptors, TakeNoFileTheRunWrites) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const SNAPSHOT before = snapshot(sample.bbs);
  EXPECT_EQ(run_without_standard_descriptors(sample), 0);
  const SNAPSHOT now = snapshot(sample.bbs);
  EXPECT_EQ(now.users.size(), before.users.size());
  EXPECT_EQ(now.spm.size(), before.spm.size());
  EXPECT_TRUE(ends_with(read_file(sample.display_copy()), "@X08@PAUSE@\r\n"));
  for (const std::string& name : file_names(sample.bbs.glimra)) {
    if (name.size() > 3 && name[name.size() - 3] == '.' && isdigit(name.back())) {
      EXPECT_TRUE(ends_with(read_file(sample.bbs.glimra + "/" + name), "GLIMRA v. 1.0 \r\n")) << name;
    }
  }
}

// A failure after the user file is open writes its cause line to standard
// error: with descriptor 2 closed at start, the user file would have been
// given that number.
TEST(ClosedDescriptors, ACauseLineLandsInNoDataFile) {
  SAMPLE sample;
  ASSERT_EQ(sample.made, "");
  const std::string users = sample.bbs.mwork + "/USERS.DAT";
  const std::string before = read_file(users);
  ASSERT_EQ(truncate(users.c_str(), off_t(65536LL * 1024)), 0);
  EXPECT_EQ(run_without_standard_descriptors(sample), 1);
  EXPECT_TRUE(read_prefix(users, before.size()) == before) << "the user file was written to";
}

}  // namespace
