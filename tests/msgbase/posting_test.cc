// Posting the anniversary message into a small BBS: the bytes of the text and
// header files, the counters, and two processes posting at the same moment.
#include <gtest/gtest.h>

#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>

#include "bbs_fixture.h"
#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "bbsdata/record_helpers.h"
#include "bbsdata/user_files.h"
#include "msgbase/anniversary_post.h"
#include "msgbase/message_body.h"
#include "msgbase/conference.h"
#include "msgbase/message_files.h"

namespace {

// Posts an anniversary message through post_anniversary_message into a three-conference BBS built
// from raw record bytes, then checks what landed on disk. The fixture writes the data files, opens
// the global file objects and enters names in the indexes; a test points message_body at its text,
// posts, and reads the files back at fixed offsets. Counters start at known values (last message
// number 41, 10 postings by Joe Sysop, 100 on the BBS, 4 messages waiting for Alice Smith), so an
// expected figure is the start plus the postings made. The last test forks, and two processes post
// into the same files.
constexpr int CONFERENCES = 3;
constexpr int16_t CONFERENCE = 3;
constexpr size_t SPM_SIZE = 13;
const char* const SYSOP = "Joe Sysop";

// The directory is new for each test, but data_places and the file objects are globals that
// outlive it, so SetUp points and opens them anew and TearDown closes them.
class Posting : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installs test_fatal as the error hook; the tests that expect exit code 1 and a message on
    // stderr rely on it.
    test_io_setup();
    make_dirs(mwork());
    // The data path is kept in DOS form: a host directory /tmp/x becomes C:\tmp\x.
    std::snprintf(data_places.data_path, sizeof data_places.data_path, "%s",
                  dos_path(dir.path).c_str());
    data_places.conference_count = CONFERENCES;

    // Conference 3 is the third record, so its fields start at 2 * 1024: the last message number
    // at 47 and the flag byte at 53, which stays 0 here.
    std::string mconf(CONFERENCES * 1024, '\0');
    for (int i = 0; i < 47; ++i) mconf[2 * 1024 + i] = static_cast<char>('a' + i % 26);
    put32(mconf, 2 * 1024 + 47, 41);
    write_file(mwork() + "/MCONF.DAT", mconf);

    std::string users(3 * 1024, '\0');
    const char* names[] = {"Joe Sysop", "Alice Smith", "Bob Jones"};
    for (int u = 0; u < 3; ++u) {
      std::memcpy(&users[u * 1024], names[u], std::strlen(names[u]));
      // The users start at 10, 20 and 30, so a posting credited to the wrong user shows.
      put32(users, u * 1024 + 448, 10 * (u + 1));
    }
    write_file(mwork() + "/USERS.DAT", users);

    std::string spm(3 * CONFERENCES * SPM_SIZE, '\0');
    // The first 8 bytes of a 13-byte record get a pattern, so that a write to the wrong place
    // changes the file visibly; the waiting count follows them.
    for (size_t i = 0; i < spm.size(); ++i)
      if (i % SPM_SIZE < 8) spm[i] = static_cast<char>(0x30 + i % 13);
    put16(spm, spm_offset(2), 4);
    write_file(mwork() + "/USERS.SPM", spm);

    std::string sysdat1(4096, '\0');
    for (int i = 0; i < 1431; ++i) sysdat1[i] = static_cast<char>('A' + i % 26);
    // The BBS-wide count sits right behind the 1431 patterned bytes.
    put16(sysdat1, 1431, 100);
    write_file(dir / "SYSDAT1.DAT", sysdat1);

