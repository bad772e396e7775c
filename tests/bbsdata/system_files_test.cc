/*
 * Checks how the system files SYSDAT1.DAT, SYSDAT2.DAT and NODE.DAT are created, numbered and
 * loaded. Expected records are built byte by byte at fixed offsets, independently of the record
 * types under test, and compared with the whole file. The file objects and data_places are
 * globals: the fixture points them at a temporary main and data directory before a test and closes
 * the files after it. Creating a node also changes SYSDAT1.DAT, which counts the nodes, so the two
 * are checked together.
 */
#include "bbsdata/system_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "child_process.h"
#include "support/support.h"

namespace {

// Overwrites in place, so later offsets hold as long as the text fits inside the record. No NUL is
// written; the zero-filled record supplies it.
void put(std::string& bytes, size_t offset, const std::string& text) {
  bytes.replace(offset, text.size(), text);
}
// Low byte first: 2400 is 0x0960, so 0x60 goes to the offset and 0x09 to the byte after it.
void put16(std::string& bytes, size_t offset, int v) {
  bytes[offset] = char(v & 0xFF);
  bytes[offset + 1] = char((v >> 8) & 0xFF);
}
// Going through int16_t keeps the sign, so bytes FF FF read as -1 and not 65535.
int get16(const std::string& bytes, size_t offset) {
  return int16_t(uint8_t(bytes[offset]) | uint8_t(bytes[offset + 1]) << 8);
}

std::string upper(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  return s;
}

// The default system record as the BBS lays it out.
std::string default_sysdat1() {
  std::string r(4096, '\0');
  // Offsets are literal because fields follow each other without padding. The command lines from
  // 203 to 1337 lie 81 bytes apart, room for 80 characters and a NUL.
  put(r, 81, "Unnamed BBS");
  put(r, 122, "Joe Sysop");
  put(r, 183, "ZIP");
  put(r, 203, "SCAN.EXE %F /ALL /NOMEM");
  put(r, 284, "PKZIP.EXE -a -ex %F");
  put(r, 365, "PKUNZIP.EXE -o %F");
  put(r, 446, "ARJ.EXE a %F");
  put(r, 527, "ARJ.EXE e %F");
  put(r, 608, "LHA.EXE a /m %F");
  put(r, 689, "LHA.EXE e %F");
  put(r, 770, "PAK.EXE a /c %F");
  put(r, 851, "PAK.EXE e %F");
  put(r, 932, "PAK.EXE a %F");
  put(r, 1013, "PAK.EXE e %F");
  put(r, 1094, "PKZIP.EXE -a -ex %F");
  put(r, 1175, "PKUNZIP.EXE -o %F");
  put(r, 1256, "RAR.EXE a %F");
  put(r, 1337, "RAR.EXE e %F");
  put(r, 1418, "01/01/90");
  // The seven values fill the words from 1437 to 1449. The node count at 1427 stays zero here, and
  // tests that need one put it in.
  const int numbers[] = {60, 5, 60, 100, 10, 60, 1};
  for (int i = 0; i < 7; ++i) put16(r, 1437 + 2 * size_t(i), numbers[i]);
  r[1461] = char(0x19);
  return r;
}

std::string default_node(int number) {
  std::string r(4096, '\0');
  put(r, 0, "ATS0=0Q0E0M0V1H0S2=43X1^M");
  put(r, 81, "ARQ");
  put(r, 86, "ATZ^M");
  put(r, 102, "ATA^M");
  put(r, 118, "ATH0^M");
  put(r, 134, "ATH1^M");
  put(r, 150, "01/01/90");
  put16(r, 159, number);
  const int numbers[] = {1, 5, 1, 0, 3, 0};
  for (int i = 0; i < 6; ++i) put16(r, 161 + 2 * size_t(i), numbers[i]);
  put16(r, 175, 2400);  // 32-bit 2400: the high half is zero
  r[179] = char(0x20);
  return r;
}

class SystemFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos_setup();
    io_retry = {2, 10};
    detect_share();
    make_dirs(dir / "main");
    make_dirs(dir / "data");
    main_dos = dos_of(dir / "main");
    // The data path carries its closing backslash because file names are appended to it directly,
    // while the work directory is kept without one.
    data_dos = dos_of(dir / "data") + "\\";
    std::strcpy(data_places.work_dir, main_dos.c_str());
    std::strcpy(data_places.data_path, data_dos.c_str());
  }
  void TearDown() override {
    // The file objects outlive the test, so one left open would carry its state into the next
    // test.
    close_data_files();
    io_retry = RETRY_POLICY();
  }
  TEMP_DIR dir;
  std::string main_dos, data_dos;
};

