/*
 * Writes a two-record WHOSON.DAT, runs the ring operations on record 2 and compares the file's
 * bytes with the expected ones. Tests call make() first, because it both writes the file and opens
 * the shared whoson handle; a test that calls it again closes the handle before. The cases cover
 * wrapping, a full ring and stored indexes beyond the ring's end.
 */
#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "bbsdata/message_records.h"
#include "msgbase/whoson_ring.h"

namespace {

// Offsets within one record: the ring's 1024 bytes fill 61 to 1084, and the two 16-bit indexes end
// at 1092, so the reserved area starts at 1093.
constexpr size_t RECORD = 4096, RING = 61, RING_IN = 1089, RING_OUT = 1091;

class WhosonRing : public ::testing::Test {
 protected:
  void SetUp() override { test_io_setup(); }
  void TearDown() override { whoson.file.close(); }
  // Two records; record 2's ring indexes as given, and marks in the bytes the
  // ring operations keep and in the reserved area they zero.
  void make(int ring_in, int ring_out) {
    std::string bytes(2 * RECORD, '\0');
    // With 251 the records differ at equal offsets (4096 % 251 is 80); with 256 they would be
    // identical.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    put16(bytes, RECORD + RING_IN, ring_in);
    put16(bytes, RECORD + RING_OUT, ring_out);
    write_file(path(), bytes);
    whoson.file.open(dos_path(path()).c_str());
  }
  std::string path() const { return dir / "WHOSON.DAT"; }
  std::string record2() const { return record_of(read_file(path()), RECORD, 2); }
  TEMP_DIR dir;
  WHOSON_DAT whoson;
};

TEST_F(WhosonRing, QueueWrapsAndTakesInOrder) {
  make(1022, 1022);
  const std::string before = read_file(path());
  EXPECT_FALSE(has_queued_bytes(whoson, 2));
  EXPECT_EQ(take_queued_byte(whoson, 2), -1);
  EXPECT_EQ(read_file(path()), before);  // nothing written for an empty ring

  EXPECT_EQ(queue_string(whoson, 2, "abc"), 3u);
  std::string r = record2();
  EXPECT_EQ(r[RING + 1022], 'a');
  EXPECT_EQ(r[RING + 1023], 'b');
  EXPECT_EQ(r[RING + 0], 'c');
  EXPECT_EQ(get16(r, RING_IN), 1);
  EXPECT_EQ(get16(r, RING_OUT), 1022);
  EXPECT_EQ(r.substr(1093), std::string(RECORD - 1093, '\0'));
  EXPECT_EQ(r.substr(0, RING), before.substr(RECORD, RING));
  EXPECT_EQ(read_file(path()).substr(0, RECORD), before.substr(0, RECORD));

  EXPECT_TRUE(queue_byte(whoson, 2, 0xE9));
  std::string taken;
  for (int c; (c = take_queued_byte(whoson, 2)) != -1;) taken += static_cast<char>(c);
  EXPECT_EQ(taken, "abc\xE9");
  EXPECT_EQ(get16(record2(), RING_OUT), 2);
  EXPECT_FALSE(has_queued_bytes(whoson, 2));
}

TEST_F(WhosonRing, FullRingTakesNoMore) {
  // Equal indexes mean empty, so one slot stays free and 1023 bytes is full.
  make(1023, 0);  // 1023 unread bytes
  const std::string before = read_file(path());
  EXPECT_FALSE(queue_byte(whoson, 2, 'x'));
  EXPECT_EQ(queue_string(whoson, 2, "xyz"), 0u);
  EXPECT_EQ(read_file(path()), before);

  whoson.file.close();
  // 1020 unread bytes leave room for three.
  make(1020, 0);
  EXPECT_EQ(queue_string(whoson, 2, "abcdef"), 3u);
  EXPECT_EQ(get16(record2(), RING_IN), 1023);
}

TEST_F(WhosonRing, IndexesOutsideTheRingAreTakenModulo1024) {
  const struct {
    int ring_in, ring_out;
    // 2000 % 1024 is 976, one past 975, so a single byte is waiting.
    bool queued;
    int next_out;  // index of the byte take_queued_byte returns
  } cases[] = {{1024, 0, false, -1}, {2000, 975, true, 975}, {5, 65535, true, 1023}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ring_in);
    make(c.ring_in, c.ring_out);
    const std::string ring = record2().substr(RING, 1024);
    EXPECT_EQ(has_queued_bytes(whoson, 2), c.queued);
    if (c.queued) {
      EXPECT_EQ(take_queued_byte(whoson, 2), static_cast<uint8_t>(ring[c.next_out]));
      EXPECT_EQ(get16(record2(), RING_OUT), (c.next_out + 1) % 1024);
      // Taking a byte also stores the other index reduced: 2000 becomes 976.
      EXPECT_EQ(get16(record2(), RING_IN), c.ring_in % 1024);
    }
    whoson.file.close();
  }
}

}  // namespace
