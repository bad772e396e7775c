/*
 * Writes a sample journal to bytes with journal_bytes, reads it back with journal_from_bytes, then
 * cuts or changes the bytes to see them refused. The reader answers nullptr when it accepts the
 * bytes and something else when it refuses them. It fills a JOURNAL that is used again from call
 * to call, and journal_release ends each test.
 */
#include "app/journal_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The journal returned points at the caller's arrays, so they must outlive it. With count 0
// neither array is touched, and both may be null.
JOURNAL sample_journal(JOURNAL_USER* users, USER_MARK* marks, int32_t count) {
  JOURNAL j;
  j.selected = true;
  j.month = 5;
  j.year = 1996;
  std::strcpy(j.today, "05/15/96");
  std::strcpy(j.next_month_date, "06/01/96");
  j.new_level = 20;
  j.conference = 2;
  j.private_flag = true;
  j.move_display = 1;
  std::strcpy(j.display_file, "ANNIV.BBS");
  std::strcpy(j.month_name, "MAY");
  std::strcpy(j.year2, "96");
  std::strcpy(j.from_name, "Joe Sysop");
  std::strcpy(j.subject, "Happy Anniversary From:---> Test BBS");
  j.user_count = 300;
  j.header_records = 12;
  j.text_length = 4567;
  j.last_message_number = 99;
  for (int32_t i = 0; i < count; ++i) {
    users[i] = JOURNAL_USER();
    users[i].user_number = 10 * (i + 1);
    users[i].level_before = int16_t(i);
    users[i].level_after = 20;
    std::strcpy(users[i].level_date_before, "01/02/95");
    std::strcpy(users[i].level_date_after, "06/01/96");
    std::snprintf(users[i].name, sizeof users[i].name, "User %d", int(i));
    std::strcpy(users[i].first_call_date, "05/03/94");
    std::strcpy(users[i].home_town, "Town, Region");
    // The marks run 0, 1, 2 and start again: three users carry three different marks, and a fourth
    // gets 0.
    marks[i] = USER_MARK(i % 3);
  }
  j.count = count;
  j.users = users;
  j.marks = marks;
  return j;
}

TEST(JournalFile, ReadsBackWhatWasWritten) {
  JOURNAL_USER users[3];
  USER_MARK marks[3];
  const JOURNAL j = sample_journal(users, marks, 3);
  const std::string bytes = journal_bytes(j);
  // The head, three user records, 4 bytes more, then one mark byte for each user.
  EXPECT_EQ(bytes.size(), JOURNAL_HEAD_SIZE + 3 * JOURNAL_USER_SIZE + 4 + 3);
  // A journal that held fewer users before gets room for more.
  JOURNAL back;
  // This rewrites users[0] and marks[0] with the values they already hold, so the comparisons
  // below still stand.
  ASSERT_EQ(journal_from_bytes(journal_bytes(sample_journal(users, marks, 1)), back), nullptr);
  ASSERT_EQ(journal_from_bytes(bytes, back), nullptr);
  EXPECT_TRUE(back.selected);
  EXPECT_EQ(back.month, 5);
  EXPECT_EQ(back.year, 1996);
  EXPECT_STREQ(back.today, "05/15/96");
  EXPECT_EQ(back.conference, 2);
  EXPECT_TRUE(back.private_flag);
  EXPECT_STREQ(back.subject, j.subject);
  EXPECT_EQ(back.header_records, 12);
  EXPECT_EQ(back.text_length, 4567);
  EXPECT_EQ(back.last_message_number, 99);
  ASSERT_EQ(back.count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.users[i].user_number, users[i].user_number);
    EXPECT_EQ(back.users[i].level_before, users[i].level_before);
    EXPECT_STREQ(back.users[i].name, users[i].name);
    EXPECT_EQ(std::memcmp(back.users[i].level_date_after, users[i].level_date_after,
                          sizeof users[i].level_date_after),
              0);
    EXPECT_EQ(back.marks[i], marks[i]);
  }
  // A mark is one byte in place, outside the checksum.
  std::string marked = bytes;
  // Index 1 is the second user. The offset is worked out from back, which must already hold the
  // journal read above.
  marked[size_t(journal_mark_offset(back, 1))] = char(USER_MARK::passed_over);
  ASSERT_EQ(journal_from_bytes(marked, back), nullptr);
  EXPECT_EQ(back.marks[1], USER_MARK::passed_over);
  journal_release(back);
}

// Cut at every length, or any byte of its head or users changed: never
// taken for a journal.
TEST(JournalFile, ACutOrChangedJournalIsRefused) {
  JOURNAL_USER users[4];
  USER_MARK marks[4];
  const std::string bytes = journal_bytes(sample_journal(users, marks, 4));
  JOURNAL back;
  // The lengths run from 0, an empty file, to one byte short, where only the last mark is missing.
  for (size_t length = 0; length < bytes.size(); ++length)
    EXPECT_NE(journal_from_bytes(bytes.substr(0, length), back), nullptr) << length;
  // One byte too many is refused as well.
  EXPECT_NE(journal_from_bytes(bytes + '\0', back), nullptr);
  const size_t checked = JOURNAL_HEAD_SIZE + 4 * JOURNAL_USER_SIZE;
  for (size_t at = 0; at < checked; ++at) {
    std::string changed = bytes;
    // Flipping one bit makes the byte differ whatever it held.
    changed[at] = char(changed[at] ^ 0x20);
    EXPECT_NE(journal_from_bytes(changed, back), nullptr) << at;
  }
  std::string unknown_mark = bytes;
  // The last byte is the fourth user's mark. No checksum covers it, so the value itself has to be
  // refused.
  unknown_mark.back() = char(9);
  EXPECT_NE(journal_from_bytes(unknown_mark, back), nullptr);
  // Every read in this test was refused, so the release must cope with a journal that was never
  // filled.
  journal_release(back);
}

TEST(JournalFile, AMonthBegunHoldsNoUsers) {
  JOURNAL begun = sample_journal(nullptr, nullptr, 0);
  begun.selected = false;
  JOURNAL back;
  // A journal without users is a valid one, unlike the empty file refused above.
  ASSERT_EQ(journal_from_bytes(journal_bytes(begun), back), nullptr);
  EXPECT_FALSE(back.selected);
  EXPECT_EQ(back.count, 0);
  journal_release(back);
}

}  // namespace
