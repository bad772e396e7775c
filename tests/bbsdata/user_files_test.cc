/*
 * Checks the name index, the waiting-mail counts and the posted-message count against real files
 * in a temporary DOS tree. Tests lay out an index slot by slot with plain POSIX calls, open it
 * through the program's own file objects, run one operation and then compare return values and raw
 * bytes. The index is an open-addressed hash table: a search starts at a name's home slot, goes
 * upwards with a wrap, and ends at an empty slot, so a removal must not leave a hole in a run. The
 * data path has to be set and the files laid out before anything is opened.
 */
#include "bbsdata/user_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "bbsdata/record_helpers.h"
#include "child_process.h"
#include "support/support.h"

namespace {

// A name put straight into an index slot, for laying out a table by hand.
struct STORED {
  // Counts from 1, as the index does; 0 is what a search returns for not found.
  int32_t slot;
  std::string name;
};

// A slot is a 61-byte name field followed by a 4-byte user number.
constexpr off_t SLOT = 65;
constexpr off_t FULL_INDEX = 65521 * SLOT;  // 4,258,865 bytes

// Names homed at a given slot, found by trying four- and then five-letter
// names in turn.
std::vector<std::string> names_homed_at(int32_t slot, size_t wanted) {
  // May come back with fewer names than wanted if the candidates run out, so callers assert the
  // size before indexing into it.
  std::vector<std::string> names;
  for (size_t letters = 4; letters <= 5 && names.size() < wanted; ++letters) {
    std::string name(letters, 'a');
    name[0] = 'A';
    for (;;) {
      if (home_slot(name.c_str()) == slot) {
        names.push_back(name);
        if (names.size() == wanted) break;
      }
      // Counts up like an odometer whose last letter turns fastest: "Aaaz" becomes "Aaba". When
      // the letters after the first are all 'z' they go back to 'a' and the capital moves on,
      // "Azzz" to "Baaa"; after "Zzzz" the next length is tried.
      size_t i = letters - 1;
      while (i > 0 && name[i] == 'z') name[i--] = 'a';
      if (i == 0) {
        if (name[0] == 'Z') break;
        ++name[0];
      } else {
        ++name[i];
      }
    }
  }
  return names;
}

// Writes behind the index object's back and does no probing, so a test can place a name away from
// its home or leave a hole. Unused name bytes are zero, and a name of 61 bytes or more is cut and
// has no NUL. Slot 1 lies at offset 0, slot 3 at 130. A failed assertion here ends only this
// helper, not the calling test.
void put_slot(const std::string& host, int32_t slot, const std::string& name, uint32_t number) {
  char bytes[SLOT] = {};
  std::memcpy(bytes, name.data(), name.size() < 61 ? name.size() : 61);
  std::memcpy(bytes + 61, &number, 4);
  int fd = open(host.c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << host;
  ASSERT_EQ(pwrite(fd, bytes, SLOT, off_t(slot - 1) * SLOT), SLOT);
  close(fd);
}

// Returns fewer than 65 bytes, or none, when the slot lies partly or wholly past the end, so
// comparing with a full slot also proves that the file reaches that far.
std::string slot_bytes(const std::string& host, int32_t slot) {
  char bytes[SLOT] = {};
  int fd = open(host.c_str(), O_RDONLY);
  if (fd < 0) return "";
  ssize_t got = pread(fd, bytes, SLOT, off_t(slot - 1) * SLOT);
  close(fd);
  return std::string(bytes, size_t(got > 0 ? got : 0));
}

// Emptying the file first drops slots left by an earlier case; truncate then extends it with zero
// bytes, which read as free slots.
void make_index(const std::string& host, off_t length) {
  write_file(host, "");
  ASSERT_EQ(truncate(host.c_str(), length), 0);
}

class UserFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos_setup();
    // Two attempts 10 ms apart, so a test that meets a held lock does not sit through the normal
    // waits. TearDown puts the defaults back because the policy is global.
    io_retry = {2, 10};
    detect_share();
    make_dirs(dir / "MWORK");
    // The default opens find their files through this path, so it has to be set before any of
    // them.
    std::strcpy(data_places.data_path, (dos_of(dir.path) + "\\").c_str());
    users_idx = dir / "MWORK/USERS.IDX";
    alias_idx = dir / "MWORK/ALIAS.IDX";
    make_index(users_idx, FULL_INDEX);
    make_index(alias_idx, FULL_INDEX);
  }
  void TearDown() override {
    close_data_files();
    io_retry = RETRY_POLICY();
  }
  void open_indexes() {
    users_index.open_default(0);
    alias_index.open_default(1);
  }
  TEMP_DIR dir;
  std::string users_idx, alias_idx;
};

