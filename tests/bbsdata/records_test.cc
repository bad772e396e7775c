// Every record type written through its DATAFILE: the flag bits in use and
// every other byte kept, the unused flag bits and the reserved area zeroed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbsdata/data_places.h"
#include "bbsdata/message_records.h"
#include "bbsdata/system_files.h"
#include "bbsdata/user_files.h"
#include "child_process.h"
#include "support/support.h"

namespace {

// A byte pattern in which every byte differs from its neighbours and no byte
// is zero, so a byte moved, kept or cleared wrongly shows.
std::string pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  // The remainder is 0 to 254, so adding 1 gives 1 to 255. Seed 5 starts 6, 43, 80.
  for (size_t i = 0; i < size; ++i) bytes[i] = char(((i * 37 + size_t(seed)) % 255) + 1);
  return bytes;
}

// Puts raw bytes into the record buffer, writes them as record 1 and returns the buffer as write()
// left it, copied before close(). The input must hold at least sizeof(T) bytes, because memcpy
// takes that many whatever its length.
template <typename T>
std::string written_through_datafile(const std::string& dos_path, const std::string& input) {
  DATAFILE<T> file;
  file.open(dos_path.c_str());
  std::memcpy(static_cast<void*>(&file.record), input.data(), sizeof(T));
  file.write(1);
  std::string in_buffer(reinterpret_cast<const char*>(&file.record), sizeof(T));
  file.close();
  return in_buffer;
}

// One row of the table: where a record type keeps its flag bits and its reserved area, as byte
// offsets from the start of the record. A zero byte count means there is nothing to clear. The
// function pointer lets one loop drive types that are template arguments.
struct NORMALISATION {
  const char* type;
  size_t size;
  size_t flags_offset, flags_bytes;
  // Counted from the lowest bit of the byte at flags_offset; the bits from this number up to
  // flags_bytes * 8 must come out zero.
  int bits_in_use;
  size_t reserved_offset, reserved_bytes;
  std::string (*write)(const std::string& dos_path, const std::string& input);
};

// Where a row has both areas, the reserved one begins right after the flags and runs to the end of
// the record: for SYSDAT1DATA 1461 + 10 = 1471 and 1471 + 2625 = 4096.
const NORMALISATION cases[] = {
    {"SYSDAT1DATA", 4096, 1461, 10, 19, 1471, 2625, written_through_datafile<SYSDAT1DATA>},
    {"NODEDATA", 4096, 179, 10, 11, 189, 3907, written_through_datafile<NODEDATA>},
    {"USERSDATA", 1024, 458, 10, 10, 468, 556, written_through_datafile<USERSDATA>},
    {"USERSSUPMESSAGES", 13, 12, 1, 2, 0, 0, written_through_datafile<USERSSUPMESSAGES>},
    {"MCONFDATA", 1024, 53, 10, 8, 63, 961, written_through_datafile<MCONFDATA>},
    {"MHDRDATA", 1024, 319, 10, 8, 329, 695, written_through_datafile<MHDRDATA>},
    {"WHOSONDATA", 4096, 0, 0, 0, 1093, 3003, written_through_datafile<WHOSONDATA>},
    {"SYSDAT2DATA", 256, 0, 0, 0, 0, 0, written_through_datafile<SYSDAT2DATA>},
    {"USERSINDEX", 65, 0, 0, 0, 0, 0, written_through_datafile<USERSINDEX>},
    {"USERSSUPFILES", 1, 0, 0, 0, 0, 0, written_through_datafile<USERSSUPFILES>},
    {"NETWORKDATA", 256, 0, 0, 0, 0, 0, written_through_datafile<NETWORKDATA>},
    {"FAREADATA", 4096, 0, 0, 0, 0, 0, written_through_datafile<FAREADATA>},
    {"DOORSTMPDATA", 42, 0, 0, 0, 0, 0, written_through_datafile<DOORSTMPDATA>},
    {"EVENTSDATA", 256, 0, 0, 0, 0, 0, written_through_datafile<EVENTSDATA>},
};

// Works out the result from the table row alone, on its own copy of the input. For SYSDAT1DATA the
// first bit cleared is 19, which is bit 3 of byte 1461 + 2 = 1463.
std::string expected_after_write(const NORMALISATION& c, std::string bytes) {
  for (size_t bit = size_t(c.bits_in_use); bit < c.flags_bytes * 8; ++bit)
    bytes[c.flags_offset + bit / 8] = char(uint8_t(bytes[c.flags_offset + bit / 8]) & ~(1u << (bit % 8)));
  for (size_t i = 0; i < c.reserved_bytes; ++i) bytes[c.reserved_offset + i] = '\0';
  return bytes;
}

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos_setup();
    io_retry = {2, 10};
    detect_share();
  }
  // io_retry is a global, so the short policy would otherwise carry over into later tests.
  void TearDown() override { io_retry = RETRY_POLICY(); }
  TEMP_DIR dir;
};

