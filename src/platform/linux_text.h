// Text shown on Linux (standard error, the tool's lines): the BBS's CP437
// mixed with host names in UTF-8, as a message holds both ("C:\F\x99RENING"
// and "/srv/Förening").
#pragma once

#include <cstddef>

// out := text for a terminal: a valid UTF-8 sequence of two or more bytes
// (a host name) as the character it is, every other byte from 128 up as its
// CP437 glyph; under a non-UTF-8 locale both as ASCII stand-ins ('?' when
// there is none). Control bytes, and C1 controls in UTF-8, become '?', so no
// text can drive the terminal. Cut to out_size - 1 bytes (3 bytes a source
// byte always fit); returns the length.
size_t linux_text(const char* text, char* out, size_t out_size);