TEST_F(UserFilesTest, FindNameProbesUpwardsFromTheHomeSlot) {
  const std::vector<std::string> at_100 = names_homed_at(100, 2);
  const std::vector<std::string> at_last = names_homed_at(65521, 2);
  ASSERT_EQ(at_100.size(), 2u);
  ASSERT_EQ(at_last.size(), 2u);
  // The query's own home is used for the stored name, so that the comparison of the names, not a
  // different hash, decides the case.
  const int32_t accent_home = home_slot("REN\x90");  // CP437 E-acute, upper case
  // The literal is split because a hex escape takes in as many hex digits as follow, and 'A' is
  // one.
  const int32_t ff_home = home_slot("\xFF" "A");     // negative NameHash
  ASSERT_GE(ff_home, 1);
  ASSERT_LE(ff_home, 65521);
  struct CASE {
    const char* what;
    std::vector<STORED> stored;
    std::string query;
    int32_t expected;
  } cases[] = {
      {"at its home slot", {{100, at_100[0]}}, at_100[0], 100},
      {"after its home slot", {{100, at_100[1]}, {101, at_100[0]}}, at_100[0], 101},
      {"wrapped from 65521 to 1", {{65521, at_last[1]}, {1, at_last[0]}}, at_last[0], 1},
      {"ASCII letters folded", {{home_slot("ALPHA BETA"), "Alpha Beta"}}, "ALPHA BETA",
       home_slot("ALPHA BETA")},
      {"accented letters not folded", {{accent_home, "Ren\x82"}}, "REN\x90", 0},
      {"empty home slot", {}, at_100[0], 0},
      {"stops at the empty slot", {{100, at_100[1]}, {102, at_100[0]}}, at_100[0], 0},
      {"a byte FFh homes inside the table", {{ff_home, "\xFF" "a"}}, "\xFF" "A", ff_home},
  };
  // With slot 100 taken by another name and slot 101 empty, a name in slot 102 is not found: the
  // search gives up at the first hole. The rename test below relies on the same rule.
  for (const CASE& c : cases) {
    make_index(users_idx, FULL_INDEX);
    for (const STORED& s : c.stored) put_slot(users_idx, s.slot, s.name, 7);
    users_index.open_default(0);
    EXPECT_EQ(users_index.find_name(c.query.c_str()), c.expected) << c.what;
    if (c.expected != 0) {
      // A successful search leaves the slot it found in file.record, so the number can be read
      // without another read call.
      EXPECT_EQ(users_index.file.record.user_number.get(), 7) << c.what;
    }
  }
}

TEST_F(UserFilesTest, FindNameReadsPastARunOfSlotsAndPastANodesLock) {
  // Ten names share home slot 200: the tenth lies past any one run of
  // slots read together.
  const std::vector<std::string> names = names_homed_at(200, 10);
  ASSERT_EQ(names.size(), 10u);
  for (int i = 0; i < 10; ++i) put_slot(users_idx, 200 + i, names[size_t(i)], uint16_t(i + 1));
  users_index.open_default(0);
  // The name at offset i is reached only after i other names with the same home have been compared
  // and passed over.
  for (int i : {0, 7, 8, 9}) {
    EXPECT_EQ(users_index.find_name(names[size_t(i)].c_str()), 200 + i) << i;
    EXPECT_EQ(users_index.file.record.user_number.get(), i + 1) << i;
  }
  // A node holds a slot after the one looked for: the name is still found.
  LOCK_HOLDER node;
  // Slot 203 covers bytes 13130 to 13194. The name wanted is in slot 201, so the answer must not
  // depend on being able to read the locked slot.
  ASSERT_TRUE(node.start(users_idx, off_t(203 - 1) * SLOT, SLOT, -1));
  EXPECT_EQ(users_index.find_name(names[1].c_str()), 201);
  EXPECT_EQ(users_index.file.record.user_number.get(), 2);
}

