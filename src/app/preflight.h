// Before the first user record is written: what the pass and the move will
// need, and that can be known then. The run ends on a problem found here
// with nothing changed; glimra --check lists the same problems, so what it
// says is what the run would meet.
#pragma once

#include "app/run_context.h"

struct PREFLIGHT_PROBLEM {
  char words[200];  // for the screen: the DOS path and the reason
  char line[900];   // for standard error: with the host path and what to do
};

constexpr int PREFLIGHT_KEPT = 8;

struct PREFLIGHT {
  int count = 0;  // problems found; the first PREFLIGHT_KEPT are kept
  PREFLIGHT_PROBLEM problems[PREFLIGHT_KEPT];
};

// Looks, and changes nothing: no file is opened for writing or created.
// Called in the BBS main directory, after the data files' start-up and the
// conference check (data_places holds the data path). Checks:
//  - the conference's M####.TXT and M####.HDR: a regular file that may be
//    written (through a link that leads to one), or one that may be
//    created; room below 2 GB for one more message;
//  - with the move on: DISPLAY a directory the display report may be moved
//    into, and no FIFO, device, directory or link under the report's name;
//  - the reports and GLIMRA.DAT: regular files that may be written, in a
//    directory that may be written (each is replaced by a rename), and no
//    report a file with other names (a hard link).
void preflight(const RunContext& run, PREFLIGHT& found);

// Only what the marker's replace needs: why a GLIMRA.DAT that could not be
// written was refused, in the words glimra --check lists it with.
void preflight_marker(const RunContext& run, PREFLIGHT& found);
