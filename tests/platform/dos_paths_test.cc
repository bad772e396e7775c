/*
 * Checks how DOS paths and host paths are turned into each other, using real directories. The
 * fixture's start() writes drive letters into GLIMRA_DRIVE_ variables, enters a directory and
 * calls dos_init; the dos_ calls that follow work on the mapping and current directories set up
 * there, so start() has to come first in a test. The current(), full() and host() helpers fold
 * status and result into one string, which lets tables compare successes and failures alike.
 * Environment and working directory belong to the whole process, so these tests cannot run side by
 * side in threads.
 */
#include "platform/dos_paths.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "support/support.h"

namespace {

// Gives an empty string when getcwd fails. As a saved directory that would surface in TearDown,
// because chdir("") fails.
std::string working_dir() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Covers all 26 letters, so neither a variable inherited from the shell nor one left by an earlier
// start() can add a drive. Unsetting an absent variable is not an error.
void clear_drives() {
  for (char c = 'A'; c <= 'Z'; c++) unsetenv((std::string("GLIMRA_DRIVE_") + c).c_str());
}

// Each test maps drives into its own temporary directory and starts in it;
// the process's directory and environment are restored afterwards.
class DosPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd = working_dir();
    // Tests compare working_dir() with root plus a suffix, so root has to be spelled the way
    // getcwd spells it, with symbolic links resolved.
    root = real_host_path(temp.path);
    clear_drives();
  }
  void TearDown() override {
    clear_drives();
    // TearDown runs before the fixture's members are destroyed, so the process has already left
    // the temporary directory when temp's destructor runs.
    ASSERT_EQ(chdir(saved_cwd.c_str()), 0);
  }
  // Maps drives (letter -> host directory), enters `cwd` and starts DOS.
  bool start(const std::map<char, std::string>& map, const std::string& cwd) {
    // A test may call start() several times; without this, letters from the previous map would
    // stay mapped in the next one.
    clear_drives();
    for (const auto& [letter, dir] : map) {
      setenv((std::string("GLIMRA_DRIVE_") + letter).c_str(), dir.c_str(), 1);
    }
    // Must precede dos_init, which places the process's directory on a drive. EXPECT rather than
    // ASSERT, because ASSERT macros return without a value and this function returns bool.
    EXPECT_EQ(chdir(cwd.c_str()), 0) << cwd;
    // Lets a successful start be checked for an empty message even after one that failed.
    message.clear();
    return dos_init(message);
  }
  // "(none)" stands for a failure and cannot be mistaken for a path, which begins with a drive
  // letter.
  std::string current() {
    char out[DOS_PATH_CHARS + 1];
    if (dos_current_dir(out, sizeof out) != DOS_STATUS::ok) return "(none)";
    return out;
  }
  // A failure comes back as "!" plus the status text, so an expected path can never match it by
  // accident.
  std::string full(const char* dos) {
    char out[PATH_MAX];
    DOS_STATUS status = dos_full_path(dos, out, sizeof out);
    return status == DOS_STATUS::ok ? std::string(out) : std::string("!") + dos_status_text(status);
  }
  // Uses the std::string form of dos_to_host; the form with a caller's buffer is exercised in
  // FullPathNeverTruncates.
  std::string host(const char* dos) {
    std::string out;
    DOS_STATUS status = dos_to_host(dos, out);
    return status == DOS_STATUS::ok ? out : std::string("!") + dos_status_text(status);
  }

  TEMP_DIR temp;
  std::string root;
  std::string saved_cwd;
  std::string message;
};

