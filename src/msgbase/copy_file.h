// A whole-file copy between two DOS paths, in 16 KB locked transfers, with both
// files denied to other writers meanwhile. A complete copy gets the source's
// date and time; any failure gives up silently, leaving what was written.
// A file is never copied onto itself (that would empty it).
#pragma once

void copy_file(const char* source, const char* destination);
