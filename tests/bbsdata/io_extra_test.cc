/*
 * Tests two ways of reading and writing whole text: numbered readers, which turn DOS text into
 * plain lines, and locked calls on an open STREAM, which work from its current position. Readers
 * live in a table of fixed size shared by the process, so the fixture closes them all after each
 * test. Failure looks much like the end of the file in both, so the last test checks what tells
 * them apart and that a failed call leaves position and bytes alone.
 */
#include "bbsdata/io_extra.h"

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "support/support.h"

namespace {

class IoExtraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos_setup();
    io_retry = {3, 20};
    detect_share();
    ASSERT_EQ(share_loaded, 1);
  }
  void TearDown() override {
    stream_close(stream);
    reader_close_all();
    io_retry = RETRY_POLICY();
  }
  TEMP_DIR dir;
  STREAM stream;
  std::string host(const char* name) { return dir / name; }
  std::string dos(const char* name) { return dos_of(dir / name); }
  std::string read_all(int handle) {
    std::string text;
    // The result stays an int until it is compared, so that -1 remains distinct from a byte of the
    // text.
    for (int c; (c = reader_getc(handle)) != -1;) text += char(c);
    return text;
  }
};

TEST_F(IoExtraTest, ReaderDeliversDosTextUpToTheEndMark) {
  // A CR LF split by the 4096-byte refill, a lone CR, and bytes after 1Ah.
  std::string head(4095, 'a');
  // The CR is byte 4095, the last of the first refill, and its LF opens the next. The literal is
  // split after 1A because the "a" of "after" would otherwise be read as another hex digit.
  write_file(host("T.TXT"), head + "\r\nline\rtwo\r\n\x1A" "after");
  int handle = reader_open(dos("T.TXT").c_str());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(read_all(handle), head + "\nline\rtwo\n");
  EXPECT_EQ(reader_getc(handle), -1) << "the end stays the end";
  EXPECT_FALSE(reader_failed(handle));
  reader_close(handle);
  EXPECT_EQ(reader_getc(handle), -1) << "a closed handle";

  write_file(host("L.TXT"), "first\r\nsecond line\r\nx");
  handle = reader_open(dos("L.TXT").c_str());
  // Eight bytes hold seven characters and the terminator, so "second line" arrives as "second "
  // and then "line\n".
  char line[8];
  struct { const char* expected; } lines[] = {{"first\n"}, {"second "}, {"line\n"}, {"x"}};
  for (const auto& l : lines) {
    ASSERT_NE(reader_gets(handle, line, sizeof line), nullptr);
    EXPECT_STREQ(line, l.expected);
  }
  EXPECT_EQ(reader_gets(handle, line, sizeof line), nullptr);
}

TEST_F(IoExtraTest, TwentyReadersAtOnce) {
  write_file(host("R.TXT"), "r");
  int handles[READER_COUNT];
  for (int& h : handles) {
    h = reader_open(dos("R.TXT").c_str());
    ASSERT_GE(h, 0);
  }
  EXPECT_EQ(reader_open(dos("R.TXT").c_str()), -1) << "a 21st";
  EXPECT_EQ(reader_open(dos("NONE.TXT").c_str()), -1);
  EXPECT_EQ(reader_getc(handles[19]), 'r');
  reader_close(handles[3]);
  // The closed handle is the one free slot in a full table, so the next open must get it back.
  EXPECT_EQ(reader_open(dos("R.TXT").c_str()), handles[3]);
  reader_close_all();
  EXPECT_GE(reader_open(dos("R.TXT").c_str()), 0);
}

TEST_F(IoExtraTest, WholeFileOperations) {
  // The offsets are a 0, b 1, newline 2, c 3, d 4, NUL 5, e 6, f 7 and g 8.
  write_file(host("W.DAT"), std::string("ab\ncd") + '\0' + "efg");
  ASSERT_EQ(shared_open(stream, dos("W.DAT").c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  EXPECT_EQ(locked_getc(stream), 'a');
  char line[16];
  EXPECT_STREQ(locked_gets(line, sizeof line, stream), "b\n");
  char text[16];
  EXPECT_STREQ(locked_read_string(text, sizeof text, stream), "cd");
  EXPECT_EQ(stream_tell(stream), 6) << "past the NUL";
  // Room for two characters: the string stops after "ef" without having met a NUL, and "g" is left
  // for the next call.
  char small[3];
  EXPECT_STREQ(locked_read_string(small, sizeof small, stream), "ef");
  EXPECT_EQ(locked_getc(stream), 'g');
  EXPECT_EQ(locked_getc(stream), -1);
  EXPECT_EQ(locked_gets(line, sizeof line, stream), nullptr);
  EXPECT_EQ(locked_putc('!', stream), '!');
  EXPECT_EQ(locked_puts("+", stream), 0);
  // The "%s" inside the argument is copied and not formatted again, which gives the six characters
  // "50%s=7".
  EXPECT_EQ(locked_printf(stream, "%s=%d", "50%s", 7), 6);
  EXPECT_EQ(read_file(host("W.DAT")), std::string("ab\ncd") + '\0' + "efg!+50%s=7");
}

TEST_F(IoExtraTest, ALockTimeOutGivesTheEndAndChangesNothing) {
  write_file(host("B.DAT"), "hello\nworld");
  ASSERT_EQ(shared_open(stream, dos("B.DAT").c_str(), "r+b", SHARE_DENY_NONE), OPEN_STATUS::ok);
  int handle = reader_open(dos("B.DAT").c_str());
  LOCK_HOLDER node;
  // The node locks byte 8 alone, yet the calls below start at byte 0 and still fail, so they lock
  // more than the bytes they would move.
  ASSERT_TRUE(node.start(host("B.DAT"), 8, 1, -1));  // one byte of the file
  char buffer[16] = "x";
  EXPECT_EQ(locked_getc(stream), -1);
  EXPECT_EQ(locked_gets(buffer, sizeof buffer, stream), nullptr);
  // Unlike locked_gets, this returns an empty string and not a null pointer; the "x" put there
  // beforehand is cleared.
  EXPECT_STREQ(locked_read_string(buffer, sizeof buffer, stream), "");
  EXPECT_EQ(locked_putc('X', stream), -1);
  EXPECT_EQ(locked_puts("XY", stream), -1);
  EXPECT_EQ(locked_printf(stream, "%d", 12), -1);
  EXPECT_EQ(stream_tell(stream), 0);
  EXPECT_EQ(reader_getc(handle), -1);
  EXPECT_TRUE(reader_failed(handle)) << "not the end of the file";
  node.stop();
  EXPECT_EQ(read_file(host("B.DAT")), "hello\nworld");
  // The position never moved during the failures, so the first byte comes now.
  EXPECT_EQ(locked_getc(stream), 'h');
}

}  // namespace