TEST_F(DosPaths, DriveMappingAndStartUpDirectory) {
  make_dirs(root + "/bbs/sub");
  make_dirs(root + "/bbsx");
  make_dirs(root + "/other");
  struct CASE {
    const char* name;
    std::map<char, std::string> map;
    std::string cwd;
    bool ok;
    std::string current_or_message;  // "C:\..." when ok, else a part of the message
  };
  const std::string r = root;
  // With no drive set, C: is the host's /, so the whole temporary path shows up in the DOS path: a
  // root of /tmp/x gives C:\tmp\x, and the first row adds \bbs.
  std::string root_as_dos = "C:";
  for (char c : r) root_as_dos += (c == '/') ? '\\' : c;
  // In the longest-prefix row /bbs/sub lies under both drives, and D:, the deeper one, gives
  // D:\sub instead of C:\bbs\sub. /bbsx merely begins with the same letters as /bbs, so it belongs
  // to C:.
  const CASE cases[] = {
      {"none set: C is /", {}, r + "/bbs", true, root_as_dos + "\\bbs"},
      {"one drive", {{'C', r}}, r, true, "C:\\"},
      {"trailing slashes", {{'C', r + "///"}}, r + "/bbs", true, "C:\\bbs"},
      {"longest prefix wins", {{'C', r}, {'D', r + "/bbs"}}, r + "/bbs/sub", true, "D:\\sub"},
      {"prefix only at a component", {{'C', r}, {'D', r + "/bbs"}}, r + "/bbsx", true,
       "C:\\bbsx"},
      {"relative value", {{'C', r}, {'D', "bbs"}}, r, false, "GLIMRA_DRIVE_D"},
      {"missing directory", {{'E', r + "/nothing"}}, r, false, "GLIMRA_DRIVE_E"},
      {"a file, not a directory", {{'C', r + "/bbs"}, {'F', "/etc/passwd"}}, r + "/bbs", false,
       "GLIMRA_DRIVE_F"},
      {"lies on no drive", {{'C', r + "/bbs"}}, r + "/other", false, "lies on no drive"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = start(c.map, c.cwd);
    // Ends the whole test at the first mismatch, so later rows do not run; the trace above names
    // the row.
    ASSERT_EQ(ok, c.ok) << message;
    if (c.ok) {
      EXPECT_EQ(current(), c.current_or_message);
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find(c.current_or_message), std::string::npos) << message;
      // The message has to stay on one line.
      EXPECT_EQ(message.find('\n'), std::string::npos);
      // A failed start leaves no drive usable, not even a good one: the "relative value" row maps
      // C: correctly, yet C: is reported as unmapped.
      EXPECT_EQ(host("C:\\X"), "!the drive is not mapped to a host directory");
    }
  }
}

TEST_F(DosPaths, NoDriveMessageNamesTheDirectory) {
  make_dirs(root + "/a");
  make_dirs(root + "/b");
  // No GLIMRA.CFG exists below the mapped drive yet, so the message can only give general advice.
  ASSERT_FALSE(start({{'C', root + "/a"}}, root + "/b"));
  EXPECT_EQ(message, "Glimra's directory " + root + "/b lies on no drive (C: is " + root +
                         "/a): start Glimra in its own directory, the one that holds GLIMRA.CFG, "
                         "on one of these drives: cd there first (in a systemd unit, "
                         "WorkingDirectory=), or set a GLIMRA_DRIVE_ letter to a directory that "
                         "holds it.");
  // The mapping is right and Glimra's directory is on it: the start is the fix.
  make_dirs(root + "/a/BBS/glimra");
  // Two directories now hold a configuration file, this one with a lower-case name and /a/Glimra.
  // The message expected below names only /a/Glimra.
  write_file(root + "/a/BBS/glimra/glimra.cfg", "");
  make_dirs(root + "/a/Glimra");
  write_file(root + "/a/Glimra/GLIMRA.CFG", "");
  ASSERT_FALSE(start({{'C', root + "/a"}, {'D', root + "/a/BBS"}}, root + "/b"));
  EXPECT_EQ(message, "Glimra's directory " + root + "/b lies on no drive (C: is " + root +
                         "/a, D: is " + root + "/a/BBS): start Glimra in its own directory, " +
                         root + "/a/Glimra, which holds GLIMRA.CFG: cd there first (in a systemd "
                         "unit, WorkingDirectory=" + root + "/a/Glimra).");
}