TEST_F(UserFilesTest, ShortOrEmptyIndexFindsNothing) {
  const std::vector<std::string> at_3 = names_homed_at(3, 2);
  ASSERT_EQ(at_3.size(), 2u);
  struct CASE {
    const char* what;
    off_t length;
    std::string query;
  } cases[] = {
      {"empty", 0, at_3[0]},
      {"home slot past the end", 2 * SLOT, at_3[0]},
      {"every slot full up to the end", 4 * SLOT, at_3[1]},
  };
  for (const CASE& c : cases) {
    make_index(users_idx, c.length);
    // Only the four-slot file is filled, since writing slot 4 of a shorter one would make it grow.
    // The query is homed at 3, passes the other name in slots 3 and 4 and then meets the end of
    // the file.
    if (c.length >= 4 * SLOT)
      for (int32_t s = 1; s <= 4; ++s) put_slot(users_idx, s, at_3[0], 1);
    users_index.open_default(0);
    EXPECT_EQ(users_index.find_name(c.query.c_str()), 0) << c.what;
    EXPECT_EQ(read_file(users_idx).size(), size_t(c.length)) << c.what << ": nothing added";
  }
}

TEST_F(UserFilesTest, AFullIndexFindsNothingAndRefusesAnInsert) {
  std::string full(size_t(FULL_INDEX), '\0');
  // One nonzero first byte is enough to make a slot count as taken. With no empty slot to stop at,
  // the search has to end by itself after going round the table.
  for (off_t s = 0; s < 65521; ++s) full[size_t(s * SLOT)] = 'X';
  write_file(users_idx, full);
  users_index.open_default(0);
  EXPECT_EQ(users_index.find_name("Nobody Here"), 0);
  const std::string path = users_index.file.path;
  // The refusal ends the program with exit code 1, so it runs in a child process and the test
  // reads its code and screen.
  CHILD_RESULT r = run_in_child([] { users_index.insert_name("Nobody Here", 5); });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(screen_text(r.out), "The name index " + path + " is full");
  EXPECT_EQ(read_file(users_idx), full);
}

TEST_F(UserFilesTest, InsertNameTakesTheFirstFreeSlotFromHome) {
  const std::vector<std::string> at_last = names_homed_at(65521, 3);
  ASSERT_EQ(at_last.size(), 3u);
  put_slot(users_idx, 65521, at_last[0], 1);
  put_slot(users_idx, 1, "Somebody Else", 2);
  users_index.open_default(0);
  // Slots 65521 and 1 are taken, so the probe goes 65521, 1, 2 and settles on 2.
  EXPECT_EQ(users_index.insert_name(at_last[1].c_str(), 0xFFFE), 2) << "past the wrap";
  std::string expected(SLOT, '\0');
  expected.replace(0, at_last[1].size(), at_last[1]);
  expected[61] = '\xFE', expected[62] = '\xFF';  // the high half written as zero
  EXPECT_EQ(slot_bytes(users_idx, 2), expected);
  EXPECT_EQ(users_index.find_name(at_last[1].c_str()), 2);
  // An empty name or one the field cannot hold is refused, nothing written.
  const std::string long_name(61, 'L');
  for (const std::string& bad : {std::string(), long_name}) {
    CHILD_RESULT r = run_in_child([&] { users_index.insert_name(bad.c_str(), 3); });
    EXPECT_EQ(r.exit_code, 1) << bad;
    EXPECT_NE(screen_text(r.out).find(users_index.file.path), std::string::npos) << r.out;
  }
  EXPECT_EQ(read_file(users_idx).size(), size_t(FULL_INDEX));
}