TEST_F(SystemFilesTest, CreateDefaultWritesTheDefaultRecords) {
  sysdat2_file.create_default();
  sysdat1_file.create_default();
  // The node comes last because it takes its number from SYSDAT1.DAT: the count goes from 0 to 1
  // there and the node becomes number 1.
  node_file.create_default(sysdat1_file);
  std::string sysdat2(256, '\0');
  // A fresh SYSDAT2.DAT names the work directory as the data path, with a backslash added, and not
  // the data_path the fixture has set.
  put(sysdat2, 0, main_dos + "\\");
  EXPECT_EQ(read_file(dir / "main/SYSDAT2.DAT"), sysdat2);
  std::string sysdat1 = default_sysdat1();
  put16(sysdat1, 1427, 1);  // the new node counted
  EXPECT_EQ(read_file(dir / "data/SYSDAT1.DAT"), sysdat1);
  EXPECT_EQ(read_file(dir / "main/NODE.DAT"), default_node(1));
  EXPECT_FALSE(sysdat1_file.file.is_open || sysdat2_file.file.is_open || node_file.file.is_open);
}

// The kept text is far shorter than a record, so even a malformed file is not replaced. As
// NODE.DAT exists, no node is added and SYSDAT1.DAT keeps its bytes too.
TEST_F(SystemFilesTest, CreateDefaultLeavesAnExistingFileAlone) {
  const std::string kept = "not a record, kept as it is";
  write_file(dir / "main/SYSDAT2.DAT", kept);
  write_file(dir / "data/SYSDAT1.DAT", kept);
  write_file(dir / "main/NODE.DAT", kept);
  sysdat2_file.create_default();
  sysdat1_file.create_default();
  node_file.create_default(sysdat1_file);
  EXPECT_EQ(read_file(dir / "main/SYSDAT2.DAT"), kept);
  EXPECT_EQ(read_file(dir / "data/SYSDAT1.DAT"), kept);
  EXPECT_EQ(read_file(dir / "main/NODE.DAT"), kept);
}

TEST_F(SystemFilesTest, NewNodeTakesTheNextNodeNumber) {
  std::string sysdat1 = default_sysdat1();
  put16(sysdat1, 1427, 3);
  sysdat1[0] = 'K';  // a byte of the BBS's own, kept
  write_file(dir / "data/SYSDAT1.DAT", sysdat1);
  node_file.create_default(sysdat1_file);
  const std::string after = read_file(dir / "data/SYSDAT1.DAT");
  EXPECT_EQ(get16(after, 1427), 4);
  EXPECT_EQ(after[0], 'K');
  EXPECT_EQ(read_file(dir / "main/NODE.DAT"), default_node(4));
  EXPECT_FALSE(sysdat1_file.file.stream.hold_lock);
  // The count is raised from 3 to 4 in a shared file, so the record's lock must be gone
  // afterwards, or other nodes would find it busy.
  EXPECT_TRUE(LOCK_HOLDER::region_free(dir / "data/SYSDAT1.DAT", 0, 4096));
}

TEST_F(SystemFilesTest, LoadDataPathFormsThePathsOfTheDataFiles) {
  std::string sysdat2(256, '\0');
  put(sysdat2, 0, data_dos);
  write_file(dir / "main/SYSDAT2.DAT", sysdat2);
  make_dirs(dir / "data/MWORK");
  // SetUp has already stored the same path, so it is emptied first; the value found later can then
  // only have come from SYSDAT2.DAT.
  data_places.data_path[0] = '\0';
  load_data_path(sysdat2_file);
  EXPECT_EQ(std::string(sysdat2_file.file.path), upper(main_dos + "\\SYSDAT2.DAT"));
  EXPECT_FALSE(sysdat2_file.file.is_open);
  EXPECT_EQ(std::string(data_places.data_path), data_dos);
  sysdat1_file.open_default();
  users_file.open_default();
  EXPECT_EQ(std::string(sysdat1_file.file.path), upper(data_dos + "SYSDAT1.DAT"));
  EXPECT_EQ(std::string(users_file.file.path), upper(data_dos + "MWORK\\USERS.DAT"));
}

TEST_F(SystemFilesTest, ADamagedSysdat2EndsTheRunAtTheCheck) {
  std::string unterminated(256, '\0');
  // The 81 characters fill bytes 0 to 80, the whole field. The zeros after it belong to other
  // data, so they must not count as the path's terminator.
  put(unterminated, 0, std::string(81, 'D'));
  struct CASE {
    const char* what;
    bool present;
    std::string bytes;
  } cases[] = {
      {"255 bytes: no whole record", true, std::string(255, 'x')},
      {"missing: created empty", false, ""},
      {"a data path with no NUL in its field", true, unterminated},
  };
  for (const CASE& c : cases) {
    const std::string host = dir / "main/SYSDAT2.DAT";
    // The cases share one directory, so the previous case's file is removed first, and the missing
    // case really starts without one.
    std::remove(host.c_str());
    if (c.present) write_file(host, c.bytes);
    CHILD_RESULT r = run_in_child([] { load_data_path(sysdat2_file); });
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(screen_text(r.out), "Possibly Corrupted Data File: " + upper(main_dos + "\\SYSDAT2.DAT"))
        << c.what;
    EXPECT_EQ(read_file(host), c.bytes) << c.what << ": left as it was";
    // The missing case expects empty contents, so presence is checked separately to show that an
    // empty file was left behind.
    EXPECT_TRUE(file_present(host)) << c.what;
  }
}

}  // namespace
