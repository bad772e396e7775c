/*
 * Compares clear_unused_bits, NameHash and the fixed-width TEXT field with literal results. The
 * two helpers are tried over tables of inputs, while one TEXT<5> object is carried from step to
 * step, so each later check depends on what the earlier call left in it.
 */
#include "bbsdata/record_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ClearUnusedBits, ClearsFromTheFirstUnusedBitToTheEnd) {
  struct CASE {
    int first_unused;
    size_t byte_count;
    uint8_t expected[10];
  } cases[] = {
      {19, 10, {0xFF, 0xFF, 0x07, 0, 0, 0, 0, 0, 0, 0}},
      {2, 1, {0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0, 2, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {16, 2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // all in use
  };
  for (const CASE& c : cases) {
    uint8_t flags[10];
    // All ten bytes start as ones and are compared whole, so a clear that runs past byte_count
    // shows too. With 19 and 10, bytes 0 and 1 stay, byte 2 keeps bits 0 to 2 (07h), and bytes 3
    // to 9 become zero.
    std::memset(flags, 0xFF, sizeof flags);
    clear_unused_bits(flags, c.first_unused, c.byte_count);
    EXPECT_EQ(std::memcmp(flags, c.expected, sizeof flags), 0) << c.first_unused;
  }
}

TEST(NameHash, FoldsAsciiLettersOnlyAndReducesEachStep) {
  struct CASE { const char* text; int32_t hash; } cases[] = {
      {"", 0},
      {"A", 65},
      {"a", 65},
      {"ab", 16706},
      {"AB", 16706},
      {"abc", 17938},
      {"\x82", 130},             // not folded
      {"a\x82", (65 * 256 + 130) % 65521},
      {"\xFF", -1},              // FFh folds to -1: the remainder keeps the sign
      {"\xFF" "a", (-256 + 65) % 65521},  // negative stays negative
  };
  // For "abc" the running value 16706 * 256 + 67 = 4276803 leaves 17938 modulo 65521.
  for (const CASE& c : cases) EXPECT_EQ(NameHash(c.text), c.hash) << c.text;
  EXPECT_EQ(NameHash("joe sysop"), NameHash("JOE SYSOP"));
}

}  // namespace

#include "bbsdata/coding.h"

namespace {

TEST(TextField, StaysInsideItsWidth) {
  TEXT<5> field;
  std::memset(field.c, 'z', sizeof field.c);
  field.assign("abcdefg");
  EXPECT_EQ(std::string(field.c, 5), std::string("abcd") + '\0');
  field.assign(nullptr);
  EXPECT_EQ(std::string(field.c, 5), std::string(5, '\0'));
  std::memcpy(field.c, "vwxyz", 5);  // as stored by the BBS, no NUL
  EXPECT_EQ(field.length(), 5u);
  char out[8] = "-------";
  field.copy_to(out, sizeof out);
  EXPECT_STREQ(out, "vwxyz");
  field.copy_to(out, 3);
  EXPECT_STREQ(out, "vw");
  field.copy_to(out, 0);  // nothing may be written
  EXPECT_STREQ(out, "vw");
}

}  // namespace
