// The readers of the operator's files and of the user record's fields, given
// what no operator meant to give them: binary bytes, one enormous line, a
// huge message text, fields without their NUL, garbage dates, levels at the
// 16-bit limits. Each must stay inside its fields and stop at its limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "app/run_context.h"
#include "app/selection.h"
#include "app/settings.h"
#include "msgbase/message_body.h"
#include "platform/dos_paths.h"
#include "support/support.h"

namespace {

template <size_t N>
bool ends_inside(const char (&field)[N]) {
  return strnlen(field, N) < N;
}

void expect_fields_bounded(const RunContext& run) {
  EXPECT_TRUE(ends_inside(run.bbs_dir));
  EXPECT_TRUE(ends_inside(run.bbs_drive));
  EXPECT_TRUE(ends_inside(run.display_file));
  EXPECT_TRUE(ends_inside(run.row_colour_a));
  EXPECT_TRUE(ends_inside(run.row_colour_b));
}

std::string binary_bytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Bytes this process has read from files so far (the kernel's count).
long long bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// The program's own directory: GLIMRA.CFG and GLIMRA.TXT are opened by their
// relative names there.
class OperatorFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    start = here;
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    std::string message;
    ASSERT_TRUE(dos_init(message)) << message;
  }
  void TearDown() override { EXPECT_EQ(chdir(start.c_str()), 0); }
  TEMP_DIR dir;
  std::string start;
};

struct CFG_CASE {
  const char* name;
  std::string bytes;
  const char* bbs_dir;  // null: only bounded, not a fixed value
  int notices;          // -1: any
};

TEST_F(OperatorFiles, SettingsOfBadBytesStayInTheirFields) {
  std::string every_byte;
  for (int round = 0; round < 4; ++round)
    for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  const std::string one_line(1 << 20, 'A');
  const CFG_CASE cases[] = {
      {"every byte value in order", every_byte, nullptr, -1},
      {"random binary bytes", binary_bytes(64 * 1024, 7), nullptr, -1},
      {"NUL bytes only", std::string(4096, '\0'), nullptr, -1},
      // The word is cut to the field and the rest of it consumed; nothing is
      // left for the other scans.
      {"a single 1 MB line", one_line, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 1},
      {"a 1 MB line of words", std::string(1 << 20, 'x').replace(0, 0, "C:\\TRIBBS Y 3 ").replace(500000, 1, " "),
       "C:\\TRIBBS", -1},
  };
  for (const CFG_CASE& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "GLIMRA.CFG", c.bytes);
    RunContext run{};
    SETTINGS_NOTICES read_notices{};
    ASSERT_TRUE(read_settings(run, read_notices));
    expect_fields_bounded(run);
    if (c.bbs_dir != nullptr) {
      EXPECT_STREQ(run.bbs_dir, c.bbs_dir);
    }
    if (run.bbs_drive[0] != '\0') {
      EXPECT_EQ(run.bbs_drive[0], run.bbs_dir[0]);
    }

    RunContext scanned{};
    SCANNER in = scanner_over_text(c.bytes.data(), c.bytes.size());
    SETTINGS_NOTICES notices{};
    scan_settings(in, scanned, notices);
    expect_fields_bounded(scanned);
    if (c.notices >= 0) {
      EXPECT_EQ(notices.count, c.notices);
    }
    for (int i = 0; i < notices.count && i < SETTINGS_NOTICES_KEPT; ++i)
      EXPECT_TRUE(ends_inside(notices.line[i]));
  }
}

std::string full_lines(int count, char c) {
  std::string body;
  for (int i = 0; i < count; ++i) body += std::string(255, c) + "\r";
  return body;
}

