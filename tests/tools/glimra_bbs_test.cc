// glimra-bbs as a sysop meets it: init makes a whole BBS, the views show it,
// and neither ever harms a directory or file it was not meant to touch.

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "bbs_files.h"
#include "bbsdata/record_helpers.h"
#include "support/support.h"

namespace {

// Runs the glimra-bbs program as a separate process against temporary directories, then checks
// exit code, both output streams and the bytes left on disk. Tests built on SAMPLE call init()
// first, since the views and the files they compare exist only after it. Files are decoded with
// the offset readers of bbs_files.h, so a wrong layout is not hidden by the tool reading back its
// own mistake. The frozen clock makes May the anniversary month, which is why the tests pass 5 to
// is_anniversary; a change of month here must be carried to those calls.
const char* const faked_day = "1996-05-15 10:00:00";

// faketime preloads its library ahead of a sanitizer build's runtime, which
// would otherwise refuse to start.
std::map<std::string, std::string> mapped(const std::string& drive_c) {
  return {{"GLIMRA_DRIVE_C", drive_c}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

// Runs the tool under the frozen clock with drive_c serving both as the C: mapping and as the
// working directory. Tests that need these two to differ call run_program themselves.
RUN_RESULT bbs_tool(const std::vector<std::string>& args, const std::string& drive_c,
                    const std::map<std::string, std::string>& more_env = {}) {
  std::vector<std::string> argv = {"/usr/bin/faketime", "-f", faked_day, GLIMRA_BBS_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::map<std::string, std::string> env = mapped(drive_c);
  // map::insert keeps a key that is already there, so more_env can add variables such as LANG but
  // cannot replace the drive mapping set by mapped().
  env.insert(more_env.begin(), more_env.end());
  return run_program(argv, drive_c, env);
}

// A directory that cannot be opened gives the same empty set as one with nothing in it, so a test
// that must tell them apart also asks is_dir. The set sorts the names, which readdir does not, and
// snapshot relies on that order.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// stat follows symbolic links, so a link to a directory counts as one; a missing path gives false.
bool is_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One sample BBS per test: DIR mapped as C:, so the BBS is C:\TRIBBS.
struct SAMPLE : ::testing::Test {
  // Must stay the first member: dir, main_dir and mwork are built from it in declaration order,
  // and its lifetime covers the whole test.
  TEMP_DIR temp;
  std::string dir = temp / "bbs";
  std::string main_dir = dir + "/TRIBBS";
  std::string mwork = main_dir + "/MWORK";
  // Returns void because gtest's ASSERT macros leave a function with a bare return. Success also
  // demands an empty standard error, so a stray warning from init fails the test.
  void init(const std::vector<std::string>& extra = {},
            const std::map<std::string, std::string>& env = {}) {
    make_dirs(dir);
    std::vector<std::string> args = {"init", dir};
    args.insert(args.end(), extra.begin(), extra.end());
    RUN_RESULT r = bbs_tool(args, dir, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.err, "");
  }
  // Runs against the same mapping as init(), so main_dir is shown as C:\TRIBBS.
  RUN_RESULT view(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {}) {
    return bbs_tool(args, dir, env);
  }
};

TEST_F(SAMPLE, InitMakesEveryFileAtItsSize) {
  init();
  struct EXPECTED {
    const char* path;
    size_t bytes;
  };
  // The sizes follow from the defaults of 40 users and 3 conferences. USERS.SPM takes 13 bytes for
  // each pair of user and conference, 40 * 3 * 13 = 1560, and USERS.SPF one byte, 120. The two
  // index files have a fixed 65521 slots of 65 bytes, 4258865 bytes however few users there are.
  const EXPECTED files[] = {
      {"TRIBBS/TTPROT.EXE", 0},          {"TRIBBS/SYSDAT2.DAT", 256},
      {"TRIBBS/SYSDAT1.DAT", 4096},      {"TRIBBS/NODE.DAT", 4096},
      {"TRIBBS/MWORK/USERS.DAT", 40 * 1024},
      {"TRIBBS/MWORK/USERS.IDX", 65521 * 65}, {"TRIBBS/MWORK/ALIAS.IDX", 65521 * 65},
      {"TRIBBS/MWORK/USERS.SPM", 40 * 3 * 13}, {"TRIBBS/MWORK/USERS.SPF", 40 * 3},
      {"TRIBBS/MWORK/MCONF.DAT", 3 * 1024},    {"TRIBBS/MWORK/FAREA.DAT", 3 * 4096},
  };
  for (const EXPECTED& f : files) {
    SCOPED_TRACE(f.path);
    ASSERT_TRUE(file_present(dir + "/" + f.path));
    EXPECT_EQ(read_file(dir + "/" + f.path).size(), f.bytes);
  }
  // Checked apart from the next line, because names_in would also be empty if DISPLAY did not
  // exist.
  EXPECT_TRUE(is_dir(main_dir + "/DISPLAY"));
  EXPECT_TRUE(names_in(main_dir + "/DISPLAY").empty());

  // Stored DOS paths come from the mapping: C: is DIR.
  EXPECT_EQ(text_at(read_file(main_dir + "/SYSDAT2.DAT"), 0, 81), "C:\\TRIBBS\\");
  EXPECT_EQ(le16_at(read_file(main_dir + "/SYSDAT1.DAT"), 1427), 1);  // NODE.DAT made node 1
  // Without GLIMRA_SYSOP and GLIMRA_BBS, the names the run will use.
  EXPECT_EQ(text_at(read_file(main_dir + "/SYSDAT1.DAT"), 122, 61), "Joe Sysop");
  EXPECT_EQ(text_at(read_file(main_dir + "/SYSDAT1.DAT"), 81, 41), "Unnamed BBS");
  EXPECT_EQ(le16_at(read_file(main_dir + "/NODE.DAT"), 159), 1);

  std::vector<std::string> cfg = lines_of(read_file(dir + "/GLIMRA/GLIMRA.CFG"));
  EXPECT_EQ(cfg, (std::vector<std::string>{"C:\\TRIBBS", "Y", "1", "20", "ANNIV.BBS", "Y",
                                           "@X0E", "@X0B"}));
  // lines_of drops carriage returns, so the comparison above would pass with bare LF endings; the
  // raw bytes show the CRLF.
  std::string cfg_bytes = read_file(dir + "/GLIMRA/GLIMRA.CFG");
  EXPECT_NE(cfg_bytes.find("C:\\TRIBBS\r\n"), std::string::npos);  // a DOS text file
  std::string greeting = read_file(dir + "/GLIMRA/GLIMRA.TXT");
  EXPECT_GE(lines_of(greeting).size(), 3u);
  EXPECT_NE(greeting.find("anniversary"), std::string::npos);
  // The sysop's guide, as docs/ has it, saved as a DOS text file.
  std::string guide = read_file(GLIMRA_SOURCE_DIR "/docs/GLIMRA.DOC");
  // Inserting the CR moves the LF to at + 1, so the search goes on from at + 2. In "a\nb" the LF
  // is at 1, the text becomes "a\r\nb" and the next search starts at 3, on the "b"; a step of 1
  // would find the same LF again without end.
  for (size_t at = 0; (at = guide.find('\n', at)) != std::string::npos; at += 2) guide.insert(at, "\r");
  EXPECT_EQ(read_file(dir + "/GLIMRA/GLIMRA.DOC"), guide);

  std::string mconf = read_file(mwork + "/MCONF.DAT");
  // Conference c is the record at (c - 1) * 1024, and its field at byte 47 counts on from 40: 41,
  // 42 and 43 for the three conferences. ViewsShowWhatTheFilesHold looks for 41 and 43 in the
  // listing.
  for (int c = 1; c <= 3; ++c) {
    std::string r = mconf.substr(size_t(c - 1) * 1024, 1024);
    EXPECT_EQ(le32_at(r, 47), 40 + c);
    EXPECT_EQ(r.substr(0, 47), std::string(47, '\0'));  // no name put in unnamed bytes
  }
}

TEST_F(SAMPLE, UsersHoldThisMonthsAnniversariesAndUsersToLeaveAlone) {
  init();
  std::vector<USER_ROW> users = read_users(read_file(mwork + "/USERS.DAT"));
  ASSERT_EQ(users.size(), 40u);
  int chosen = 0, may_at_or_above = 0, other_months = 0;
  std::set<std::string> names;
  for (const USER_ROW& u : users) {
    names.insert(u.name);
    // Level 20 is itself excluded, as is_anniversary wants a level strictly below the limit. A May
    // caller at 19 counts here, one at 20 counts in may_at_or_above instead.
    if (is_anniversary(u, 5, 20)) ++chosen;
    bool may = std::atoi(u.first_call.substr(0, 2).c_str()) == 5;
    if (may && u.level >= 20) ++may_at_or_above;
    if (!may) ++other_months;
    // Eight characters is a date with a two-digit month, seven one such as "5/14/94"; both forms
    // must get through the two-character month rule.
    EXPECT_TRUE(u.first_call.size() == 8 || u.first_call.size() == 7) << u.first_call;
    EXPECT_EQ(u.level_date.size(), 8u) << u.level_date;
  }
  EXPECT_GE(chosen, 4);
  EXPECT_GE(may_at_or_above, 2);
  EXPECT_GE(other_months, 10);
  // The set drops duplicates, so equal sizes mean that no two users share a name. The index test
  // needs this, since a lookup returns the first match.
  EXPECT_EQ(names.size(), users.size()) << "every user has a name of their own";
  EXPECT_EQ(users[0].name, "Joe Sysop");
  EXPECT_GE(users[0].level, 20);

  // The "5/14/94" form is read as May by the run, and one "1/05/88" is not May.
  bool short_may = false, day_may = false;
  for (const USER_ROW& u : users) {
    // The first two characters are "5/", which atoi reads as 5, so the user is chosen if the level
    // is also below 20. With several such users the last one decides; with none the flag stays
    // false and the test fails.
    if (u.first_call.rfind("5/", 0) == 0) short_may = is_anniversary(u, 5, 20);
    // Here the first two characters are "1/", giving month 1, although a 05 follows as the day.
    // Only the presence of such a user is checked.
    if (u.first_call.rfind("1/05/", 0) == 0) day_may = true;
  }
  EXPECT_TRUE(short_may);
  EXPECT_TRUE(day_may);
}

TEST_F(SAMPLE, EveryNameAndAliasIsFoundThroughItsIndex) {
  init();
  std::vector<USER_ROW> users = read_users(read_file(mwork + "/USERS.DAT"));
  std::string index = read_file(mwork + "/USERS.IDX");
  std::string aliases = read_file(mwork + "/ALIAS.IDX");
  // Looks a name up by linear probing: start at the slot its hash gives, step forward past other
  // names, and stop at the match or at a record whose first byte is zero. A result of -1 means the
  // name is not reachable, even if its record lies elsewhere in the table. The loop relies on the
  // table having at least one free slot.
  auto find = [](const std::string& table, const std::string& name) -> int {
    // Slots are numbered from 1, so hash 0 is slot 1 at byte 0 and hash 65520 is slot 65521, the
    // last one.
    int32_t slot = NameHash(name.c_str()) + 1;
    for (;;) {
      std::string rec = table.substr(size_t(slot - 1) * 65, 65);
      if (rec[0] == '\0') return -1;
      // Names match without regard to case. The value behind the 61-byte name is the user's record
      // number counted from 1, the same count as USER_ROW::number.
      if (strcasecmp(text_at(rec, 0, 61).c_str(), name.c_str()) == 0) return le32_at(rec, 61);
      // After the last slot the probe wraps to the first, so names that collide at the end of the
      // table are still found.
      slot = slot == 65521 ? 1 : slot + 1;
    }
  };
  for (const USER_ROW& u : users) EXPECT_EQ(find(index, u.name), u.number) << u.name;
  EXPECT_EQ(find(aliases, "Sysop"), 1);
  int alias_count = 0;
  // Counts used slots directly instead of looking aliases up, because the tests know only the
  // alias "Sysop" by name.
  for (size_t s = 0; s < 65521; ++s)
    if (aliases[s * 65] != '\0') ++alias_count;
  EXPECT_GE(alias_count, 5);
}

TEST_F(SAMPLE, SameSeedAndDateGiveTheSameBbsAndAnotherSeedAnother) {
  init({"--seed", "7"});
  // Makes a further BBS below the first one, still on the same C: mapping, and returns its user
  // file. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
  auto make = [&](const std::string& where, const std::string& seed) {
    make_dirs(where);
    RUN_RESULT r = bbs_tool({"init", where, "--seed", seed}, dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return read_file(where + "/TRIBBS/MWORK/USERS.DAT");
  };
  std::string first = read_file(mwork + "/USERS.DAT");
  // The directory differs from the first BBS as well, so equality also shows that the user records
  // do not depend on where the BBS lies.
  EXPECT_EQ(make(dir + "/again", "7"), first);
  EXPECT_NE(make(dir + "/other", "8"), first);
}

TEST_F(SAMPLE, OptionsChooseUsersAndConferences) {
  init({"--users", "5", "--conferences", "7"});
  EXPECT_EQ(read_file(mwork + "/USERS.DAT").size(), 5u * 1024);
  EXPECT_EQ(read_file(mwork + "/MCONF.DAT").size(), 7u * 1024);
  // Five users times seven conferences times 13 bytes is 455, so both options must reach this
  // file.
  EXPECT_EQ(read_file(mwork + "/USERS.SPM").size(), 5u * 7 * 13);
  std::vector<USER_ROW> users = read_users(read_file(mwork + "/USERS.DAT"));
  int chosen = 0;
  // The bool adds 0 or 1 for each user.
  for (const USER_ROW& u : users) chosen += is_anniversary(u, 5, 20);
  EXPECT_GE(chosen, 3) << "a small BBS still has anniversary users";
}

TEST_F(SAMPLE, LargestUserFileCompletes) {
  // 32767 is the largest count --users accepts. It fills about half of the 65521 index slots,
  // which makes long probe runs far likelier than with 40 users, while the index keeps its size.
  init({"--users", "32767"});
  EXPECT_EQ(read_file(mwork + "/USERS.DAT").size(), 32767u * 1024);
  EXPECT_EQ(read_file(mwork + "/USERS.IDX").size(), 65521u * 65);
  RUN_RESULT r = view({"users", main_dir});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).size(), 32767u + 4);  // title, blank, header, rule
}

TEST_F(SAMPLE, ViewsShowWhatTheFilesHold) {
  init();
  std::vector<USER_ROW> users = read_users(read_file(mwork + "/USERS.DAT"));
  RUN_RESULT r = view({"users", main_dir});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), users.size() + 4);
  EXPECT_EQ(lines[0], "Users of C:\\TRIBBS: 40");
  for (const USER_ROW& u : users) {
    const std::string& line = lines[size_t(u.number) + 3];
    EXPECT_NE(line.find(u.name), std::string::npos) << line;
    EXPECT_NE(line.find(u.first_call), std::string::npos) << line;
    EXPECT_NE(line.find(u.level_date), std::string::npos) << line;
    // The blanks on both sides keep a level of 5 from matching inside 50 or inside a date.
    EXPECT_NE(line.find(std::string(" ") + std::to_string(u.level) + " "), std::string::npos) << line;
  }
  // Columns line up: every row has the header's "Level" column end at the same place.
  size_t level_end = lines[2].find("Level") + 5;
  for (size_t i = 4; i < lines.size(); ++i) EXPECT_EQ(lines[i][level_end], ' ') << lines[i];

  r = view({"conferences", main_dir});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u + 4);
  EXPECT_EQ(lines[0], "Conferences of C:\\TRIBBS: 3");
  EXPECT_NE(lines[4].find("41"), std::string::npos);
  EXPECT_NE(lines[6].find("43"), std::string::npos);
  EXPECT_NE(lines[4].find("none"), std::string::npos);  // no header file yet

