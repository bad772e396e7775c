// In-place tidying of the texts that go into the anniversary message. Only the
// blank (32) is a blank; only ASCII letters change case.
#pragma once

char* strip_newline(char* text);     // removes one trailing LF
char* trim_blanks(char* text);       // trailing, then leading blanks
char* capitalise_words(char* text);  // "jOHN mCdONALD" -> "John Mcdonald"
