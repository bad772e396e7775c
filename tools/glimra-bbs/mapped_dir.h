// `glimra-bbs init DIR` with DIR itself a drive's mapping
// (GLIMRA_DRIVE_C=/srv/bbs glimra-bbs init /srv/bbs): no mapping can be read
// while a mapped directory is missing, so DIR is made first.
#pragma once

// Makes DIR, and any missing directory above it, when it is not there and
// some GLIMRA_DRIVE_x names it; does nothing otherwise (once DIR exists, the
// mapping's own checks apply). False, said on standard error, when it could
// not be made.
bool make_mapped_dir(const char* host_dir);