    const std::string empty_index(65521 * 65, '\0');
    write_file(mwork() + "/USERS.IDX", empty_index);
    write_file(mwork() + "/ALIAS.IDX", empty_index);
    open_data();
    // The indexes must be open before names go in. Bob Jones is entered only under his alias, so
    // "Bobby" can lead to user 3 through the alias index alone.
    users_index.insert_name("Joe Sysop", 1);
    users_index.insert_name("Alice Smith", 2);
    alias_index.insert_name("Bobby", 3);
  }
  void TearDown() override { close_data(); }

  // What the data-file start-up opens and keeps open.
  static void open_data() {
    users_file.open_default();
    users_index.open_default(0);
    alias_index.open_default(1);
    spm_file.open_default();
    sysdat1_file.open_default();
    // Record 1 stays in memory after the close, and it goes stale once something else writes the
    // file; TwoPostingsNumberAndCountInOrder depends on that.
    sysdat1_file.file.read(1);
    sysdat1_file.file.close();
  }
  static void close_data() {
    users_file.file.close();
    users_index.file.close();
    alias_index.file.close();
    spm_file.file.close();
    sysdat1_file.file.close();
  }

  std::string mwork() const { return dir / "MWORK"; }
  std::string hdr() const { return read_file(mwork() + "/M0003.HDR"); }
  std::string txt() const { return read_file(mwork() + "/M0003.TXT"); }
  // Records run user by user, one per conference. For user 2 in conference 3 that is record index
  // 5, so the count is at 5 * 13 + 8 = 73; for user 3 it is at 112.
  static size_t spm_offset(int user) { return ((user - 1) * CONFERENCES + CONFERENCE - 1) * SPM_SIZE + 8; }
  int16_t waiting(int user) const { return get16(read_file(mwork() + "/USERS.SPM"), spm_offset(user)); }
  int32_t posted(int user) const { return get32(read_file(mwork() + "/USERS.DAT"), (user - 1) * 1024 + 448); }
  int16_t bbs_posted() const { return get16(read_file(dir / "SYSDAT1.DAT"), 1431); }
  int32_t last_number() const { return get32(read_file(mwork() + "/MCONF.DAT"), 2 * 1024 + 47); }
  // Rewrites the file with one byte changed, so the last message number carries on between
  // postings.
  void set_conference_flags(uint8_t flags) {
    std::string mconf = read_file(mwork() + "/MCONF.DAT");
    mconf[2 * 1024 + 53] = static_cast<char>(flags);
    write_file(mwork() + "/MCONF.DAT", mconf);
  }
  static void post(const char* to, bool private_flag = true, const char* from = SYSOP) {
    POSTING posting{from, to, "Happy Anniversary From:---> Test BBS", CONFERENCE, private_flag};
    post_anniversary_message(posting);
  }

  TEMP_DIR dir;
  char body[64] = "A\rB\rC\r";
};

TEST_F(Posting, WritesTextAndHeaderIntoNewFiles) {
  // message_body only points at the text: the buffer must outlive the posting, and later changes
  // to it are posted too.
  message_body = body;
  post("Alice Smith");

  const std::string text = txt();
  // Six characters and the closing NUL, which is stored and counted: the header's length field at
  // 299 is 7.
  EXPECT_EQ(text, std::string("A\rB\rC\r\0", 7));
  const std::string h = hdr();
  ASSERT_EQ(h.size(), 1024u);
  EXPECT_EQ(text_at(h, 0), "Joe Sysop");
  EXPECT_EQ(text_at(h, 61), "Alice Smith");
  EXPECT_EQ(text_at(h, 122), "Happy Anniversary From:---> Test BBS");
  const std::string when = text_at(h, 264);
  ASSERT_EQ(when.size(), 14u);
  // The time comes from the clock, so only the places of digits and separators can be checked.
  for (int i : {0, 1, 3, 4, 6, 7, 9, 10, 12, 13}) EXPECT_TRUE(isdigit(when[i])) << when;
  EXPECT_EQ(when[2], '/');
  EXPECT_EQ(when[5], '/');
  EXPECT_EQ(when[8], ' ');
  EXPECT_EQ(when[11], ':');
  EXPECT_EQ(get32(h, 295), 0);
  EXPECT_EQ(get32(h, 299), 7);
  EXPECT_EQ(get32(h, 303), 42);
  EXPECT_EQ(get32(h, 307), 0);
  EXPECT_EQ(get32(h, 311), NameHash("Joe Sysop"));
  EXPECT_EQ(get32(h, 315), NameHash("Alice Smith"));
  // Compares the 705 bytes from offset 319 to the record's end: the flag byte, 0x04 for private,
  // then zeros.
  EXPECT_EQ(h.substr(319), std::string(1, '\x04') + std::string(1024 - 320, '\0'));

  EXPECT_EQ(last_number(), 42);
  EXPECT_EQ(posted(1), 11);
  EXPECT_EQ(waiting(2), 5);
  EXPECT_EQ(bbs_posted(), 101);
}

