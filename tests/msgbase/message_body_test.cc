/*
 * Checks how a text file becomes the message body held in the global message_body: lines end in
 * CR, a blank line becomes one space, and long lines, the line count and the total size are
 * limited. Most cases write a file through the fixture's load and compare the whole body; others
 * check the status for files that cannot be loaded. The last test covers compose_subject, which
 * needs no file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msgbase/message_body.h"
#include "platform/dos_paths.h"
#include "support/support.h"

namespace {

// With no GLIMRA_DRIVE_* set, C: is the host's root.
std::string dos_path(const std::string& host) {
  std::string dos = "C:" + host;
  for (char& c : dos)
    if (c == '/') c = '\\';
  return dos;
}

class MessageBody : public ::testing::Test {
 protected:
  // The drive mapping is set up once, before the first load, because load passes DOS paths.
  static void SetUpTestSuite() {
    std::string message;
    ASSERT_TRUE(dos_init(message)) << message;
  }
  // Each call replaces the same file and the contents of message_body, so a test that needs an
  // earlier body must copy it first.
  BODY_STATUS load(const std::string& bytes) {
    write_file(dir / "GLIMRA.TXT", bytes);
    return load_message_body(dos_path(dir / "GLIMRA.TXT").c_str());
  }
  TEMP_DIR dir;
};

std::string lines(int count, const std::string& line) {
  std::string s;
  for (int i = 0; i < count; ++i) s += line + "\n";
  return s;
}

// The line end is a parameter so that one helper makes both the input file (LF) and the expected
// body (CR).
std::string numbered_lines(int count, const char* end) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "line " + std::to_string(i) + end;
  return s;
}

struct BODY_CASE {
  const char* name;
  std::string file;
  std::string body;
};

TEST_F(MessageBody, FollowsTheLineRules) {
  // One line of 255 characters takes 256 bytes with its CR. After 156 of them 63 bytes are left
  // below the limit of 39,999: 62 characters and a CR fit exactly, 63 and a CR do not.
  const std::string x255(255, 'x'), x300(300, 'y');
  const std::string limit_lines = lines(156, x255);  // 156 * 256 = 39,936 in the body
  std::string limit_body;
  for (int i = 0; i < 156; ++i) limit_body += x255 + "\r";
  const BODY_CASE cases[] = {
      {"empty file", "", ""},
      {"three lines", "A\nB\nC\n", "A\rB\rC\r"},
      {"last line without a line end", "A\nB", "A\rB\r"},
      {"blank line", "A\n\nB\n", "A\r \rB\r"},
      {"250 lines keep 200", numbered_lines(250, "\n"), numbered_lines(200, "\r")},
      {"300 characters in two pieces", x300 + "\n",
       std::string(255, 'y') + "\r" + std::string(45, 'y') + "\r"},
      {"exactly 255 characters stay one line", x255 + "\nB\n", x255 + "\rB\r"},
      {"CR LF and a final 1Ah", "A\r\n\r\nB\r\n\x1A" "after the end\r\n", "A\r \rB\r"},
      {"lone CR is an ordinary byte", "A\rB\n", "A\rB\r"},
      {"limit reached exactly", limit_lines + std::string(62, 'z') + "\nq\n",
       limit_body + std::string(62, 'z') + "\r"},
      {"a line over the limit ends the body, later short lines dropped",
       limit_lines + std::string(63, 'z') + "\nq\n", limit_body},
  };
  for (const BODY_CASE& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(load(c.file), BODY_STATUS::loaded);
    EXPECT_EQ(std::string(message_body), c.body);
  }
}

std::string repeated(int count, const std::string& piece) {
  std::string s;
  for (int i = 0; i < count; ++i) s += piece;
  return s;
}

// A file is UTF-8 or CP437 as a whole; the line limits count CP437 characters.
TEST_F(MessageBody, Utf8FileBecomesCp437) {
  // The same letter is two bytes in UTF-8 and one in CP437, so a limit counted in file bytes would
  // split the 255-letter line and fail the case.
  const std::string o_utf8 = "\xC3\xB6", o_cp437 = "\x94";
  const BODY_CASE cases[] = {
      {"letters, box drawing, an emoji and a byte-order mark",
       "\xEF\xBB\xBFGrattis p\xC3\xA5 \xC3\xA5rsdagen! \xC3\xA4\xC3\xB6\n"
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n\xF0\x9F\x8E\x82 Bj\xC3\xB6rn\n",
       "Grattis p\x86 \x86rsdagen! \x84\x94\r\xC9\xCD\xBB\r? Bj\x94rn\r"},
      {"DOS line ends and a final 1Ah", "\xEF\xBB\xBF\xC3\xA5\r\n\r\nB\r\n\x1A\xC3\xA5",
       "\x86\r \rB\r"},
      {"255 letters of two bytes stay one line", repeated(255, o_utf8) + "\nB\n",
       repeated(255, o_cp437) + "\rB\r"},
      {"300 letters in pieces of 255 and 45", repeated(300, o_utf8) + "\n",
       repeated(255, o_cp437) + "\r" + repeated(45, o_cp437) + "\r"},
      {"decomposed letters", "Bjo\xCC\x88rn\n", "Bj\x94rn\r"},
      {"a CP437 file stays", "Grattis p\x86 \x86rsdagen!\r\n\xC9\xCD\xBB\r\n",
       "Grattis p\x86 \x86rsdagen!\r\xC9\xCD\xBB\r"},
      {"invalid UTF-8 stays", "\xC3\xA5\xC3\n\xE2\x95\n", "\xC3\xA5\xC3\r\xE2\x95\r"},
      {"one CP437 line keeps a UTF-8 line as it is", "\xC3\xA5\n\x86\n", "\xC3\xA5\r\x86\r"},
  };
  for (const BODY_CASE& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(load(c.file), BODY_STATUS::loaded);
    EXPECT_EQ(std::string(message_body), c.body);
  }
}

// The 39,999 characters are CP437 ones: 156 lines of 255 emoji and one of
// 62 fill the body exactly, from four times as many bytes of the file.
TEST_F(MessageBody, BodyLimitCountsCp437Characters) {
  // Four bytes with no CP437 counterpart, so each emoji becomes a single question mark in the
  // body.
  const std::string emoji = "\xF0\x9F\x8E\x89";
  const std::string file = lines(156, repeated(255, emoji)) + repeated(62, emoji) + "\nq\n";
  std::string body;
  for (int i = 0; i < 156; ++i) body += std::string(255, '?') + "\r";
  body += std::string(62, '?') + "\r";
  ASSERT_EQ(load(file), BODY_STATUS::loaded);
  EXPECT_EQ(std::string(message_body), body);
  // 156 * 256 + 63 = 39,999, which leaves one byte of the buffer for the closing NUL.
  EXPECT_EQ(body.size(), MESSAGE_BODY_SIZE - 1);
}

TEST_F(MessageBody, DosAndLinuxFilesGiveTheSameBody) {
  ASSERT_EQ(load("Dear user,\r\n\r\nHappy day!\r\n\x1A"), BODY_STATUS::loaded);
  // Copied into a string because the next load overwrites message_body.
  std::string dos = message_body;
  ASSERT_EQ(load("Dear user,\n\nHappy day!\n"), BODY_STATUS::loaded);
  EXPECT_EQ(std::string(message_body), dos);
}

TEST_F(MessageBody, BinaryFileStaysInBounds) {
  std::string bytes;
  // A fixed seed with wrapping unsigned arithmetic gives the same two megabytes on each run, so a
  // failure can be repeated.
  unsigned seed = 12345;
  for (int i = 0; i < (2 << 20); ++i) {
    seed = seed * 1103515245u + 12345u;
    char c = static_cast<char>(seed >> 16);
    // 1Ah ends a text, so leaving it in would stop the load after a few hundred bytes and the
    // limits would not be reached.
    bytes += c == 0x1A ? 'x' : c;
  }
  ASSERT_EQ(load(bytes), BODY_STATUS::loaded);
  const size_t length = std::strlen(message_body);
  EXPECT_LT(length, MESSAGE_BODY_SIZE);
  size_t lines_found = 0;
  for (size_t i = 0; i < length; ++i) lines_found += message_body[i] == '\r';
  EXPECT_GE(lines_found, 1u);
  EXPECT_LE(lines_found, 200u * 2);  // lone CRs from the file count here too
  EXPECT_EQ(message_body[length - 1], '\r');
}

TEST_F(MessageBody, MissingAndUnreadableFiles) {
  // The fixture's directory is new for each test, so a directory can take the name GLIMRA.TXT
  // below without meeting a file from an earlier load.
  EXPECT_EQ(load_message_body(dos_path(dir / "NOSUCH.TXT").c_str()), BODY_STATUS::missing);
  make_dirs(dir / "GLIMRA.TXT");  // exists, but cannot be read as a text
  EXPECT_EQ(load_message_body(dos_path(dir / "GLIMRA.TXT").c_str()), BODY_STATUS::unreadable);
}

TEST(Subject, NamesTheBbs) {
  struct {
    const char* bbs_name;
    const char* subject;
  } cases[] = {
      {"Unnamed BBS", "Happy Anniversary From:---> Unnamed BBS"},
      {"The Board\n", "Happy Anniversary From:---> The Board"},
      {"", "Happy Anniversary From:---> "},
      {"12345678901234567890123456789012345678901234567890",
       "Happy Anniversary From:---> 12345678901234567890123456789012345678901234567890"},
      {"12345678901234567890123456789012345678901234567890EXTRA",
       "Happy Anniversary From:---> 12345678901234567890123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    // The fixed part has 28 characters and at most 50 of the BBS name are kept, so the longest
    // subject is 78 characters plus the NUL.
    char subject[79];
    // Filled with a visible character so that a missing NUL shows up as trailing # signs instead
    // of passing on bytes that happened to be zero.
    std::memset(subject, '#', sizeof subject);
    compose_subject(subject, c.bbs_name);
    EXPECT_STREQ(subject, c.subject);
    EXPECT_LE(std::strlen(subject), 78u);
  }
}

}  // namespace
