// Whether text shown on Linux may be UTF-8.
#pragma once

// True when the sysop's locale (LC_ALL, LC_CTYPE, LANG) names UTF-8. Asked
// once and remembered; the program's own locale stays "C" throughout.
bool locale_is_utf8();