TEST_F(Posting, EmptyBodyIsOneNul) {
  message_body = body;
  // Cutting the text after message_body was set works because it points at this same buffer.
  body[0] = '\0';
  post("Alice Smith");
  EXPECT_EQ(txt(), std::string(1, '\0'));
  EXPECT_EQ(get32(hdr(), 299), 1);
}

TEST_F(Posting, HeaderFlagsFromConferenceAndPrivacy) {
  message_body = body;
  // Header bit 0x01 follows bit 0x01 of the conference flags, and 0x04 marks a private message.
  // The other conference bits must not leak through: 0xFE with private gives 0x04, not 0xFE.
  struct {
    uint8_t conference_flags;
    bool private_flag;
    uint8_t header_flags;
  } cases[] = {{0x00, false, 0x00}, {0x01, false, 0x01}, {0x00, true, 0x04},
               {0x01, true, 0x05}, {0xFE, true, 0x04}, {0xFF, false, 0x01}};
  int record = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.conference_flags) * 10 + c.private_flag);
    set_conference_flags(c.conference_flags);
    post("Alice Smith", c.private_flag);
    // Headers accumulate over the cases, one per posting, so the record number moves on with the
    // loop.
    const std::string h = record_of(hdr(), 1024, ++record);
    EXPECT_EQ(static_cast<uint8_t>(h[319]), c.header_flags);
    // The conference record keeps its flag byte, and its other bytes.
    const std::string conf = record_of(read_file(mwork() + "/MCONF.DAT"), 1024, CONFERENCE);
    EXPECT_EQ(static_cast<uint8_t>(conf[53]), c.conference_flags);
    EXPECT_EQ(conf.substr(0, 26), "abcdefghijklmnopqrstuvwxyz");
  }
}

TEST_F(Posting, TwoPostingsNumberAndCountInOrder) {
  message_body = body;
  // Another node changes the system record between the postings.
  post("Alice Smith");
  std::string sysdat1 = read_file(dir / "SYSDAT1.DAT");
  sysdat1[5] = '!';
  // The count jumps from 101 to 500 on disk. A posting that wrote back its remembered record would
  // leave 102 and lose the '!'; reading first gives 501.
  put16(sysdat1, 1431, 500);
  write_file(dir / "SYSDAT1.DAT", sysdat1);
  // A public message also raises the recipient's waiting count, from 0 to 1 for user 3.
  post("Bobby", false);

  const std::string h = hdr();
  ASSERT_EQ(h.size(), 2048u);
  EXPECT_EQ(get32(record_of(h, 1024, 1), 303), 42);
  EXPECT_EQ(get32(record_of(h, 1024, 2), 303), 43);
  EXPECT_EQ(get32(record_of(h, 1024, 2), 295), 7);  // texts back to back
  EXPECT_EQ(txt(), std::string("A\rB\rC\r\0A\rB\rC\r\0", 14));
  EXPECT_EQ(last_number(), 43);
  EXPECT_EQ(posted(1), 12);
  EXPECT_EQ(waiting(2), 5);
  EXPECT_EQ(waiting(3), 1);  // found through the alias index
  // Read afresh: the other node's change and count are kept.
  EXPECT_EQ(bbs_posted(), 501);
  EXPECT_EQ(read_file(dir / "SYSDAT1.DAT")[5], '!');
}

TEST_F(Posting, UnknownOrOutOfRangeRecipientGetsTheMessageOnly) {
  message_body = body;
  // The whole file is compared, so neither a stray count nor growth of the file goes unnoticed.
  const std::string spm_before = read_file(mwork() + "/USERS.SPM");
  post("Nobody Known");
  // User 7's record (7 - 1) * 3 + 3 = 21 lies beyond the nine records.
  users_index.insert_name("Far Away", 7);
  post("Far Away");
  EXPECT_EQ(read_file(mwork() + "/USERS.SPM"), spm_before);
  EXPECT_EQ(hdr().size(), 2048u);
  EXPECT_EQ(txt().size(), 14u);
  EXPECT_EQ(bbs_posted(), 102);
  EXPECT_EQ(posted(1), 12);
}