TEST_F(DosPaths, ComponentsMatchIgnoringCaseExactFirst) {
  make_dirs(root + "/TriBBS/MWORK");
  write_file(root + "/TriBBS/MWORK/Users.dat", "x");
  // Data and DATA must be two directories, so this test needs a case-sensitive host file system.
  make_dirs(root + "/Data");
  make_dirs(root + "/DATA");
  ASSERT_TRUE(start({{'C', root}}, root));
  // Upper case sorts before lower case in bytes, so "data" finds DATA, not Data. "C:" and "" mean
  // the drive's current directory, which is root here because start() entered it.
  const std::pair<const char*, std::string> cases[] = {
      {"C:\\TRIBBS\\MWORK\\USERS.DAT", root + "/TriBBS/MWORK/Users.dat"},
      {"c:/tribbs/mwork/users.dat", root + "/TriBBS/MWORK/Users.dat"},
      {"\\TriBBS\\mwork\\NEW.TXT", root + "/TriBBS/MWORK/NEW.TXT"},  // new: as spelled
      {"C:\\Data", root + "/Data"},                                 // exact wins
      {"C:\\DATA", root + "/DATA"},
      {"C:\\data", root + "/DATA"},  // no exact one: the first in byte order
      {"C:\\Missing\\tribbs", root + "/Missing/tribbs"},  // after a missing one: as spelled
      {"C:\\Missing\\..\\tribbs\\mwork", root + "/TriBBS/MWORK"},  // back out of it: matched
      {"C:\\TriBBS\\MWORK\\Users.dat\\x", root + "/TriBBS/MWORK/Users.dat/x"},
      {"C:\\TRIBBS\\\\.\\MWORK\\", root + "/TriBBS/MWORK"},
      {"C:", root},
      {"", root},
  };
  for (const auto& [dos, expected] : cases) EXPECT_EQ(host(dos), expected) << dos;
  // The DOS form takes its letter case from the names on the host, not from the caller.
  EXPECT_EQ(full("c:\\tribbs\\mwork\\users.dat"), "C:\\TriBBS\\MWORK\\Users.dat");
  EXPECT_TRUE(dos_exists("C:\\TRIBBS\\MWORK\\USERS.DAT"));
  EXPECT_TRUE(dos_exists("\\tribbs"));
  EXPECT_FALSE(dos_exists("C:\\TRIBBS\\MWORK\\USERS.IDX"));
}