// The name goes in with its NUL; the rest of the slot's name field keeps the
// bytes read from the free slot (a name the BBS took out by clearing its
// first byte), and a slot past the end of the file is all zero around it.
TEST_F(UserFilesTest, InsertNameKeepsTheFreeSlotsBytesAfterTheName) {
  const std::vector<std::string> at_300 = names_homed_at(300, 2);
  ASSERT_EQ(at_300.size(), 2u);
  const std::string leftover = std::string(1, '\0') + "ormer Occupant Name";
  struct CASE {
    const char* what;
    off_t length;        // of the index file
    std::string before;  // slot 300's name field, when the file holds it
  } cases[] = {
      {"free slot with old bytes", FULL_INDEX, leftover},
      {"slot past the end", 299 * SLOT, ""},
  };
  for (const CASE& c : cases) {
    make_index(users_idx, c.length);
    put_slot(users_idx, 1, "Somebody Else Entirely", 9);
    if (!c.before.empty()) put_slot(users_idx, 300, c.before, 0);
    users_index.open_default(0);
    // If the insert built its slot from whatever the buffer held, the tail of this long name would
    // show up in slot 300.
    users_index.file.read(1);  // a full slot in the buffer beforehand
    ASSERT_EQ(users_index.insert_name(at_300[0].c_str(), 7), 300) << c.what;
    std::string expected(SLOT, '\0');
    expected.replace(0, c.before.size(), c.before);
    // A four-letter name and its NUL replace the first five bytes, so "r Occupant Name" stays
    // behind them.
    expected.replace(0, at_300[0].size() + 1, at_300[0] + std::string(1, '\0'));
    expected[61] = 7;
    EXPECT_EQ(slot_bytes(users_idx, 300), expected) << c.what;
    EXPECT_EQ(users_index.find_name(at_300[0].c_str()), 300) << c.what;
    users_index.file.close();
  }
}

// Renaming empties the old slot; each later name of the run must stay
// findable, wherever its home slot lies.
TEST_F(UserFilesTest, RenameNameClosesTheGapSoLaterNamesStayFindable) {
  const std::vector<std::string> h = names_homed_at(200, 3);
  const std::vector<std::string> h1 = names_homed_at(201, 1);
  const std::vector<std::string> before = names_homed_at(199, 3);
  const std::vector<std::string> last = names_homed_at(65521, 3);
  ASSERT_EQ(h.size() + h1.size() + before.size() + last.size(), 10u);
  struct CASE {
    const char* what;
    std::vector<STORED> stored;
    std::string renamed;
  } cases[] = {
      {"a name homed after the gap follows one homed at it",
       {{200, h[0]}, {201, h[1]}, {202, h1[0]}}, h[0]},
      {"names displaced from before the gap",
       {{199, before[0]}, {200, before[1]}, {201, before[2]}}, before[1]},
      {"a name at its own home stays", {{200, h[0]}, {201, h1[0]}, {202, h[1]}}, h[0]},
      {"across the wrap", {{65521, last[0]}, {1, last[1]}, {2, last[2]}}, last[0]},
  };
  const std::string new_name = "Brand New Name";
  for (const CASE& c : cases) {
    make_index(users_idx, FULL_INDEX);
    uint32_t number = 10;
    uint32_t renamed_number = 0;
    for (const STORED& s : c.stored) {
      put_slot(users_idx, s.slot, s.name, number);
      if (s.name == c.renamed) renamed_number = number;
      ++number;
    }
    users_index.open_default(0);
    const int32_t slot = users_index.rename_name(c.renamed.c_str(), new_name.c_str());
    // Holds because the new name's home is free in these layouts; with that slot taken the insert
    // would land further on.
    EXPECT_EQ(slot, home_slot(new_name.c_str())) << c.what;
    EXPECT_EQ(users_index.find_name(c.renamed.c_str()), 0) << c.what;
    ASSERT_EQ(users_index.find_name(new_name.c_str()), slot) << c.what;
    EXPECT_EQ(uint32_t(users_index.file.record.user_number.get()), renamed_number) << c.what;
    number = 10;
    for (const STORED& s : c.stored) {
      if (s.name != c.renamed) {
        EXPECT_NE(users_index.find_name(s.name.c_str()), 0) << c.what << ": " << s.name;
        // Names that moved must have taken their user numbers with them.
        EXPECT_EQ(uint32_t(users_index.file.record.user_number.get()), number) << c.what;
      }
      ++number;
    }
  }
  // A name homed at its own slot stays put.
  EXPECT_EQ(users_index.find_name(last[1].c_str()), 65521);
}