TEST_F(OperatorFiles, HugeMessageTextStopsAtItsLimitsWithoutReadingItAll) {
  constexpr long long HUNDRED_MB = 100LL << 20;
  {
    // 'a' throughout, a line end every 10 MB.
    std::ofstream out(dir / "GLIMRA.TXT", std::ios::binary);
    std::string chunk(1 << 20, 'a');
    for (int mb = 0; mb < 100; ++mb) {
      chunk.back() = (mb % 10 == 9) ? '\n' : 'a';
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
  }
  long long before = bytes_read_so_far();
  ASSERT_EQ(load_message_body("GLIMRA.TXT"), BODY_STATUS::loaded);
  long long read = bytes_read_so_far() - before;
  // 156 pieces of 255 fill 39,936 bytes; the 157th would pass 39,999.
  EXPECT_EQ(std::string(message_body), full_lines(156, 'a'));
  if (before >= 0) {
    EXPECT_LT(read, 1LL << 20) << "the loader read on past its limit";
  }

  // 100 MB of holes: NUL bytes, so every piece is an empty line.
  write_file(dir / "GLIMRA.TXT", "");
  ASSERT_EQ(truncate((dir / "GLIMRA.TXT").c_str(), HUNDRED_MB), 0);
  before = bytes_read_so_far();
  ASSERT_EQ(load_message_body("GLIMRA.TXT"), BODY_STATUS::loaded);
  read = bytes_read_so_far() - before;
  std::string blanks;
  for (int i = 0; i < 200; ++i) blanks += " \r";
  EXPECT_EQ(std::string(message_body), blanks);
  if (before >= 0) {
    EXPECT_LT(read, 1LL << 20) << "the loader read on past its 200 lines";
  }
}

TEST_F(OperatorFiles, BinaryMessageTextStaysInItsBuffer) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    const std::string bytes = binary_bytes(256 * 1024, seed);
    write_file(dir / "GLIMRA.TXT", bytes);
    ASSERT_EQ(load_message_body("GLIMRA.TXT"), BODY_STATUS::loaded);
    const size_t length = strnlen(message_body, MESSAGE_BODY_SIZE);
    ASSERT_LT(length, MESSAGE_BODY_SIZE);
    // A DOS text stream stops at the first 1Ah: only the bytes before it count.
    const std::string text = bytes.substr(0, bytes.find('\x1A'));
    size_t text_crs = 0, body_crs = 0;
    for (char c : text) text_crs += c == '\r';
    for (size_t i = 0; i < length; ++i) body_crs += message_body[i] == '\r';
    EXPECT_LE(body_crs, 200 + text_crs);
    if (length > 0) {
      EXPECT_EQ(message_body[length - 1], '\r');
    }
  }
}

struct DATE_CASE {
  const char* name;
  std::string field;  // the 9 bytes of first_call_date, as stored
  bool selected;      // in May
};

TEST(UserFields, GarbageFirstCallDates) {
  const DATE_CASE cases[] = {
      {"MM/DD/YY", std::string("05/15/90\0", 9), true},
      {"one digit and a slash", std::string("5/15/90\0\0", 9), true},
      {"a blank before the digit", std::string(" 5/15/90\0", 9), true},
      {"a plus sign", std::string("+5/15/90\0", 9), true},
      {"a minus sign", std::string("-5/15/90\0", 9), false},
      {"two blanks: the digit is third", std::string("  5/15/90", 9), false},
      {"letters", std::string("xx/15/90\0", 9), false},
      {"empty", std::string(9, '\0'), false},
      {"all FFh, no NUL", std::string(9, '\xFF'), false},
      {"digits through the field, no NUL", "050505050", true},
      {"a lone digit", std::string("5\0\0\0\0\0\0\0\0", 9), true},
      {"an escape first", std::string("\x1B" "05/15/9\0", 9), false},
      {"month 99", std::string("99/99/99\0", 9), false},
      {"0x5", std::string("0x5/15/9\0", 9), false},
  };
  for (const DATE_CASE& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.field.size(), 9u);
    EXPECT_EQ(is_anniversary(0, 20, c.field.data(), c.field.size(), 5), c.selected);
    // Only the first two characters are looked at: a date cut to them gives
    // the same month.
    EXPECT_EQ(month_of_date(c.field.data(), 2), month_of_date(c.field.data(), 9));
  }
}

TEST(UserFields, LevelsAtTheSixteenBitLimits) {
  const char* may = "05/15/90";
  struct {
    int16_t level, new_level;
    bool selected;
  } cases[] = {
      {-32768, 32767, true},   {32767, 32767, false}, {32766, 32767, true},
      {-32768, -32768, false}, {32767, -32768, false}, {0, -32768, false},
      {-32768, -32767, true},  {-1, 0, true},         {0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " below " + std::to_string(c.new_level));
    EXPECT_EQ(is_anniversary(c.level, c.new_level, may, 9, 5), c.selected);
  }
}

TEST(UserFields, HomeTownOfFieldsWithoutNul) {
  const std::string town(31, 'T'), region(113, 'R');
  char out[32];
  std::memset(out, 0x55, sizeof out);
  join_home_town(out, town.data(), town.size(), region.data(), region.size());
  EXPECT_EQ(std::string(out), std::string(31, 'T'));

  const std::string short_town = std::string("Ab\0", 3) + std::string(28, 'x');
  join_home_town(out, short_town.data(), short_town.size(), region.data(), region.size());
  EXPECT_EQ(std::string(out), "Ab, " + std::string(27, 'R'));

  const std::string controls = std::string("\x01\x1B[2J\r\n\x1A\xFF\x80", 10);
  join_home_town(out, controls.data(), controls.size(), controls.data(), controls.size());
  EXPECT_EQ(std::string(out), controls + ", " + controls);
}

}  // namespace
