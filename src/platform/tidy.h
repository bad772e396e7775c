// In-place tidying of the texts that go into the anniversary message. Only the
// blank (32) is a blank; letters change case as code page 437's own do
// (cp437.h), so "J\x99RG M\x9ALLER" becomes "J\x94rg M\x81ller".
#pragma once

char* strip_newline(char* text);     // removes one trailing LF
char* trim_blanks(char* text);       // trailing, then leading blanks
char* capitalise_words(char* text);  // "jOHN mCdONALD" -> "John Mcdonald"
