#include "platform/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos_paths.h"
#include "support/drive_c.h"
#include "support/support.h"

namespace {

// The stream is created after the drive exists and closed before the drive is taken down.
class TextFile : public DRIVE_C_TEST {
 protected:
  void SetUp() override {
    DRIVE_C_TEST::SetUp();
    text = std::make_unique<TEXT_FILE>();
  }
  void TearDown() override {
    // Closing has to succeed on a stream that was never opened or is closed already. After a close
    // that failed, a further one succeeds, so the failure is reported once.
    EXPECT_TRUE(text_close(*text));
    DRIVE_C_TEST::TearDown();
  }
  // Everything text_getc delivers from a file holding `bytes`.
  std::string read_all(const std::string& bytes) {
    write_file(root + "/IN.TXT", bytes);
    EXPECT_TRUE(text_open_read(*text, "IN.TXT"));
    std::string out;
    // Bytes come back as 0 to 255, so a stored 0xFF is data and only a negative value ends the
    // loop.
    for (int c; (c = text_getc(*text)) >= 0;) out += char(c);
    EXPECT_EQ(text_getc(*text), -1);  // stays at the end
    EXPECT_FALSE(text->failed);
    EXPECT_TRUE(text_close(*text));
    return out;
  }

  std::unique_ptr<TEXT_FILE> text;
};

TEST_F(TextFile, ReadingDeliversDosText) {
  // Only a CR directly before an LF vanishes: "\r\r\n\r" gives a lone CR, an LF and a lone CR.
  // Byte 0x1A ends the text wherever it stands. The literal is split before "D" because the hex
  // escape would otherwise take in that letter.
  const std::pair<std::string, std::string> cases[] = {
      {"A\r\nB\rC\x1a" "D", "A\nB\rC"},
      {"unix\nlines\n", "unix\nlines\n"},
      {"\r\r\n\r", "\r\n\r"},
      {"\x1a" "after", ""},
      {"", ""},
      {std::string("\0\x80\xff\r\n", 5), std::string("\0\x80\xff\n", 4)},
  };
  for (const auto& [stored, expected] : cases) EXPECT_EQ(read_all(stored), expected);
}

TEST_F(TextFile, CrLfSplitAcrossBufferFills) {
  // 4095 letters and the CR make 4096 bytes. LF, "b", 4093 letters and the next CR make 4096
  // again, so both CRs are the last byte of a fill and can't be judged without the byte after it.
  std::string stored(4095, 'a');
  stored += "\r\nb";                 // CR ends the first fill, LF starts the next
  stored += std::string(4093, 'c');  // and the same one fill later, as a lone CR
  stored += "\rd";
  std::string expected(4095, 'a');
  expected += "\nb" + std::string(4093, 'c') + "\rd";
  EXPECT_EQ(read_all(stored), expected);
}

TEST_F(TextFile, GetsAsFgets) {
  write_file(root + "/GLIMRA.TXT", "Happy anniversary!\r\n12345678\r\nlast");
  ASSERT_TRUE(text_open_read(*text, "glimra.txt"));
  // Eight bytes hold seven characters and the NUL. The rest of the line is not lost but comes with
  // the next call.
  char line[8];
  ASSERT_NE(text_gets(*text, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "Happy a");  // size-1 characters at most
  char big[256];
  ASSERT_NE(text_gets(*text, big, sizeof big), nullptr);
  EXPECT_STREQ(big, "nniversary!\n");
  ASSERT_NE(text_gets(*text, big, sizeof big), nullptr);
  EXPECT_STREQ(big, "12345678\n");
  int c = text_getc(*text);
  EXPECT_EQ(c, 'l');
  // The character pushed back is the first one text_gets delivers, so "last" comes out whole.
  text_ungetc(*text, c);
  ASSERT_NE(text_gets(*text, big, sizeof big), nullptr);
  EXPECT_STREQ(big, "last");  // no LF at the end of the file
  EXPECT_EQ(text_gets(*text, big, sizeof big), nullptr);
  // A size of 0 has no room for a NUL, so the answer is null and the buffer is not used.
  EXPECT_EQ(text_gets(*text, big, 0), nullptr);
  text_ungetc(*text, 'z');  // push-back works at the end too
  EXPECT_EQ(text_getc(*text), 'z');
  EXPECT_EQ(text_getc(*text), -1);
  EXPECT_TRUE(text_close(*text));
}

TEST_F(TextFile, OpenForReadingFails) {
  // A directory is refused just as a missing file or an unknown drive is, and the stream stays
  // closed after each attempt.
  make_dirs(root + "/DIR");
  EXPECT_FALSE(text_open_read(*text, "DIR"));
  EXPECT_FALSE(text_open_read(*text, "MISSING.TXT"));
  EXPECT_FALSE(text_open_read(*text, "Q:\\X.TXT"));
  EXPECT_FALSE(text->is_open);
  char line[8];
  EXPECT_EQ(text_gets(*text, line, sizeof line), nullptr);
  EXPECT_EQ(text_getc(*text), -1);
}

TEST_F(TextFile, WritingStoresCrLf) {
  ASSERT_TRUE(text_open_write(*text, "JANUARY.96"));
  text_write(*text, "x\ny\n", 4);
  // Each LF gets a CR without a look at the byte before it, so the text's own "\r\n" is stored as
  // "\r\r\n".
  text_puts(*text, "a\rb\r\n");
  text_printf(*text, "%s %02d\n", "n", 7);
  // Opening has already created the file, but this little text stays in the buffer until the
  // close.
  EXPECT_EQ(read_file(root + "/JANUARY.96"), "");  // still buffered
  EXPECT_TRUE(text_close(*text));
  EXPECT_EQ(read_file(root + "/JANUARY.96"), "x\r\ny\r\na\rb\r\r\nn 07\r\n");
  EXPECT_TRUE(text_close(*text));  // closed: nothing to do
}

TEST_F(TextFile, LongWritesSpanBuffersAndHeap) {
  ASSERT_TRUE(text_open_write(*text, "BIG.TXT"));
  std::string line(3000, 'L');
  std::string expected;
  for (int i = 0; i < 5; i++) {
    text_printf(*text, "%s\n", line.c_str());  // longer than the local buffer
    expected += line + "\r\n";
  }
  // 5000 line feeds become 10000 stored bytes, so space has to be reckoned after the conversion,
  // not before.
  std::string many(5000, '\n');  // doubles while being stored
  text_write(*text, many.data(), many.size());
  for (int i = 0; i < 5000; i++) expected += "\r\n";
  EXPECT_TRUE(text_close(*text));
  EXPECT_EQ(read_file(root + "/BIG.TXT"), expected);
}

TEST_F(TextFile, WritersOnAClosedFileDoNothing) {
  text_write(*text, "x", 1);
  text_puts(*text, "x");
  text_printf(*text, "%d", 1);
  EXPECT_TRUE(text_close(*text));
  // A failed open leaves the stream closed, so later writes are dropped and do not count as a
  // failure.
  EXPECT_FALSE(text_open_write(*text, "NODIR\\OUT.TXT"));
  text_puts(*text, "x");
  EXPECT_TRUE(text_close(*text));

  write_file(root + "/IN.TXT", "in");
  ASSERT_TRUE(text_open_read(*text, "IN.TXT"));
  text_puts(*text, "not written");  // a reading stream takes no writes
  EXPECT_TRUE(text_close(*text));
  EXPECT_EQ(read_file(root + "/IN.TXT"), "in");
}

TEST_F(TextFile, FailedWriteIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // /dev/full is no regular file, so the stream is opened here by hand.
  ASSERT_TRUE(text_open_write(*text, "OUT.TXT"));
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // dup2 puts the full device under the descriptor number the stream already holds, so the stream
  // goes on unaware of the change.
  ASSERT_GE(dup2(full, text->file.fd), 0);
  close(full);
  // Five characters fit in the buffer, so the error can first show when text_close writes them
  // out.
  text_puts(*text, "lost\n");
  EXPECT_FALSE(text_close(*text));
  EXPECT_TRUE(text->failed);
}

}  // namespace

namespace {

// Rows taken back after a user was put back: from the buffer, or cut off the
// file when the buffer was written out between the mark and the cut.
TEST_F(TextFile, CutBackTakesBackWhatWasWrittenAfterTheMark) {
  struct CASE {
    size_t before, after;
  } cases[] = {{10, 20}, {4000, 300}, {0, 9000}, {5000, 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.after));
    ASSERT_TRUE(text_open_write(*text, "OUT.TXT"));
    text_write(*text, std::string(c.before, 'k').data(), c.before);
    const long long mark = text_tell(*text);
    EXPECT_EQ(mark, (long long)c.before);
    text_write(*text, std::string(c.after, 'x').data(), c.after);
    ASSERT_TRUE(text_cut_back(*text, mark));
    text_puts(*text, "end\n");
    ASSERT_TRUE(text_close(*text));
    EXPECT_EQ(read_file(root + "/OUT.TXT"), std::string(c.before, 'k') + "end\r\n");
  }
  ASSERT_TRUE(text_open_write(*text, "OUT.TXT"));
  EXPECT_FALSE(text_cut_back(*text, 1));  // past what was written
}

}  // namespace