// DOS names are CP437; host names made on Linux are UTF-8 ("FÖRENING").
TEST_F(DosPaths, Cp437NamesFindUtf8HostNames) {
  make_dirs(root + "/F\xC3\x96RENING/Medlemmar");         // made on Linux, composed
  make_dirs(root + "/Bjo\xCC\x88rn");                      // decomposed
  make_dirs(root + "/\x8F" "RSBOK");                        // CP437 bytes on the host
  make_dirs(root + "/\xE6\x97\xA5");                       // no CP437 form
  make_dirs(root + "/Caf\xC3\xA9");                         // two spellings: the exact one wins
  make_dirs(root + "/CAF\xC3\x89");
  ASSERT_TRUE(start({{'C', root}}, root));
  // In CP437 0x99 and 0x94 are Ö and ö, so both spellings reach the same UTF-8 directory. For a
  // new name each byte is converted on its own: \x94\xC9 becomes C3 B6 followed by E2 95 94.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\F\x99RENING\\MEDLEMMAR", root + "/F\xC3\x96RENING/Medlemmar"},
      {"C:\\f\x94rening", root + "/F\xC3\x96RENING"},  // the code page's own case too
      {"C:\\BJ\x99RN", root + "/Bjo\xCC\x88rn"},
      {"C:\\\x8F" "RSBOK", root + "/\x8F" "RSBOK"},
      {"C:\\\x86" "rsbok", root + "/\x8F" "RSBOK"},
      {"C:\\Caf\x82", root + "/Caf\xC3\xA9"},
      {"C:\\CAF\x90", root + "/CAF\xC3\x89"},
      {"C:\\caf\x82", root + "/CAF\xC3\x89"},  // no exact one: the first in byte order
      {"C:\\\xE6\x97\xA5", root + "/\xE6\x97\xA5"},  // its own bytes still find it
      // New names are made in UTF-8, also below a new directory.
      {"C:\\F\x99RENING\\\x8F" "RSDAG.BBS", root + "/F\xC3\x96RENING/\xC3\x85RSDAG.BBS"},
      {"C:\\NY\\\x94\xC9", root + "/NY/\xC3\xB6\xE2\x95\x94"},
      {"C:\\NY\\\xE6\x97\xA5", root + "/NY/\xE6\x97\xA5"},  // UTF-8 already: as spelled
  };
  for (const auto& [dos, expected] : cases) EXPECT_EQ(host(dos.c_str()), expected) << dos;

  // The DOS form of a host name is CP437 when it converts without loss.
  EXPECT_EQ(full("c:\\f\x94rening\\medlemmar"), "C:\\F\x99RENING\\Medlemmar");
  // A name without a CP437 form keeps its host bytes in the DOS path, so the result can still be
  // used to find it.
  EXPECT_EQ(full("C:\\\xE6\x97\xA5"), "C:\\\xE6\x97\xA5");
  ASSERT_EQ(dos_change_dir("C:\\F\x99RENING\\MEDLEMMAR"), DOS_STATUS::ok);
  EXPECT_EQ(current(), "C:\\F\x99RENING\\Medlemmar");
  // The process enters the directory by its UTF-8 host name while current() reports the CP437
  // form.
  EXPECT_EQ(working_dir(), root + "/F\xC3\x96RENING/Medlemmar");
  char out[DOS_PATH_CHARS + 1];
  // The host name holds o plus a combining diaeresis; the pair becomes the single byte 0x94.
  ASSERT_EQ(dos_from_host((root + "/Bjo\xCC\x88rn").c_str(), out, sizeof out), DOS_STATUS::ok);
  EXPECT_STREQ(out, "C:\\Bj\x94rn");

  // A new directory is made as the name above says, and then found by it.
  ASSERT_EQ(dos_make_dir("C:\\\x8F" "R"), DOS_STATUS::ok);
  EXPECT_TRUE(dos_exists("C:\\\x8F" "R"));
  EXPECT_EQ(host("C:\\\x8F" "R"), root + "/\xC3\x85R");
}

TEST_F(DosPaths, DotDotNeverLeavesTheDrive) {
  make_dirs(root + "/drive/a/b");
  std::string d = root + "/drive";
  ASSERT_TRUE(start({{'C', d}}, d + "/a/b"));
  // From \a\b, two of the four ".." reach the drive's root and the other two have no effect,
  // leaving \etc\passwd below the drive's host directory.
  const std::pair<const char*, std::string> cases[] = {
      {"..", d + "/a"},
      {"..\\..\\..\\..\\etc\\passwd", d + "/etc/passwd"},
      {"C:\\..\\..", d},
      {"/../a/../../b", d + "/b"},
      {"./x/../y", d + "/a/b/y"},
  };
  for (const auto& [dos, expected] : cases) EXPECT_EQ(host(dos), expected) << dos;
  EXPECT_EQ(full("\\..\\.."), "C:\\");
  // Going above the root is not an error; it stops at the root.
  EXPECT_EQ(dos_change_dir("..\\..\\..\\.."), DOS_STATUS::ok);
  EXPECT_EQ(current(), "C:\\");
  EXPECT_EQ(working_dir(), d);
}

