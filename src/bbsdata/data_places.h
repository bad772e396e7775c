// Where the BBS's files are: the data directory recorded in SYSDAT2.DAT and the
// BBS main directory the run changed into, and the two counts the data-file
// start-up takes. The run fills these; the file classes read them.
#pragma once

#include <cstdint>

#include "platform/dos_paths.h"

struct DATA_PLACES {
  char data_path[DOS_PATH_SIZE];  // from SYSDAT2.DAT; every MWORK file and SYSDAT1.DAT
  char work_dir[DOS_PATH_SIZE];   // the BBS main directory; SYSDAT2.DAT, NODE.DAT, NWORK
  int16_t conference_count;
  int16_t area_count;
};

// conference_count is signed 16-bit: a file of more conferences would count
// as none.
constexpr int32_t MOST_CONFERENCES = 32767;

extern DATA_PLACES data_places;