namespace {

// A file made new: its final name keeps what it holds until the new one is
// put in place, and for good when it is discarded; nothing that stands at
// either name is written through.
TEST_F(TextFile, MadeNewReplacesItsNameOnlyWhenPutInPlace) {
  make_dirs(root + "/GLIMRA");
  make_dirs(root + "/ELSEWHERE");
  const std::string final_host = root + "/GLIMRA/REPORT.TXT";
  const std::string temp_host = root + "/GLIMRA/REPORT.$$$";
  const std::string other = root + "/OTHER.TXT";
  struct CASE {
    const char* name;
    const char* old_bytes;  // at the final name; null: none
    bool leftover_link;     // a link to OTHER.TXT at the temporary name
    bool put_in_place;      // else discarded
  } cases[] = {
      {"new name, put in place", nullptr, false, true},
      {"old file, put in place", "old\r\n", false, true},
      {"old file, discarded", "old\r\n", false, false},
      {"a link left at the temporary name", "old\r\n", true, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(final_host.c_str());
    unlink(temp_host.c_str());
    write_file(other, "not ours");
    if (c.old_bytes != nullptr) write_file(final_host, c.old_bytes);
    if (c.leftover_link) {
      ASSERT_EQ(symlink(other.c_str(), temp_host.c_str()), 0);
    }
    ASSERT_TRUE(text_open_new(*text, "C:\\GLIMRA\\REPORT.TXT", "REPORT.$$$"));
    text_puts(*text, "new\n");
    // Until the end, the name keeps what it held.
    EXPECT_EQ(file_present(final_host), c.old_bytes != nullptr);
    if (c.old_bytes != nullptr) {
      EXPECT_EQ(read_file(final_host), c.old_bytes);
    }
    ASSERT_EQ(chdir((root + "/ELSEWHERE").c_str()), 0);  // the run goes into the BBS
    if (c.put_in_place) {
      EXPECT_TRUE(text_put_in_place(*text));
      EXPECT_EQ(read_file(final_host), "new\r\n");
    } else {
      text_discard(*text);
      EXPECT_EQ(read_file(final_host), c.old_bytes);
    }
    EXPECT_FALSE(file_present(temp_host));
    EXPECT_FALSE(file_present(root + "/ELSEWHERE/REPORT.TXT"));
    EXPECT_EQ(read_file(other), "not ours");
    ASSERT_EQ(chdir(root.c_str()), 0);
  }
}

TEST_F(TextFile, MadeNewIsRefusedByWhatStandsAtItsName) {
  const std::string final_host = root + "/REPORT.TXT";
  const std::string other = root + "/OTHER.TXT";
  struct CASE {
    const char* name;
    void (*plant)(const std::string& at, const std::string& other);
    const char* reason;
  } cases[] = {
      {"hard link", [](const std::string& at, const std::string& o) { (void)link(o.c_str(), at.c_str()); },
       "hard link"},
      {"symbolic link",
       [](const std::string& at, const std::string& o) { (void)symlink(o.c_str(), at.c_str()); },
       "symbolic link"},
      {"directory", [](const std::string& at, const std::string&) { make_dirs(at); }, "directory"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(other, "not ours");
    c.plant(final_host, other);
    EXPECT_FALSE(text_open_new(*text, "C:\\REPORT.TXT", "REPORT.$$$"));
    EXPECT_NE(std::string(text_failure_text(*text)).find(c.reason), std::string::npos)
        << text_failure_text(*text);
    EXPECT_FALSE(text_put_in_place(*text));
    EXPECT_EQ(read_file(other), "not ours");
    EXPECT_FALSE(file_present(root + "/REPORT.$$$"));
    std::filesystem::remove_all(final_host);
  }
}

}  // namespace