TEST_F(DosPaths, UnmappedDrive) {
  ASSERT_TRUE(start({{'C', root}}, root));
  EXPECT_EQ(host("Q:\\X.DAT"), "!the drive is not mapped to a host directory");
  EXPECT_EQ(dos_set_drive('Q'), DOS_STATUS::no_drive);
  EXPECT_EQ(dos_change_dir("Q:\\"), DOS_STATUS::no_drive);
  EXPECT_FALSE(dos_exists("Q:\\"));
  // The refused change of drive left the current drive alone.
  EXPECT_EQ(dos_current_drive(), 'C');
}

TEST_F(DosPaths, ChangeDirAndDriveKeepTheProcessInStep) {
  make_dirs(root + "/c/home");
  make_dirs(root + "/d/BBS/DISPLAY");
  write_file(root + "/d/BBS/TTPROT.EXE", "");
  ASSERT_TRUE(start({{'C', root + "/c"}, {'D', root + "/d"}}, root + "/c/home"));
  EXPECT_EQ(current(), "C:\\home");

  // CD on another drive moves that drive's directory, not the current drive.
  EXPECT_EQ(dos_change_dir("d:\\bbs"), DOS_STATUS::ok);
  EXPECT_EQ(dos_current_drive(), 'C');
  EXPECT_EQ(working_dir(), root + "/c/home");
  EXPECT_EQ(full("D:"), "D:\\BBS");
  // Without a backslash after the colon the name is relative to D:'s own directory, \BBS. The next
  // line has no letter and so starts from C:\home.
  EXPECT_EQ(host("D:ttprot.exe"), root + "/d/BBS/TTPROT.EXE");
  EXPECT_EQ(host("TTPROT.EXE"), root + "/c/home/TTPROT.EXE");

  // A lower-case letter is accepted and reported as upper case. The process moves to the directory
  // D: remembered from the earlier change.
  EXPECT_EQ(dos_set_drive('d'), DOS_STATUS::ok);
  EXPECT_EQ(dos_current_drive(), 'D');
  EXPECT_EQ(current(), "D:\\BBS");
  EXPECT_EQ(working_dir(), root + "/d/BBS");
  EXPECT_TRUE(dos_exists("TTPROT.EXE"));

  EXPECT_EQ(dos_change_dir("display"), DOS_STATUS::ok);
  EXPECT_EQ(working_dir(), root + "/d/BBS/DISPLAY");

  // Failures change nothing.
  EXPECT_EQ(dos_change_dir("\\nowhere"), DOS_STATUS::not_found);
  // A file counts as not_directory both as the last component and in the middle of a path;
  // not_found is kept for names that do not exist.
  EXPECT_EQ(dos_change_dir("\\BBS\\TTPROT.EXE"), DOS_STATUS::not_directory);
  EXPECT_EQ(dos_change_dir("\\BBS\\TTPROT.EXE\\X"), DOS_STATUS::not_directory);
  EXPECT_EQ(current(), "D:\\BBS\\DISPLAY");
  EXPECT_EQ(working_dir(), root + "/d/BBS/DISPLAY");

  // Back home: drive C kept its own directory.
  EXPECT_EQ(dos_set_drive('C'), DOS_STATUS::ok);
  EXPECT_EQ(current(), "C:\\home");
  EXPECT_EQ(working_dir(), root + "/c/home");
  EXPECT_EQ(full("D:"), "D:\\BBS\\DISPLAY");

  // A second start re-reads everything.
  ASSERT_TRUE(start({{'C', root + "/c"}, {'D', root + "/d"}}, root + "/c"));
  // The remembered \BBS\DISPLAY is gone: a drive that does not hold the start-up directory begins
  // at its root.
  EXPECT_EQ(full("D:"), "D:\\");
  EXPECT_EQ(current(), "C:\\");
}