TEST_F(Posting, LongNamesAreCutAndHashedAsStored) {
  message_body = body;
  // The recipient has 61 characters, one more than fits: the U in place 60 stays and the V is
  // dropped. The hashes must be those of the cut names, or they would not match the names stored
  // beside them.
  const std::string long_from(80, 'S'), long_to = std::string(59, 'T') + "UV";
  post(long_to.c_str(), true, long_from.c_str());
  const std::string h = hdr();
  EXPECT_EQ(text_at(h, 0), std::string(60, 'S'));
  EXPECT_EQ(text_at(h, 61), std::string(59, 'T') + "U");
  EXPECT_EQ(get32(h, 311), NameHash(std::string(60, 'S').c_str()));
  EXPECT_EQ(get32(h, 315), NameHash((std::string(59, 'T') + "U").c_str()));
}

TEST_F(Posting, TextAppendsAtTheEndOfAnExistingFile) {
  message_body = body;
  // The old text takes 12 bytes with its return and NUL, so the new one starts at offset 12.
  write_file(mwork() + "/M0003.TXT", std::string("older text\r\0", 12));
  post("Alice Smith");
  EXPECT_EQ(get32(hdr(), 295), 12);
  EXPECT_EQ(txt().substr(12), std::string("A\rB\rC\r\0", 7));
}

