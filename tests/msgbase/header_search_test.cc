/*
 * Writes a small header file, opens it through MNNNN_HDR and checks which record each search
 * returns. Results are 1-based record positions, not message numbers, and -1 means nothing was
 * found. The headers are listed with rising message numbers and with gaps, so that a search can
 * also be asked for a number between two records.
 */
#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "bbsdata/message_records.h"
#include "msgbase/header_search.h"
#include "msgbase/message_files.h"

namespace {

// Headers with the given message numbers and recipient hashes, in this order.
std::string header_file_of(std::initializer_list<std::pair<int32_t, int32_t>> headers) {
  std::string bytes;
  for (const auto& [number, hash] : headers) {
    std::string record(1024, '\0');
    // Offsets 303 and 315 hold the message number and the recipient's hash; the rest of the 1024
    // bytes stays zero.
    put32(record, 303, number);
    put32(record, 315, hash);
    bytes += record;
  }
  return bytes;
}

class HeaderSearch : public ::testing::Test {
 protected:
  void SetUp() override { test_io_setup(); }
  void open(const std::string& bytes) {
    write_file(dir / "M0001.HDR", bytes);
    headers.file.open(dos_path(dir / "M0001.HDR").c_str());
  }
  void TearDown() override { headers.file.close(); }
  TEMP_DIR dir;
  MNNNN_HDR headers;
};

TEST_F(HeaderSearch, ByNumber) {
  open(header_file_of({{5, 100}, {6, 200}, {9, 100}}));
  const struct {
    int32_t number;
    int16_t found, first_from;
  } cases[] = {{9, 3, 3}, {7, -1, 3}, {5, 1, 1}, {6, 2, 2}, {4, -1, 1}, {10, -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(find_message(headers, c.number), c.found);
    // Finds the first number equal to or above the one asked for: 7 is absent, so 9 in record 3
    // answers, while 10 is past the last and gives -1.
    EXPECT_EQ(find_first_message_from(headers, c.number), c.first_from);
  }
}

TEST_F(HeaderSearch, NextMessageToSkipsOtherRecipients) {
  open(header_file_of({{5, 100}, {6, 200}, {7, 300}, {9, 100}, {12, 200}}));
  // The start is a message number: from 6 on, hash 100 next occurs at number 9, which is record 4.
  EXPECT_EQ(find_next_message_to(headers, 100, 6), 4);
  EXPECT_EQ(find_next_message_to(headers, 200, 6), 2);
  EXPECT_EQ(find_next_message_to(headers, 200, 7), 5);
  EXPECT_EQ(find_next_message_to(headers, 100, 1), 1);
  EXPECT_EQ(find_next_message_to(headers, 300, 8), -1);
  EXPECT_EQ(find_next_message_to(headers, 999, 1), -1);
}

TEST_F(HeaderSearch, EmptyFileFindsNothing) {
  open("");
  EXPECT_EQ(find_message(headers, 1), -1);
  EXPECT_EQ(find_first_message_from(headers, 1), -1);
  EXPECT_EQ(find_next_message_to(headers, 0, 1), -1);
}

}  // namespace