TEST_F(UserFilesTest, RenameOfAnAbsentNameChangesNothing) {
  put_slot(users_idx, home_slot("Someone"), "Someone", 4);
  const std::string before = read_file(users_idx);
  users_index.open_default(0);
  EXPECT_EQ(users_index.rename_name("No Such User", "Other"), 0);
  EXPECT_EQ(read_file(users_idx), before);
}

// The users index wins when both hold the name, so "Both" gives 5 and not 6. Only the low 16 bits
// of the stored number are returned, as a signed value: 0x00030009 gives 9 and 40000 gives -25536.
// A name in neither index gives -1.
TEST_F(UserFilesTest, UserNumberOfLooksInUsersThenAliases) {
  put_slot(users_idx, home_slot("Real Name"), "Real Name", 12);
  put_slot(alias_idx, home_slot("Handle"), "Handle", 34);
  put_slot(users_idx, home_slot("Both"), "Both", 5);
  put_slot(alias_idx, home_slot("Both"), "Both", 6);
  put_slot(users_idx, home_slot("High Half"), "High Half", 0x00030009);
  put_slot(users_idx, home_slot("Big Number"), "Big Number", 40000);
  open_indexes();
  struct CASE {
    const char* name;
    int16_t expected;
  } cases[] = {
      {"real name", 12}, {"HANDLE", 34}, {"Both", 5},
      {"High Half", 9},  {"Big Number", int16_t(40000 - 65536)}, {"Unknown", -1},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(user_number_of(users_index, alias_index, c.name), c.expected) << c.name;
}

// The record is (user - 1) * conference count + conference, counted from 1, with the user taken as
// unsigned: (3 - 1) * 10 + 2 = 22, and -1 stands for 65535, so 65534 * 2 + 1 = 131069.
TEST_F(UserFilesTest, SpmRecordNumbers) {
  struct CASE {
    int16_t user, conference_count, conference;
    int32_t expected;
  } cases[] = {
      {3, 10, 2, 22},
      {1, 10, 1, 1},
      {int16_t(40000 - 65536), 10, 1, 399991},  // user 40000: unsigned 16-bit
      {-1, 2, 1, 131069},                        // user 65535
  };
  for (const CASE& c : cases) {
    data_places.conference_count = c.conference_count;
    EXPECT_EQ(spm_record_number(c.user, c.conference), c.expected) << c.user;
  }
}

class WaitingTest : public UserFilesTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, as it makes the directory and the index files that the rest
    // writes into.
    UserFilesTest::SetUp();
    data_places.conference_count = 2;
    spm = dir / "MWORK/USERS.SPM";
    // Three users, two conferences: records hold "r<n>" padding and a count.
    std::string bytes;
    for (int r = 1; r <= 6; ++r) bytes += spm_record(r, 3, 0xFF);
    write_file(spm, bytes);
    write_file(dir / "MWORK/USERS.DAT", std::string(3 * 1024, '\0'));
    put_slot(users_idx, home_slot("User Two"), "User Two", 2);
    open_indexes();
    spm_file.open_default();
    users_file.open_default();
  }
  // Bytes 8 and 9 hold the count, low byte first, and byte 12 the flags. The filler letter differs
  // from record to record, so a write to the wrong record or outside these fields shows up in a
  // comparison of the whole file.
  static std::string spm_record(int r, int16_t waiting, uint8_t flags) {
    std::string rec(13, char('a' + r));
    rec[8] = char(waiting & 0xFF);
    rec[9] = char((waiting >> 8) & 0xFF);
    rec[12] = char(flags);
    return rec;
  }
  std::string spm;
};