TEST_F(Posting, FileNamesCarryTheConferenceNumber) {
  // Numbers are padded to four digits, and a five-digit one is not cut. These calls take
  // conferences above the count of 3, so the range check is not theirs.
  struct {
    int16_t conference;
    const char* name;
  } cases[] = {{7, "M0007"}, {12, "M0012"}, {12345, "M12345"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at 99 so that the 0 expected below must have been set by the call.
    uint32_t offset = 99, length = 0;
    STREAM texts;
    ASSERT_TRUE(open_message_text(texts, c.conference, "TXT"));
    ASSERT_TRUE(append_message_text(texts, "X\r", offset, length));
    ASSERT_TRUE(end_message_texts(texts));
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(read_file(mwork() + "/" + c.name + ".TXT"), std::string("X\r\0", 3));
    MHDRDATA header{};
    int32_t appended = 0;
    EXPECT_EQ(append_message_headers(c.conference, &header, 1, appended), 1);
    EXPECT_EQ(appended, 1);
    EXPECT_TRUE(end_message_headers());
    EXPECT_EQ(read_file(mwork() + "/" + c.name + ".HDR").size(), 1024u);
  }
}

TEST_F(Posting, HeaderAfterThe32767th) {
  write_file(mwork() + "/M0003.HDR", "");
  // Extends the empty file to 32767 zero records without writing them. The next record is 32768,
  // one more than a signed 16-bit number holds.
  ASSERT_EQ(truncate((mwork() + "/M0003.HDR").c_str(), 32767L * 1024), 0);
  MHDRDATA header{};
  header.message_number.set(77);
  int32_t appended = 0;
  EXPECT_EQ(append_message_headers(CONFERENCE, &header, 1, appended), 32768);
  EXPECT_TRUE(end_message_headers());
  const std::string h = hdr();
  ASSERT_EQ(h.size(), 32768u * 1024);
  EXPECT_EQ(get32(record_of(h, 1024, 32768), 303), 77);
}

TEST_F(Posting, ConferenceCheck) {
  EXPECT_TRUE(check_conference(1));
  EXPECT_TRUE(check_conference(CONFERENCES));
  // The valid range is 1 to the conference count. A bad number ends the process, so each is tried
  // in a child that EXPECT_EXIT starts.
  for (int16_t bad : {int16_t(0), int16_t(-1), int16_t(CONFERENCES + 1)})
    EXPECT_EXIT(check_conference(bad), ::testing::ExitedWithCode(1), "Invalid conference number!");
}

// Files may grow to 20,000 bytes only, as on a nearly full disk.
void post_on_a_full_disk() {
  // With the signal ignored, a write past the limit fails with an error the program can report; by
  // default the signal would kill the process.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {20000, 20000};
  // Lowers the hard limit too, which an ordinary process cannot raise again, so this may run only
  // in a death test's child.
  setrlimit(RLIMIT_FSIZE, &limit);
  POSTING posting{SYSOP, "Alice Smith", "subject", CONFERENCE, true};
  post_anniversary_message(posting);
}

TEST_F(Posting, FullDiskEndsTheRunWithoutAHeader) {
  message_body = body;
  // With its NUL the text needs 30,001 bytes, well over the 20,000 allowed. It is broken by a
  // return at every hundredth byte.
  std::string big(30000, 'x');
  for (size_t i = 100; i < big.size(); i += 100) big[i] = '\r';
  message_body = big.data();
  EXPECT_EXIT(post_on_a_full_disk(), ::testing::ExitedWithCode(1),
              "Unable to write: .*M0003.TXT: the file would grow too large");
  // No header and unmoved counters show that the text must be stored before anything refers to it.
  EXPECT_EQ(read_file(mwork() + "/M0003.HDR").size(), 0u);
  EXPECT_EQ(last_number(), 41);
  EXPECT_EQ(bbs_posted(), 100);
}

// Two programs posting into one conference at the same moment: every number,
// text region and counter must come out exact.
TEST_F(Posting, TwoProcessesPostingAtOnce) {
  ASSERT_TRUE(share_loaded) << "region locks do not work on this host";
  constexpr int EACH = 200;
  // Files opened before the fork would share one file position between parent and child.
  close_data();  // each process opens its own files, as two nodes would
  // The conference has no message files yet: both programs may find them
  // missing and create them at once, and neither creation may empty the other.
  ASSERT_FALSE(file_present(mwork() + "/M0003.TXT"));
  // The texts differ in length, 26 and 65 bytes with the NUL, so a wrong offset or mixed writes
  // cannot pass as the other text.
  std::string parent_body = "From the parent\rline two\r";
  std::string child_body = "A much longer text from the child process\rwith more lines\rthree\r";

  // The child blocks on this pipe until the parent, its own files open, writes one byte.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  const bool is_child = child == 0;
  open_data();
  // Both start together, so their postings interleave.
  char start = 'g';
  if (is_child)
    (void)!read(go[0], &start, 1);
  else
    (void)!write(go[1], &start, 1);
  message_body = is_child ? child_body.data() : parent_body.data();
  for (int i = 0; i < EACH; ++i) post(is_child ? "Bobby" : "Alice Smith");
  if (is_child) {
    close_data();
    // Leaves without running destructors or the test framework's end, so the fixture and the
    // verdict belong to the parent alone.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const std::string h = hdr(), text = txt();
  ASSERT_EQ(h.size(), 2u * EACH * 1024);
  // A set drops duplicates, so 400 entries from 42 to 441 mean that no number was given twice or
  // skipped.
  std::set<int32_t> numbers;
  std::set<std::pair<uint32_t, uint32_t>> regions;
  size_t text_bytes = 0;
  int32_t previous = 0;
  for (int r = 1; r <= 2 * EACH; ++r) {
    const std::string rec = record_of(h, 1024, r);
    numbers.insert(get32(rec, 303));
    // The header searches bisect: numbers must rise in header order.
    EXPECT_GT(int32_t(get32(rec, 303)), previous) << "record " << r;
    previous = int32_t(get32(rec, 303));
    const uint32_t offset = get32(rec, 295), length = get32(rec, 299);
    ASSERT_LE(offset + length, text.size());
    const std::string stored = text.substr(offset, length);
    const std::string& expected = text_at(rec, 61) == "Bobby" ? child_body : parent_body;
    EXPECT_EQ(stored, expected + '\0') << "record " << r;
    regions.insert({offset, length});
    text_bytes += length;
  }
  EXPECT_EQ(numbers.size(), 2u * EACH);
  EXPECT_EQ(*numbers.begin(), 42);
  EXPECT_EQ(*numbers.rbegin(), 41 + 2 * EACH);
  // Regions that fill the file exactly cannot overlap.
  EXPECT_EQ(text_bytes, text.size());
  // The set is sorted by offset, so each region must start where the one before it ended: no gap
  // and no overlap. Altogether 200 * (26 + 65) = 18,200 bytes.
  uint32_t next = 0;
  for (const auto& region : regions) {
    EXPECT_EQ(region.first, next);
    next = region.first + region.second;
  }
  EXPECT_EQ(last_number(), 41 + 2 * EACH);
  EXPECT_EQ(bbs_posted(), 100 + 2 * EACH);
  // Both processes post as Joe Sysop, so this one counter takes 400 raises from two sides, while
  // the waiting counts take 200 each.
  EXPECT_EQ(posted(1), 10 + 2 * EACH);
  EXPECT_EQ(waiting(2), 4 + EACH);
  EXPECT_EQ(waiting(3), EACH);
}

}  // namespace