  // A conference whose message files were never made is an ordinary empty one: exit 0 and a line
  // saying so, not an error.
  r = view({"messages", main_dir, "1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Conference 1 of C:\\TRIBBS: no messages\n");
}

// A header file and text file made by hand, as the BBS would hold them.
std::string header(int32_t number, const std::string& from, const std::string& to,
                   const std::string& subject, uint32_t offset, uint32_t length, bool is_private) {
  // Starting from 1024 zero bytes leaves each text field ended by a NUL. The replace calls swap
  // equal lengths, so the record stays 1024 bytes; a name of more than 61 characters would run
  // into the next field.
  std::string r(1024, '\0');
  r.replace(0, from.size(), from);
  r.replace(61, to.size(), to);
  r.replace(122, subject.size(), subject);
  r.replace(264, 14, "05/01/96 09:30");
  // Stores the three numbers low byte first. An offset of 5000, hex 1388, becomes 88 13 00 00 at
  // bytes 295 to 298.
  for (int i = 0; i < 4; ++i) {
    r[size_t(295 + i)] = char(offset >> (8 * i));
    r[size_t(299 + i)] = char(length >> (8 * i));
    r[size_t(303 + i)] = char(uint32_t(number) >> (8 * i));
  }
  // The two values differ only in the bit 0x04; the listing is expected to call 0x05 Private and
  // 0x01 Public.
  r[319] = is_private ? 0x05 : 0x01;
  return r;
}

TEST_F(SAMPLE, MessagesShowHeadersAndTextsWithCrAsLineEnds) {
  init();
  // The explicit lengths keep the closing NUL of each text, which a plain string literal would
  // lose. The first text is 5 + 1 + 11 + 1 + 1 = 19 bytes, so the second starts at offset 19 with
  // 4 bytes, and the file holds 23.
  std::string text = std::string("Hello\rSecond line\r\0", 19) + std::string("Hi\r\0", 4);
  write_file(mwork + "/M0002.TXT", text);
  write_file(mwork + "/M0002.HDR",
             header(43, "Joe Sysop", "Anna Berg", "Greetings", 0, 19, true) +
                 header(44, "Anna Berg", "Joe Sysop", "Re: Greetings", 19, 4, false));
  const std::string before = read_file(mwork + "/M0002.HDR") + read_file(mwork + "/M0002.TXT");
  RUN_RESULT r = view({"messages", main_dir, "2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The whole output is compared, which also shows that the NUL is not printed and that the last
  // CR of a text adds no empty line.
  EXPECT_EQ(r.out,
            "Conference 2 of C:\\TRIBBS: 2 messages\n"
            "\n"
            "Record 1  Number 43  05/01/96 09:30  Private\n"
            "  From:    Joe Sysop\n"
            "  To:      Anna Berg\n"
            "  Subject: Greetings\n"
            "\n"
            "    Hello\n"
            "    Second line\n"
            "\n"
            "Record 2  Number 44  05/01/96 09:30  Public\n"
            "  From:    Anna Berg\n"
            "  To:      Joe Sysop\n"
            "  Subject: Re: Greetings\n"
            "\n"
            "    Hi\n");
  EXPECT_EQ(read_file(mwork + "/M0002.HDR") + read_file(mwork + "/M0002.TXT"), before);

  r = view({"conferences", main_dir});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  EXPECT_NE(lines[5].find("  2  "), std::string::npos) << lines[5];  // two headers
  EXPECT_NE(lines[5].find("23"), std::string::npos) << lines[5];     // text bytes
}

// The line with each UTF-8 character as one byte, so byte offsets are columns.
std::string by_columns(const std::string& line) {
  // UTF-8 continuation bytes have the form 10xxxxxx, and leaving them out keeps one byte for each
  // character. In "Bj\xC3\xB6rn" the C3 stays and the B6 goes, so six bytes become five columns.
  std::string out;
  for (char c : line)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out += c;
  return out;
}

// The sample's sysop and BBS named in UTF-8 are stored in CP437; the views
// show CP437 as UTF-8 in a UTF-8 locale and as ASCII in the C locale, with
// columns counted in characters and control bytes as "?".
TEST_F(SAMPLE, Cp437NamesStoredAndShownInTheLocale) {
  // The sysop's name also carries a line break and more text; the stored name is expected to end
  // before the break.
  init({}, {{"GLIMRA_SYSOP", "Bj\xC3\xB6rn \xC3\x85ngstr\xC3\xB6m\nsecond line"},
            {"GLIMRA_BBS", "Caf\xC3\xA9 \xC3\x96ver"}});
  const std::string sysop = "Bj\x94rn \x8Fngstr\x94m";
  std::vector<USER_ROW> users = read_users(read_file(mwork + "/USERS.DAT"));
  EXPECT_EQ(users[0].name, sysop);
  const std::string system = read_file(main_dir + "/SYSDAT1.DAT");
  EXPECT_EQ(text_at(system, 122, 61), sysop);
  EXPECT_EQ(text_at(system, 81, 41), "Caf\x82 \x99ver");

  // The byte 1B is ESC, and ESC [2J clears a terminal's screen. Both locales must show it as
  // harmless text, "?[2J".
  std::string text = std::string("Hej p\x86 dig\x1B[2J\r\0", 17);
  write_file(mwork + "/M0002.TXT", text);
  // The literal is split after \x99 because a hex escape takes in all hex digits that follow, and
  // the "b" and "e" of "berg" are such digits.
  write_file(mwork + "/M0002.HDR", header(43, sysop, "\x8Fsa \x99" "berg", "Grattis \xC9\xCD\xBB", 0,
                                         uint32_t(text.size()), true));
  struct CASE {
    const char* locale;
    std::string sysop, recipient, subject, text;
  } cases[] = {
      {"C.UTF-8", "Bj\xC3\xB6rn \xC3\x85ngstr\xC3\xB6m", "\xC3\x85sa \xC3\x96" "berg",
       "Grattis \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "Hej p\xC3\xA5 dig?[2J"},
      {"C", "Bjorn Angstrom", "Asa Oberg", "Grattis +=+", "Hej pa dig?[2J"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.locale);
    const std::map<std::string, std::string> env = {{"LANG", c.locale}};
    RUN_RESULT r = view({"users", main_dir}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_NE(lines[4].find(c.sysop), std::string::npos) << lines[4];
    const size_t level_end = lines[2].find("Level") + 5;
    // The rows are first reduced to one byte for each character; in raw bytes the sysop's row
    // would be shifted by its two-byte letters in the UTF-8 locale.
    for (size_t i = 4; i < lines.size(); ++i)
      EXPECT_EQ(by_columns(lines[i])[level_end], ' ') << lines[i];

    r = view({"messages", main_dir, "2"}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    lines = lines_of(r.out);
    // Title, blank line, record line, From, To, Subject, blank line and one line of text make
    // eight, which fixes the indexes used below.
    ASSERT_EQ(lines.size(), 8u) << r.out;
    EXPECT_EQ(lines[3], "  From:    " + c.sysop);
    EXPECT_EQ(lines[4], "  To:      " + c.recipient);
    EXPECT_EQ(lines[5], "  Subject: " + c.subject);
    EXPECT_EQ(lines[7], "    " + c.text);
  }
}

// Each damage, and what the sysop is told about it: one line, exit 2, and the
// files exactly as they were.
struct DAMAGE {
  const char* what;
  // A plain function pointer, so the lambdas in the table may not capture anything; whatever they
  // need comes from main_dir.
  void (*harm)(const std::string& main_dir);
  std::vector<std::string> view;  // "DIR" stands for the main directory
  const char* said;               // part of the one line
};

// One byte past the last whole record: 40 users give 40960 bytes, and 40961 is no longer a
// multiple of 1024.
void append_byte(const std::string& path) { write_file(path, read_file(path) + "x"); }

// Sizes are wrong by the least that matters where that is possible, such as 255 bytes for a
// 256-byte file. The last three rows leave the files alone, and there the conference argument is
// at fault.
const DAMAGE damages[] = {
    {"user file with a partial record",
     [](const std::string& m) { append_byte(m + "/MWORK/USERS.DAT"); },
     {"users", "DIR"},
     "USERS.DAT is damaged"},
    {"conference file with a partial record",
     [](const std::string& m) { append_byte(m + "/MWORK/MCONF.DAT"); },
     {"conferences", "DIR"},
     "MCONF.DAT is damaged"},
    {"header file with a partial record",
     [](const std::string& m) { write_file(m + "/MWORK/M0001.HDR", std::string(1500, '\0')); },
     {"messages", "DIR", "1"},
     "M0001.HDR is damaged"},
    {"text offset outside the text file",
     [](const std::string& m) {
       // The text file has 4 bytes while the header points to offset 5000, so the header file is
       // well formed by itself and only the two files together are inconsistent.
       write_file(m + "/MWORK/M0001.TXT", std::string("Hi\r\0", 4));
       write_file(m + "/MWORK/M0001.HDR", header(42, "A", "B", "S", 5000, 4, false));
     },
     {"messages", "DIR", "1"},
     "outside"},
    {"no TTPROT.EXE", [](const std::string& m) { unlink((m + "/TTPROT.EXE").c_str()); },
     {"users", "DIR"},
     "not a TriBBS main directory"},
    {"no SYSDAT2.DAT", [](const std::string& m) { unlink((m + "/SYSDAT2.DAT").c_str()); },
     {"conferences", "DIR"},
     "no SYSDAT2.DAT"},
    {"SYSDAT2.DAT of 255 bytes",
     [](const std::string& m) { write_file(m + "/SYSDAT2.DAT", std::string(255, 'C')); },
     {"users", "DIR"},
     "SYSDAT2.DAT is damaged"},
    {"conference 0", [](const std::string&) {}, {"messages", "DIR", "0"}, "does not exist"},
    {"conference past the last", [](const std::string&) {}, {"messages", "DIR", "4"},
     "conferences 1 to 3"},
    {"conference not a number", [](const std::string&) {}, {"messages", "DIR", "1x"},
     "must be a number"},
};

// Joins names and contents of a whole tree, going down into subdirectories, so that one string
// comparison finds an added, removed or changed file. Times and permissions are not part of it.
std::string snapshot(const std::string& dir) {
  std::string all;
  for (const std::string& name : names_in(dir)) {
    std::string path = dir + "/" + name;
    all += name + "\n" + (is_dir(path) ? snapshot(path) : read_file(path));
  }
  return all;
}

TEST_F(SAMPLE, DamagedOrWrongInputIsOneClearLineAndChangesNothing) {
  init();
  for (const DAMAGE& d : damages) {
    SCOPED_TRACE(d.what);
    // Each damage gets a fresh copy, so one cannot hide or cause the message of another, and init
    // runs just once.
    TEMP_DIR copy_temp;
    std::string copy = copy_temp / "bbs";
    // The target must not exist yet: cp -r would otherwise put the source inside it, and TRIBBS
    // would end up one level too deep.
    ASSERT_EQ(system(("cp -r '" + dir + "' '" + copy + "'").c_str()), 0);
    d.harm(copy + "/TRIBBS");
    // Taken after the harm is done, so the comparison at the end covers only what the view itself
    // did.
    const std::string before = snapshot(copy);
    std::vector<std::string> args = d.view;
    std::replace(args.begin(), args.end(), std::string("DIR"), copy + "/TRIBBS");
    // C: is mapped to the copy, not to dir, so the damaged BBS lies on a drive and the tool gets
    // as far as the damage.
    RUN_RESULT r = bbs_tool(args, copy);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(d.said), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(copy), before);
  }
}

TEST(GLIMRA_BBS, InitRefusesADirectoryThatHoldsAnything) {
  TEMP_DIR temp;
  write_file(temp / "KEEP.TXT", "a real BBS lives here");
  // An empty TRIBBS is the directory init would fill, so files written before the refusal would
  // show up in it.
  make_dirs(temp / "TRIBBS");
  RUN_RESULT r = bbs_tool({"init", temp.path}, temp.path);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("not empty"), std::string::npos) << r.err;
  EXPECT_EQ(names_in(temp.path), (std::set<std::string>{"KEEP.TXT", "TRIBBS"}));
  EXPECT_TRUE(names_in(temp / "TRIBBS").empty());
  EXPECT_EQ(read_file(temp / "KEEP.TXT"), "a real BBS lives here");

  // A DIR that is an ordinary file is refused too, and its contents must survive.
  r = bbs_tool({"init", temp / "KEEP.TXT"}, temp.path);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(read_file(temp / "KEEP.TXT"), "a real BBS lives here");
}

TEST(GLIMRA_BBS, InitIntoANewDirectoryUnderTheMapping) {
  TEMP_DIR temp;
  RUN_RESULT r = bbs_tool({"init", temp / "fresh"}, temp.path);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The drive is mapped to the parent here, so the new directory becomes part of the DOS path.
  // SYSDAT2.DAT holds the path with a closing backslash, GLIMRA.CFG without one.
  EXPECT_EQ(text_at(read_file(temp / "fresh/TRIBBS/SYSDAT2.DAT"), 0, 81), "C:\\fresh\\TRIBBS\\");
  EXPECT_EQ(lines_of(read_file(temp / "fresh/GLIMRA/GLIMRA.CFG"))[0], "C:\\fresh\\TRIBBS");
}

// DIR that is itself a drive's mapping, not there yet: the mapping cannot be
// read without it, so init makes it (and the directories above it) first;
// any other missing or unusable mapping is refused as before, making nothing.
TEST(GLIMRA_BBS, InitMakesTheMappedDirectoryItIsGiven) {
  struct CASE {
    const char* name;
    const char* mapping;  // GLIMRA_DRIVE_C under the test's directory
    const char* dir;      // init's DIR, relative to the test's directory unless absolute
    bool made;
  };
  // The mapping is made only if DIR names the same directory. Extra slashes, "." and a relative
  // spelling are accepted, while "srv/x/../bbs" is refused because x does not exist, although
  // dropping the ".." by text alone would give the mapped path.
  const CASE cases[] = {
      {"two_levels_missing", "srv/bbs", "{t}/srv/bbs", true},
      {"spelled_otherwise", "srv/bbs", "{t}/srv/.//bbs/", true},
      {"through_a_missing_directory", "srv/bbs", "{t}/srv/x/../bbs", false},
      {"relative_dir", "srv/bbs", "srv/bbs", true},
      {"mapping_elsewhere", "srv/other", "{t}/srv/bbs", false},
      {"mapping_is_a_file", "file", "{t}/file", false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    TEMP_DIR temp;
    write_file(temp / "file", "not a directory");
    std::string dir = c.dir;
    // "{t}" is three characters, so "{t}/srv/bbs" becomes the temporary directory followed by
    // "/srv/bbs".
    if (dir.rfind("{t}", 0) == 0) dir = temp.path + dir.substr(3);
    RUN_RESULT r = run_program({GLIMRA_BBS_BIN, "init", dir}, temp.path,
                               {{"GLIMRA_DRIVE_C", temp / c.mapping},
                                {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    if (c.made) {
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.err, "");
      // Where it went, whole, however DIR was spelled.
      const std::string whole = std::string(c.dir).rfind("{t}", 0) == 0 ? temp.path : real_host_path(temp.path);
      EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Made a sample BBS in " + whole + "/srv/bbs");
      EXPECT_EQ(lines_of(read_file(temp / "srv/bbs/GLIMRA/GLIMRA.CFG"))[0], "C:\\TRIBBS");
      EXPECT_TRUE(file_present(temp / "srv/bbs/GLIMRA/GLIMRA.DOC"));
    } else {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_NE(r.err.find("not an absolute path to an existing directory"), std::string::npos)
          << r.err;
      // Not even the upper directory srv may be left behind by a refusal.
      EXPECT_EQ(names_in(temp.path), std::set<std::string>{"file"});
    }
  }
}

// DIR is a host path whatever the working directory: the commands work from a
// directory on no drive, relative DIRs are the working directory's, init
// makes the directories above DIR, and a DIR on no drive is the one named.
TEST(GLIMRA_BBS, CommandsFromAnyWorkingDirectory) {
  TEMP_DIR drive, elsewhere;
  const std::map<std::string, std::string> env = mapped(drive.path);
  // Unlike bbs_tool, this takes the working directory apart from the mapping, which stays on drive
  // throughout.
  auto tool = [&](const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv = {"/usr/bin/faketime", "-f", faked_day, GLIMRA_BBS_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, cwd, env);
  };
  RUN_RESULT r = tool({"init", drive / "srv/bbs"}, elsewhere.path);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(read_file(drive / "srv/bbs/GLIMRA/GLIMRA.CFG"))[0], "C:\\srv\\bbs\\TRIBBS");
  for (const char* view : {"users", "conferences"}) {
    r = tool({view, drive / "srv/bbs/TRIBBS"}, elsewhere.path);
    EXPECT_EQ(r.exit_code, 0) << view << r.err;
    EXPECT_EQ(r.err, "") << view;
  }
  // From drive/srv the relative DIR leads to the BBS made above, so it is resolved against the
  // working directory and not against the root of C:.
  r = tool({"messages", "bbs/TRIBBS", "1"}, drive / "srv");
  EXPECT_EQ(r.exit_code, 0) << r.err;

  // "--" ends the options, so a directory may begin with "-".
  r = tool({"init", "--users=5", "--", "-odd"}, drive.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(is_dir(drive / "-odd/TRIBBS/MWORK"));

  struct CASE {
    std::vector<std::string> args;
    std::string said;
  };
  // The / operator joins the path and the start of the message in one step, so the expected text
  // begins with the full path of the refused directory.
  const CASE off_drive[] = {
      {{"init", elsewhere / "new"}, elsewhere / "new lies on no DOS drive"},
      {{"users", elsewhere.path}, elsewhere.path + " lies on no DOS drive"},
  };
  for (const CASE& c : off_drive) {
    r = tool(c.args, drive.path);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "glimra-bbs: " + c.said +
                         ": set GLIMRA_DRIVE_C (or another drive) to a directory that holds it\n");
  }
  // Covers the refused init as well as the earlier commands that had elsewhere as their working
  // directory.
  EXPECT_TRUE(names_in(elsewhere.path).empty());

  std::vector<std::string> argv = {GLIMRA_BBS_BIN, "users", drive / "srv/bbs/TRIBBS"};
  r = run_program(argv, elsewhere.path, {{"GLIMRA_DRIVE_C", "relative/path"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("GLIMRA_DRIVE_C is \"relative/path\""), std::string::npos) << r.err;
}

// A listing cut short by a full disk is a failure, not a complete listing.
TEST_F(SAMPLE, OutputThatCannotBeWrittenFails) {
  if (!file_present("/dev/full")) GTEST_SKIP() << "this host has no /dev/full";
  init();
  // Includes the help and version texts, which need the same check on writing as the listings.
  const std::vector<std::vector<std::string>> commands = {
      {"users", main_dir}, {"conferences", main_dir}, {"messages", main_dir, "1"},
      {"--help"}, {"--version"}, {"users", "--help"}};
  for (const std::vector<std::string>& args : commands) {
    // The program is passed as $0 and exec replaces the shell with it, so the exit code is the
    // tool's own. The shell is there for the redirection to /dev/full, where writes fail with "No
    // space left on device".
    std::string line = "exec \"$0\"";
    for (const std::string& a : args) line += " '" + a + "'";
    RUN_RESULT r = run_program({"/bin/sh", "-c", line + " >/dev/full", GLIMRA_BBS_BIN}, dir,
                               mapped(dir));
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_EQ(r.err, "glimra-bbs: cannot write to standard output: No space left on device\n")
        << args[0];
  }
}

TEST(GLIMRA_BBS, CommandLineMistakesAndHelp) {
  TEMP_DIR temp;
  struct CASE {
    std::vector<std::string> args;
    int exit_code;
    const char* in_out;  // part of standard output, or of standard error otherwise
  };
  // Exit 2 marks a mistake in the command line itself; the last row gives 1, as its form is right
  // and only the directory is missing. A --help after a directory still wins, even though that
  // directory does not exist.
  const CASE cases[] = {
      {{"--help"}, 0, "Usage: glimra-bbs COMMAND"},
      {{"-h"}, 0, "Usage: glimra-bbs COMMAND"},
      {{"--version"}, 0, "glimra-bbs v. " GLIMRA_VERSION "\n"},
      {{"help"}, 0, "Usage: glimra-bbs COMMAND"},
      {{"help", "init"}, 0, "Usage: glimra-bbs init DIR"},
      {{"init", "--help"}, 0, "Usage: glimra-bbs init DIR"},
      {{"init", "-h"}, 0, "Usage: glimra-bbs init DIR"},
      {{"users", temp / "a", "--help"}, 0, "Usage: glimra-bbs users DIR"},
      {{"conferences", "--help"}, 0, "Usage: glimra-bbs conferences DIR"},
      {{"messages", "--help"}, 0, "Usage: glimra-bbs messages DIR CONFERENCE"},
      {{}, 2, "Usage: glimra-bbs COMMAND"},
      {{"frobnicate"}, 2, "no command \"frobnicate\""},
      {{"help", "frobnicate"}, 2, "no command \"frobnicate\""},
      {{"--colour"}, 2, "unknown option \"--colour\" (see glimra-bbs --help)"},
      {{"--version=2"}, 2, "\"--version=2\" takes no value"},
      {{"init"}, 2, "init needs a directory"},
      {{"init", temp / "a", "--users", "0"}, 2, "--users takes a number from 1 to 32767"},
      {{"init", temp / "a", "--users=32768"}, 2, "--users takes a number from 1 to 32767"},
      {{"init", temp / "a", "--users"}, 2, "--users takes a number"},
      {{"init", temp / "a", "--users="}, 2, "--users takes a number"},
      {{"init", temp / "a", "--conferences", "256"}, 2, "--conferences takes a number"},
      {{"init", temp / "a", "--seed", "-1"}, 2, "--seed takes a whole number"},
      {{"init", temp / "a", "--colour"}, 2, "unknown option \"--colour\" (see glimra-bbs init --help)"},
      {{"init", temp / "a", "-x"}, 2, "unknown option \"-x\""},
      {{"init", temp / "a", temp / "b"}, 2, "init takes one directory"},
      {{"users"}, 2, "users takes one directory"},
      {{"users", "--users=5", temp / "a"}, 2, "unknown option \"--users=5\""},
      {{"messages", temp / "a"}, 2, "messages takes a directory and a conference number"},
      {{"users", temp / "nowhere"}, 1, "does not exist"},
  };
  for (const CASE& c : cases) {
    std::vector<std::string> argv = {GLIMRA_BBS_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RUN_RESULT r = run_program(argv, temp.path, mapped(temp.path));
    std::string shown = c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " " + c.args.back() : "");
    SCOPED_TRACE(shown);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // Help asked for belongs on standard output, while the same usage text after an empty command
    // line belongs on standard error.
    const std::string& where = c.exit_code == 0 ? r.out : r.err;
    EXPECT_NE(where.find(c.in_out), std::string::npos) << where;
    // The empty command line is left out because it prints the whole usage text, which is more
    // than one line.
    if (c.exit_code != 0 && !c.args.empty()) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_TRUE(names_in(temp.path).empty()) << "no mistake made a file";
}

}  // namespace