TEST_F(WaitingTest, AdjustWaitingAddsClampsAndWraps) {
  struct CASE {
    int16_t start, amount, expected;
  } cases[] = {{3, -5, 0}, {3, 2, 5}, {32767, 1, -32768}, {0, 0, 0}};
  for (const CASE& c : cases) {
    std::string bytes = read_file(spm);
    // (2 - 1) * 2 + 2 = 4, so the record starts at byte 39.
    bytes.replace(13 * 3, 13, spm_record(4, c.start, 0xFF));  // user 2, conference 2
    write_file(spm, bytes);
    adjust_waiting(users_index, alias_index, spm_file, "USER TWO", 2, c.amount);
    std::string expected = bytes;
    // A change keeps only the two low flag bits, FFh to 03h, even when the amount is 0.
    expected.replace(13 * 3, 13, spm_record(4, c.expected, 0x03));
    EXPECT_EQ(read_file(spm), expected) << c.start << " + " << c.amount;
  }
  // The lock taken for the update must not outlast the call, or other nodes would be kept out of
  // the record.
  EXPECT_FALSE(spm_file.file.stream.hold_lock);
  EXPECT_TRUE(LOCK_HOLDER::region_free(spm, 0, 13 * 6));
}

TEST_F(WaitingTest, UnknownNamesAndRecordsPastTheEndAreLeftAlone) {
  const std::string before = read_file(spm);
  adjust_waiting(users_index, alias_index, spm_file, "Nobody", 1, 1);
  put_slot(users_idx, home_slot("Far User"), "Far User", 9);  // record 17 of 6
  adjust_waiting(users_index, alias_index, spm_file, "Far User", 1, 1);
  // User 4, conference 1 is record 7, the first one past the end; writing it would make the file
  // grow.
  add_waiting(spm_file, 4, 1, 1, false);
  EXPECT_EQ(read_file(spm), before);
  EXPECT_EQ(spm_file.file.count(), 6);
}

TEST_F(WaitingTest, AdjustWaitingAllChangesOneConferenceOfEveryUser) {
  adjust_waiting_all(users_file, spm_file, 2, -1);
  std::string expected;
  // With two conferences, the even records are those of conference 2; the odd ones must keep both
  // their count and their flags.
  for (int r = 1; r <= 6; ++r) expected += r % 2 == 0 ? spm_record(r, 2, 0x03) : spm_record(r, 3, 0xFF);
  EXPECT_EQ(read_file(spm), expected);
}

TEST_F(WaitingTest, AddPostedMessageCountsForTheUserOnly) {
  add_posted_message(users_file, 2);
  add_posted_message(users_file, 2);
  add_posted_message(users_file, 7);  // no such record
  const std::string users = read_file(dir / "MWORK/USERS.DAT");
  ASSERT_EQ(users.size(), 3u * 1024);
  // User 2's record starts at 1024 and its count at byte 448 within it; two calls make 2. The size
  // check above shows that the call for user 7 added no record.
  EXPECT_EQ(users[1024 + 448], 2);
  EXPECT_EQ(users.substr(0, 1024), std::string(1024, '\0'));
  EXPECT_EQ(users.substr(2048), std::string(1024, '\0'));
}

// Two programs counting into one record at once: each change holds the
// record from its read to its write, so none is lost.
TEST_F(WaitingTest, ConcurrentUpdatesFromTwoProcessesAreAllKept) {
  // The two processes collide often here, so each gets 500 attempts 1 ms apart; with the fixture's
  // two, an update could be given up and the total come out short.
  io_retry = {500, 1};
  constexpr int rounds = 2000;
  // The child blocks on this pipe until the parent writes, so that the two loops overlap instead
  // of running one after the other.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t other = fork();
  if (other == 0) {
    close(go[1]);
    spm_file.open_default();  // its own open file, as another node has
    char start;
    if (read(go[0], &start, 1) != 1) _exit(2);
    for (int i = 0; i < rounds; ++i) add_waiting(spm_file, 2, 1, 1, false);
    // _exit skips the destructors and the rest of the test run, which belong to the parent;
    // otherwise the child could remove the temporary directory while the parent still uses it.
    _exit(0);
  }
  close(go[0]);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  for (int i = 0; i < rounds; ++i) add_waiting(spm_file, 2, 1, 1, false);
  int status = 0;
  waitpid(other, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string bytes = read_file(spm);
  // User 2, conference 1 is record 3, at byte 26. The expected total, 3 + 2 * 2000 = 4003, is well
  // below 32767, so a wrap cannot hide a lost update.
  const int waiting = int16_t(uint8_t(bytes[13 * 2 + 8]) | uint8_t(bytes[13 * 2 + 9]) << 8);
  EXPECT_EQ(waiting, 3 + 2 * rounds);
}

}  // namespace
