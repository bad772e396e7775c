// The real program on a sample BBS (glimra-bbs init) whose files are then
// overwritten with what no BBS should hold: names and towns filling their
// fields without a NUL, CP437 and control bytes in every text field,
// first-call dates of garbage, levels at the 16-bit limits, a GLIMRA.CFG of
// binary bytes or of one 1 MB line, a GLIMRA.TXT of 100 MB or of binary
// bytes. Each run must end with a screen and exit code 0 or 1, and change no
// file but the records a run changes.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/support.h"

namespace {

// The user records below lean on this clock: first-call dates that begin with 05 count as this
// month's, and sample and run share the same date.
const char* const may_1996 = "1996-05-15 10:00:00";

using SNAPSHOT = TREE_BYTES;

SNAPSHOT snapshot(const std::string& root) { return tree_bytes(root); }

// What a run may change: its own directory, the display directory, and the
// BBS files a posting updates.
bool run_may_change(const std::string& path) {
  // Paths are matched whole here, while the two directories below are matched by prefix. Their
  // closing slash keeps a sibling whose name merely starts the same from passing.
  static const std::set<std::string> bbs_files = {
      "/TRIBBS/SYSDAT1.DAT",     "/TRIBBS/MWORK/USERS.DAT", "/TRIBBS/MWORK/USERS.SPM",
      "/TRIBBS/MWORK/MCONF.DAT", "/TRIBBS/MWORK/M0001.HDR", "/TRIBBS/MWORK/M0001.TXT"};
  return path.rfind("/GLIMRA/", 0) == 0 || path.rfind("/TRIBBS/DISPLAY/", 0) == 0 ||
         bbs_files.count(path) != 0;
}

// Both directions are needed: the first loop finds files that changed or appeared, the second
// those that vanished. With bbs_untouched only the program's own directory may differ, so even the
// display directory must stay as it was.
void expect_only_run_changes(const SNAPSHOT& before, const SNAPSHOT& after, bool bbs_untouched) {
  for (const auto& [path, bytes] : after) {
    auto old = before.find(path);
    // The test for a missing entry must come first, since old cannot be dereferenced at end().
    bool changed = old == before.end() || old->second != bytes;
    if (!changed) continue;
    if (bbs_untouched) {
      EXPECT_EQ(path.rfind("/GLIMRA/", 0), 0u) << path << " changed, the run never reached the BBS";
    } else {
      EXPECT_TRUE(run_may_change(path)) << path << " changed or appeared";
    }
  }
  for (const auto& [path, bytes] : before) EXPECT_TRUE(after.count(path)) << path << " is gone";
}

// Each byte goes through uint8_t because a plain char of 0x80 or more may be negative and would
// smear sign bits over the other byte. The bytes 00 80 give -32768.
int16_t le16(const std::string& b, size_t at) {
  return int16_t(uint16_t(uint8_t(b[at])) | uint16_t(uint8_t(b[at + 1])) << 8);
}
uint32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  // Runs from the highest byte down: 01 02 00 00 ends as 0x0201, which is 513.
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
  return v;
}
// Keeps the record's length only if at + bytes.size() lies within it; past the end, replace()
// would lengthen the string and shift the records behind it.
void put(std::string& record, size_t at, const std::string& bytes) {
  record.replace(at, bytes.size(), bytes);
}
std::string le16_bytes(int16_t v) {
  return {char(uint16_t(v) & 0xFF), char(uint16_t(v) >> 8)};
}

struct USER {
  std::string name, town, region, first_call;  // as stored, padded with NULs
  int16_t level;
};

// A user record: the given fields, a pattern in every byte the program
// does not name (so keeping them can be checked), flag bits in use set.
std::string user_record(const USER& u) {
  std::string r(1024, '\0');
  // The pattern runs from 0x40 to 0x56 and holds no zero, so a cleared byte shows, and so does one
  // moved by anything but a multiple of 23.
  for (size_t i = 0; i < 458; ++i) r[i] = char(0x40 + i % 23);
  // Cuts the text to the field and pads the rest with NULs. A text as long as the field leaves no
  // NUL at all: 40 letters for the 31-byte town are stored as 31, and the region follows directly.
  auto field = [&](size_t at, size_t width, const std::string& text) {
    std::string f = text.substr(0, width);
    f.resize(width, '\0');
    put(r, at, f);
  };
  field(0, 220, u.name);
  field(220, 31, u.town);
  field(251, 113, u.region);
  field(364, 9, u.first_call);
  field(382, 9, "01/01/90");
  put(r, 408, le16_bytes(u.level));
  put(r, 448, std::string(4, '\0'));
  r[458] = char(0xFF);
  r[459] = char(0x03);
  return r;
}

