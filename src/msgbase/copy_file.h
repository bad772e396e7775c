// A whole-file copy between two DOS paths, in 16 KB locked transfers, with both
// files denied to other writers meanwhile. A complete copy gets the source's
// date and time; any failure gives up silently, leaving what was written.
// A file is never copied onto itself (that would empty it).
// The monthly run does not use it; the BBS's other programs need it.
#pragma once

void copy_file(const char* source, const char* destination);