TEST_F(DosPaths, FullPathNeverTruncates) {
  make_dirs(root + "/GLIMRA");
  ASSERT_TRUE(start({{'C', root}}, root + "/GLIMRA"));
  const char expected[] = "C:\\GLIMRA\\JANUARY.96";
  // An exact fit: 20 characters and the terminating NUL make 21 bytes. One byte less, as tried
  // below, must be refused.
  char out[sizeof expected];
  EXPECT_EQ(dos_full_path("JANUARY.96", out, sizeof out), DOS_STATUS::ok);
  EXPECT_STREQ(out, expected);
  // The filler shows whether a refused call wrote to the buffer.
  memset(out, '#', sizeof out);
  EXPECT_EQ(dos_full_path("JANUARY.96", out, sizeof out - 1), DOS_STATUS::too_long);
  EXPECT_EQ(out[0], '#');
  // C:\GLIMRA needs 10 bytes with its NUL.
  EXPECT_EQ(dos_current_dir(out, 4), DOS_STATUS::too_long);
  EXPECT_EQ(full("\\"), "C:\\");

  // A component longer than the host allows is refused, not cut; so is a
  // path of short enough components that is longer than a host path may be,
  // and a host path longer than the caller's buffer.
  std::string huge = "C:\\" + std::string(300, 'A');
  EXPECT_EQ(host(huge.c_str()), "!the path is too long");
  std::string deep = "C:";
  // Components of 250 characters stay below Linux's limit of 255 for a name, but twenty of them
  // with separators come to over 5000, past its path limit of 4096.
  for (int i = 0; i < 20; i++) deep += "\\" + std::string(250, char('A' + i));
  EXPECT_EQ(host(deep.c_str()), "!the path is too long");
  char spelled[HOST_PATH_SIZE];
  EXPECT_EQ(dos_spelled_host(deep.c_str(), spelled, sizeof spelled), DOS_STATUS::too_long);
  const std::string fits = root + "/GLIMRA/JANUARY.96";
  // Exactly the path's length, so only the NUL lacks room; the whole buffer must stay untouched.
  std::string small(fits.size(), '#');
  EXPECT_EQ(dos_to_host("JANUARY.96", small.data(), small.size()), DOS_STATUS::too_long);
  EXPECT_EQ(small, std::string(fits.size(), '#'));
  char whole[HOST_PATH_SIZE];
  ASSERT_EQ(dos_to_host("JANUARY.96", whole, sizeof whole), DOS_STATUS::ok);
  EXPECT_EQ(whole, fits);
}

}  // namespace

TEST_F(DosPaths, HostPathsSeenThroughTheMapping) {
  make_dirs(root + "/c/TriBBS/mwork");
  make_dirs(root + "/d/bbs");
  make_dirs(root + "/elsewhere");
  ASSERT_TRUE(start({{'C', root + "/c"}, {'D', root + "/d"}}, root + "/c"));
  // The dos field is compared only when the status is ok. An existing directory outside the drives
  // gives no_drive, while a missing one gives not_found, and a trailing slash is dropped.
  struct {
    std::string host;
    DOS_STATUS status;
    std::string dos;
  } cases[] = {
      {root + "/c", DOS_STATUS::ok, "C:\\"},
      {root + "/c/TriBBS/mwork/", DOS_STATUS::ok, "C:\\TriBBS\\mwork"},
      {root + "/d/bbs", DOS_STATUS::ok, "D:\\bbs"},
      {root + "/elsewhere", DOS_STATUS::no_drive, ""},
      {root + "/missing", DOS_STATUS::not_found, ""},
  };
  for (const auto& c : cases) {
    char out[DOS_PATH_CHARS + 1] = "";
    EXPECT_EQ(dos_from_host(c.host.c_str(), out, sizeof out), c.status) << c.host;
    if (c.status == DOS_STATUS::ok) {
      EXPECT_EQ(std::string(out), c.dos) << c.host;
    }
  }
  // D:\bbs needs 7 bytes with its NUL.
  char tiny[4];
  EXPECT_EQ(dos_from_host((root + "/d/bbs").c_str(), tiny, sizeof tiny), DOS_STATUS::too_long);
}