// The sample BBS under C: = root, the program's directory C:\GLIMRA.
struct SAMPLE {
  // The members are initialized in the order they are declared, and each path is built from one
  // above it, so this order must stay.
  TEMP_DIR temp;
  std::string root = temp / "c";
  std::string glimra = root + "/GLIMRA";
  std::string mwork = root + "/TRIBBS/MWORK";

  SAMPLE() {
    make_dirs(root);
    // faketime preloads its library ahead of the sanitizer's runtime, which would refuse to start
    // in an ASan build unless the link order check is off.
    RUN_RESULT made = run_program({"/usr/bin/faketime", "-f", may_1996, GLIMRA_BBS_BIN, "init", root,
                                   "--users", "4", "--conferences", "2"},
                                  root,
                                  {{"GLIMRA_DRIVE_C", root},
                                   {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    // A constructor cannot use ASSERT, which returns from the function, so a failed init is
    // recorded and the test goes on.
    EXPECT_EQ(made.exit_code, 0) << made.err;
  }
  // Only the fourth line, the new level, varies between cases.
  void settings(int new_level) const {
    write_file(glimra + "/GLIMRA.CFG", "C:\\TRIBBS\r\nY\r\n1\r\n" + std::to_string(new_level) +
                                           "\r\nANNIV.BBS\r\nY\r\n@X0E\r\n@X0B\r\n");
  }
  // User 1 stays the sample's sysop (in the name index, so the sender is
  // found), first called in December so that no level makes it chosen; the
  // given users follow it.
  void users(const std::vector<USER>& list) const {
    // The first record alone is kept, so entry i of the list becomes record i + 1 in the file,
    // which is user i + 2.
    std::string file = read_file(mwork + "/USERS.DAT").substr(0, 1024);
    // The explicit length takes in the closing NUL: eight characters and the NUL fill the
    // nine-byte date field.
    put(file, 364, std::string("12/01/86\0", 9));
    for (const USER& u : list) file += user_record(u);
    write_file(mwork + "/USERS.DAT", file);
  }
  RUN_RESULT run() const { return run_glimra(root, glimra, may_1996); }
};

void expect_a_screen(const RUN_RESULT& r) {
  EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << "exit " << r.exit_code << " signal "
                                                    << r.signal << "\n" << r.out << r.err;
  EXPECT_NE(r.out.find_first_not_of(" \n"), std::string::npos) << "no screen left";
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  // UBSan by default prints its report and lets the program go on, so the exit code alone would
  // not reveal it.
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

// Without a NUL, find() gives npos and the whole width is returned.
std::string text_of(const std::string& b, size_t at, size_t width) {
  std::string t = b.substr(at, width);
  return t.substr(0, t.find('\0'));
}

// selected runs parallel to users and is indexed with the same i, so both need the same length.
struct USERS_CASE {
  const char* name;
  int new_level;
  std::vector<USER> users;
  std::vector<bool> selected;
};

std::string nul9(const char* text, size_t n) { return std::string(text, n); }

// The 31 bytes fill the town field exactly, with no NUL. They mix line ends, the DOS end-of-file
// byte, an ANSI clear-screen sequence, @ codes and printf conversions. The length is counted by
// hand and must follow any edit of the literal.
const std::string controls = std::string("\x80\x9A\xE1\xFF \x01\x07\x08\t\r\n\x0C\x1A\x1B[2J\x7F@X1F@CLS@%s%n", 31);

// A user is expected to be chosen when the first two characters of the date read as 5 and the
// level is below the new one. So "+5/99/99" and "050505050" count, "-5/15/90" and two leading
// blanks do not. With new level 32767, level 32766 is chosen and 32767 is not; nothing lies below
// -32768.
const USERS_CASE users_cases[] = {
    {"names and towns fill their fields without a NUL", 20,
     {{std::string(220, 'N'), std::string(31, 'T'), std::string(113, 'R'), "05/15/90", 0},
      {std::string(61, 'M'), std::string(40, 't'), "", "05/15/90", 5}},
     {true, true}},
    {"CP437 and control bytes in every text field", 20,
     {{controls, controls, controls, "05/01/90", 5},
      {"Plain Name", controls, controls, "\x1B" "5/01/90", 5},
      {controls.substr(0, 10), controls.substr(3), controls.substr(5), nul9("05\x1A\r\n\x07\xFF\x80\x01", 9), 0}},
     {true, false, true}},
    {"first-call dates of garbage", 20,
     {{"Garbage One", "", "", nul9("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9), 0},
      {"Garbage Two", "", "", "+5/99/99", 0},
      {"Garbage Three", "", "", "-5/15/90", 0},
      {"Garbage Four", "", "", "050505050", 0},
      {"Garbage Five", "", "", "  5/15/90", 0},
      {"Garbage Six", "", "", "", 0},
      {"Garbage Seven", "", "", "99999999", 0}},
     {false, true, false, true, false, false, false}},
    {"levels at the 16-bit limits, new level 32767", 32767,
     {{"Low Limit", "A", "B", "05/15/90", -32768},
      {"High Limit", "A", "B", "05/15/90", 32767},
      {"Just Below", "A", "B", "05/15/90", 32766}},
     {true, false, true}},
    {"levels at the 16-bit limits, new level -32768", -32768,
     {{"Low Limit", "A", "B", "05/15/90", -32768}, {"Zero", "A", "B", "05/15/90", 0}},
     {false, false}},
};

TEST(BadUserRecords, RunsChangeOnlyTheChosenRecordsAndStayInTheirFields) {
  for (const USERS_CASE& c : users_cases) {
    SCOPED_TRACE(c.name);
    SAMPLE bbs;
    bbs.settings(c.new_level);
    bbs.users(c.users);
    const SNAPSHOT before = snapshot(bbs.root);
    const std::string users_before = before.at("/TRIBBS/MWORK/USERS.DAT");
    // The header file may not exist before the first posting, and at() would throw for a missing
    // path.
    const size_t header_records = before.count("/TRIBBS/MWORK/M0001.HDR")
                                      ? before.at("/TRIBBS/MWORK/M0001.HDR").size() / 1024
                                      : 0;

    RUN_RESULT r = bbs.run();
    expect_a_screen(r);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const SNAPSHOT after = snapshot(bbs.root);
    expect_only_run_changes(before, after, false);

    const std::string users_after = after.at("/TRIBBS/MWORK/USERS.DAT");
    ASSERT_EQ(users_after.size(), users_before.size());
    size_t chosen = 0;
    std::vector<std::string> recipients;
    for (size_t i = 0; i < c.users.size(); ++i) {
      SCOPED_TRACE("user " + std::to_string(i + 2));
      std::string old_record = users_before.substr((i + 1) * 1024, 1024);
      std::string new_record = users_after.substr((i + 1) * 1024, 1024);
      if (c.selected[i]) {
        ++chosen;
        // The header's name field has 61 bytes including its NUL, so 60 characters remain: both
        // the 220 N's and the 61 M's are expected back as 60.
        recipients.push_back(text_of(old_record, 0, 220).substr(0, 60));
        // The expected changes are made in the old copy, so that one comparison covers all 1024
        // bytes of the record.
        put(old_record, 382, std::string("06/01/96\0", 9));
        put(old_record, 408, le16_bytes(int16_t(c.new_level)));
      }
      // Comparing to true keeps a failure from printing two binary records.
      EXPECT_EQ(new_record == old_record, true) << "the record changed beyond level and date";
    }
    // The sysop, user 1, posted every message; nothing else of it changed.
    EXPECT_EQ(le32(users_after, 448), le32(users_before, 448) + chosen);
    EXPECT_EQ(users_after.substr(0, 448), users_before.substr(0, 448));

    EXPECT_EQ(le16(after.at("/TRIBBS/SYSDAT1.DAT"), 1431),
              int16_t(le16(before.at("/TRIBBS/SYSDAT1.DAT"), 1431) + int16_t(chosen)));

    // One header per chosen user, its names inside their fields.
    const std::string headers = after.count("/TRIBBS/MWORK/M0001.HDR")
                                    ? after.at("/TRIBBS/MWORK/M0001.HDR")
                                    : std::string();
    // Has to stop the test on a mismatch, because the loop below cuts records at offsets that rely
    // on this count.
    ASSERT_EQ(headers.size() / 1024, header_records + chosen);
    // New headers are expected behind the old ones and in the order of the user file, so the k-th
    // belongs to the k-th chosen user.
    for (size_t k = 0; k < chosen; ++k) {
      const std::string h = headers.substr((header_records + k) * 1024, 1024);
      EXPECT_NE(h.substr(61, 61).find('\0'), std::string::npos) << "to_name without its NUL";
      EXPECT_EQ(text_of(h, 61, 61), recipients[k]);
      EXPECT_NE(h.substr(0, 61).find('\0'), std::string::npos) << "from_name without its NUL";
    }
  }
}

struct FILE_CASE {
  const char* name;
  const char* file;   // GLIMRA.CFG or GLIMRA.TXT
  std::string bytes;  // empty: the 100 MB text is written in place
  bool reaches_bbs;   // the run posts messages
};

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
std::string binary_bytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char(random() & 0xFF);
  return bytes;
}

// Only every tenth megabyte ends in a newline, which makes ten lines of 10 MB each. The last byte
// is set anew each time because the chunk is reused.
void write_hundred_mb_text(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk(1 << 20, 'a');
  for (int mb = 0; mb < 100; ++mb) {
    chunk.back() = (mb % 10 == 9) ? '\n' : 'a';
    out.write(chunk.data(), std::streamsize(chunk.size()));
  }
}

TEST(BadOperatorFiles, RunsEndWithAScreenAndTouchNothingElse) {
  const FILE_CASE cases[] = {
      {"GLIMRA.CFG of binary bytes", "GLIMRA.CFG", binary_bytes(8192, 3), false},
      {"GLIMRA.CFG of a single 1 MB line", "GLIMRA.CFG", std::string(1 << 20, 'Q'), false},
      {"GLIMRA.CFG of one 1 MB line that starts well", "GLIMRA.CFG",
       "C:\\TRIBBS " + std::string(1 << 20, 'Y'), false},
      {"GLIMRA.TXT of 100 MB", "GLIMRA.TXT", "", true},
      {"GLIMRA.TXT of binary bytes", "GLIMRA.TXT", binary_bytes(300 * 1024, 5), true},
  };
  for (const FILE_CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // Neither settings() nor users() is called here, so the sample's own users receive the
    // messages, and its own settings apply in the GLIMRA.TXT cases.
    SAMPLE bbs;
    const std::string path = bbs.glimra + "/" + c.file;
    if (c.bytes.empty()) {
      write_hundred_mb_text(path);
    } else {
      write_file(path, c.bytes);
    }
    const SNAPSHOT before = snapshot(bbs.root);
    RUN_RESULT r = bbs.run();
    expect_a_screen(r);
    const SNAPSHOT after = snapshot(bbs.root);
    expect_only_run_changes(before, after, !c.reaches_bbs);
    if (!c.reaches_bbs) continue;

    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::string headers = after.at("/TRIBBS/MWORK/M0001.HDR");
    const std::string texts = after.at("/TRIBBS/MWORK/M0001.TXT");
    ASSERT_GE(headers.size(), 1024u) << "the sample's anniversary users got no message";
    for (size_t k = 0; k < headers.size() / 1024; ++k) {
      const std::string h = headers.substr(k * 1024, 1024);
      // The length counts the closing NUL, so an empty text has length 1.
      const uint32_t offset = le32(h, 295), length = le32(h, 299);
      ASSERT_GE(length, 1u);
      EXPECT_LE(length, 40000u);
      // The sum is formed in size_t, so on a 64-bit host a huge offset cannot wrap around and
      // pass.
      ASSERT_LE(size_t(offset) + length, texts.size());
      const std::string body = texts.substr(offset, length);
      EXPECT_EQ(body.find('\0'), length - 1) << "the text ends at its NUL, and only there";
      if (c.bytes.empty()) {
        std::string expected;
        // The first newline lies 10 MB in, so the text is one long line broken into rows of 255
        // letters and a carriage return. 156 rows of 256 bytes and the NUL make 39937 bytes; one
        // more row would make 40193, above the 40000 checked earlier.
        for (int i = 0; i < 156; ++i) expected += std::string(255, 'a') + "\r";
        EXPECT_EQ(body, expected + std::string(1, '\0'));
      }
    }
  }
}

}  // namespace