TEST_F(RecordsTest, WriteNormalisesEachTypeAsTheBbsExpects) {
  for (const NORMALISATION& c : cases) {
    for (int fill = 0; fill < 2; ++fill) {
      // All bits set shows every flag bit; the pattern shows every other byte.
      const std::string input = fill == 0 ? std::string(c.size, '\xFF') : pattern(c.size, 5);
      const std::string name = std::string(c.type) + ".DAT";
      const std::string in_buffer = c.write(dos_of(dir / name), input);
      const std::string expected = expected_after_write(c, input);
      EXPECT_EQ(read_file(dir / name), expected) << c.type << " fill " << fill;
      EXPECT_EQ(in_buffer, expected) << c.type << ": the buffer holds what was written";
    }
  }
}

TEST_F(RecordsTest, UserRecordWriteKeepsItsFirst458BytesAndTenFlagBits) {
  std::string input = pattern(1024, 9);
  // Ones in both bytes let the cleared bits show: ten bits in use are the whole of byte 458 and
  // bits 0 and 1 of byte 459, hence FFh and 03h.
  input[458] = '\xFF';
  input[459] = '\xFF';
  written_through_datafile<USERSDATA>(dos_of(dir / "U.DAT"), input);
  const std::string out = read_file(dir / "U.DAT");
  ASSERT_EQ(out.size(), 1024u);
  EXPECT_EQ(out.substr(0, 458), input.substr(0, 458));
  EXPECT_EQ(uint8_t(out[458]), 0xFF);
  EXPECT_EQ(uint8_t(out[459]), 0x03);
  EXPECT_EQ(out.substr(460), std::string(564, '\0'));
}

// The file each class opens, from the two base directories.
TEST_F(RecordsTest, FileClassesOpenTheirFilesUnderTheirBaseDirectory) {
  make_dirs(dir / "data/MWORK");
  make_dirs(dir / "main/NWORK");
  // data_path ends in a backslash and work_dir does not, so the expected paths below add a
  // separator only after the second.
  const std::string data = dos_of(dir / "data") + "\\";
  const std::string main = dos_of(dir / "main");
  std::strcpy(data_places.data_path, data.c_str());
  std::strcpy(data_places.work_dir, main.c_str());
  auto upper = [](std::string s) {
    for (char& ch : s) ch = (ch >= 'a' && ch <= 'z') ? char(ch - 32) : ch;
    return s;
  };
  MCONF_DAT mconf;
  NETWORK_DAT network;
  MNNNN_HDR header7, header12345;
  FAREA_DAT farea;
  DOORS_TMP doors;
  WHOSON_DAT whoson;
  EVENTS_DAT events;
  mconf.open_default();
  network.open_default();
  // The number is padded to four digits, but a fifth digit is kept: 7 gives M0007 and 12345 gives
  // M12345.
  header7.open_default(7);
  header12345.open_default(12345);
  farea.open_default();
  doors.open_default();
  whoson.open_default();
  events.open_default("EVENT1.DAT");
  struct CASE {
    const char* path;
    std::string expected;
  } opened[] = {
      {mconf.file.path, upper(data + "MWORK\\MCONF.DAT")},
      {network.file.path, upper(data + "MWORK\\NETWORK.DAT")},
      {header7.file.path, upper(data + "MWORK\\M0007.HDR")},
      {header12345.file.path, upper(data + "MWORK\\M12345.HDR")},
      {farea.file.path, upper(data + "MWORK\\FAREA.DAT")},
      {doors.file.path, upper(main + "\\NWORK\\DOORS.TMP")},
      {whoson.file.path, upper(data + "MWORK\\WHOSON.DAT")},
      {events.file.path, upper(main + "\\NWORK\\EVENT1.DAT")},
  };
  for (const CASE& c : opened) EXPECT_EQ(std::string(c.path), c.expected);
  EXPECT_TRUE(file_present(dir / "main/NWORK/EVENT1.DAT"));
  EXPECT_TRUE(file_present(dir / "data/MWORK/M0007.HDR"));
}

TEST_F(RecordsTest, AnEventFileNameTooLongIsRefusedByName) {
  make_dirs(dir / "main/NWORK");
  std::strcpy(data_places.work_dir, dos_of(dir / "main").c_str());
  const std::string name(75, 'E');  // "NWORK\" and 75 characters: 81
  // The refusal ends the process with exit code 1, so it runs in a child.
  CHILD_RESULT r = run_in_child([&] {
    EVENTS_DAT events;
    events.open_default(name.c_str());
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(screen_text(r.out), "Event file name too long: " + name);
  // "NWORK\" and 74 characters make 80, so a name cut to fit would have left this file.
  EXPECT_FALSE(file_present(dir / "main/NWORK/" + name.substr(0, 74)));
}

}  // namespace
