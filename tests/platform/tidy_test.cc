/*
 * Checks three in-place text edits: dropping one line feed at the end, trimming blanks at both
 * ends, and capitalising words with code page 437 letters. A table gives each edit its input and
 * exact result through one helper, which also checks the returned pointer. A second test chains
 * all three as for a name and requires that another pass changes nothing.
 */
#include "platform/tidy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using TIDY = char* (*)(char*);

struct TIDY_CASE {
  const char* name;
  TIDY tidy;
  std::string input;
  std::string expected;
};

std::string apply(TIDY tidy, const std::string& input) {
  // Zero-filled, so an input of up to 127 bytes is terminated without copying a terminator.
  char buffer[128] = {};
  std::memcpy(buffer, input.data(), input.size());
  char* result = tidy(buffer);
  // Leading blanks must go by moving the text down to the start of the buffer; a pointer advanced
  // past them would fail here.
  EXPECT_EQ(result, buffer);  // the text it was given
  return std::string(buffer);
}

const TIDY_CASE CASES[] = {
    {"strip: one of two LFs", strip_newline, "line\n\n", "line\n"},
    {"strip: CR stays", strip_newline, "line\r\n", "line\r"},
    {"strip: lone LF", strip_newline, "\n", ""},
    {"strip: empty", strip_newline, "", ""},
    {"strip: no LF", strip_newline, "line", "line"},
    {"strip: inner LF stays", strip_newline, "a\nb", "a\nb"},
    {"trim: both ends", trim_blanks, "  A  B  ", "A  B"},
    {"trim: blanks only", trim_blanks, "   ", ""},
    {"trim: empty", trim_blanks, "", ""},
    {"trim: tabs stay", trim_blanks, "\t A \t", "\t A \t"},
    {"trim: LF is no blank", trim_blanks, " A \n", "A \n"},
    {"caps: mixed case", capitalise_words, "jOHN mCdONALD", "John Mcdonald"},
    {"caps: punctuation inside", capitalise_words, "o'brien-smith", "O'brien-smith"},
    {"caps: digit first", capitalise_words, "3rd street", "3rd Street"},
    {"caps: blanks kept", capitalise_words, "  ann  lee", "  Ann  Lee"},
    {"caps: tab joins words", capitalise_words, "ann\tlee", "Ann\tlee"},
    // Code page 437's own letters: "JÖRG MÜLLER" is "Jörg Müller".
    {"caps: CP437 letters", capitalise_words, "J\x99RG M\x9aLLER", "J\x94rg M\x81ller"},
    {"caps: CP437 letter first", capitalise_words, "\x81ller \x82MILE \x87\x8e\x8f\x92\xa5",
     "\x9aller \x90mile \x80\x84\x86\x91\xa4"},
    // \x83 \x85 \x98 (a-circumflex, a-grave, y-diaeresis) have no capital in the
    // code page; Greek and symbols are no letters of a name.
    {"caps: no other case, or no letter", capitalise_words, "\x83\x85\x98 \xe9\xe4\xe5 \xe1X",
     "\x83\x85\x98 \xe9\xe4\xe5 \xe1x"},
    {"caps: empty", capitalise_words, "", ""},
};

TEST(Tidy, TableOfCases) {
  for (const TIDY_CASE& c : CASES) {
    EXPECT_EQ(apply(c.tidy, c.input), c.expected) << c.name;
  }
}

// The line feed is stripped before trimming because it is no blank: in "sYSOP \n" it would shield
// the blank before it, which a second pass would then remove.
TEST(Tidy, SysopNameTidiedTwiceIsUnchanged) {
  const char* names[] = {"  jOE   sYSOP \n", "joe sysop", ("\x8e" "DER k\xc4SE  "), " 3RD o'NEIL\r\n", ""};
  for (const char* name : names) {
    char once[96] = {};
    // The last byte is left out of the copy and stays zero, so the text is terminated even when
    // strncpy fills its whole count.
    std::strncpy(once, name, sizeof once - 1);
    capitalise_words(trim_blanks(strip_newline(once)));
    char twice[96];
    std::memcpy(twice, once, sizeof twice);
    capitalise_words(trim_blanks(strip_newline(twice)));
    EXPECT_STREQ(twice, once) << name;
  }
}

}  // namespace
