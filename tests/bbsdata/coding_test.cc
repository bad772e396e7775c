// The fixed-width fields: each value's bytes, low byte first, and back again,
// with the signed fields' top bit where the BBS puts it.
#include <gtest/gtest.h>

#include <cstdint>

#include "bbsdata/coding.h"

namespace {

// Each value is kept as int32_t so that one row drives both the signed and the unsigned field: -2
// goes in as int16_t -2 and as uint16_t 65534, and both must store FE FF.
TEST(CodingTest, SixteenBitFieldsAreLowByteFirstBothWays) {
  struct CASE {
    int32_t value;
    uint8_t low, high;
  };
  const CASE cases[] = {
      {0, 0x00, 0x00}, {1, 0x01, 0x00}, {0x1234, 0x34, 0x12}, {0x7FFF, 0xFF, 0x7F},
      {-1, 0xFF, 0xFF}, {-32768, 0x00, 0x80}, {-2, 0xFE, 0xFF},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.value);
    I16 s{};
    s.set(static_cast<int16_t>(c.value));
    EXPECT_EQ(s.b[0], c.low);
    EXPECT_EQ(s.b[1], c.high);
    EXPECT_EQ(s.get(), c.value);
    U16 u{};
    u.set(static_cast<uint16_t>(c.value));
    EXPECT_EQ(u.b[0], c.low);
    EXPECT_EQ(u.b[1], c.high);
    EXPECT_EQ(u.get(), static_cast<uint16_t>(c.value));
  }
}

// The values 0x80 and -129 guard the joining of bytes. If get() sign-extended the low byte 80, it
// would return -128 instead of 128, while -129 has a low byte of 7F under three bytes of FF.
TEST(CodingTest, ThirtyTwoBitFieldsAreLowByteFirstBothWays) {
  struct CASE {
    int64_t value;
    uint8_t bytes[4];
  };
  const CASE cases[] = {
      {0, {0x00, 0x00, 0x00, 0x00}},           {0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},  {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {INT32_MIN, {0x00, 0x00, 0x00, 0x80}},   {0x80, {0x80, 0x00, 0x00, 0x00}},
      {-129, {0x7F, 0xFF, 0xFF, 0xFF}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.value);
    I32 s{};
    s.set(static_cast<int32_t>(c.value));
    U32 u{};
    u.set(static_cast<uint32_t>(c.value));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s.b[i], c.bytes[i]) << "byte " << i;
      EXPECT_EQ(u.b[i], c.bytes[i]) << "byte " << i;
    }
    // The int64_t value compares with the signed result directly; the unsigned one needs the cast,
    // since -1 must come back as 4294967295.
    EXPECT_EQ(s.get(), c.value);
    EXPECT_EQ(u.get(), static_cast<uint32_t>(c.value));
  }
}

}  // namespace
