// The system files: SYSDAT2.DAT in the BBS main directory names the data
// directory; SYSDAT1.DAT there is the system record; NODE.DAT describes a
// node. Each holds one record, record 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbsdata/coding.h"
#include "bbsdata/datafile.h"

struct SYSDAT1DATA {
  uint8_t unused_0[81];
  TEXT<41> bbs_name;        // the run takes its names from GLIMRA_BBS and
  TEXT<61> sysop_name;      // GLIMRA_SYSOP; glimra-bbs init sets these from them
  uint8_t unused_183[1244];  // archivers, dates: the BBS's own
  I16 node_count;
  uint8_t unused_1429[2];
  I16 messages_posted;      // BBS-wide; one more for each message posted
  uint8_t unused_1433[28];
  uint8_t flags[10];        // bits 0..18 in use
  uint8_t reserved[2625];
};
static_assert(sizeof(SYSDAT1DATA) == 4096 && alignof(SYSDAT1DATA) == 1);
static_assert(offsetof(SYSDAT1DATA, bbs_name) == 81);
static_assert(offsetof(SYSDAT1DATA, sysop_name) == 122);
static_assert(offsetof(SYSDAT1DATA, node_count) == 1427);
static_assert(offsetof(SYSDAT1DATA, messages_posted) == 1431);
static_assert(offsetof(SYSDAT1DATA, flags) == 1461);
static_assert(offsetof(SYSDAT1DATA, reserved) == 1471);

struct SYSDAT2DATA {
  TEXT<81> data_path;       // the data directory, normally ending in "\"
  uint8_t unused_81[175];
};
static_assert(sizeof(SYSDAT2DATA) == 256 && alignof(SYSDAT2DATA) == 1);
static_assert(offsetof(SYSDAT2DATA, data_path) == 0);

struct NODEDATA {
  uint8_t unused_0[159];    // modem strings and a date
  I16 node_number;
  uint8_t unused_161[18];
  uint8_t flags[10];        // bits 0..10 in use
  uint8_t reserved[3907];
};
static_assert(sizeof(NODEDATA) == 4096 && alignof(NODEDATA) == 1);
static_assert(offsetof(NODEDATA, node_number) == 159);
static_assert(offsetof(NODEDATA, flags) == 179);
static_assert(offsetof(NODEDATA, reserved) == 189);

void normalise(SYSDAT1DATA& record);
void normalise(NODEDATA& record);
// Written only by create_default, which zeroes its unused bytes itself.
inline void normalise(SYSDAT2DATA&) {}

// create_default: when the file does not exist, creates it holding the BBS's
// default record as record 1, and closes it. An existing file is left as is.
struct SYSDAT1_DAT {
  DATAFILE<SYSDAT1DATA> file;
  void open_default();  // data_path + "SYSDAT1.DAT"
  void create_default();
};

struct SYSDAT2_DAT {
  DATAFILE<SYSDAT2DATA> file;
  void open_default();  // work_dir + "SYSDAT2.DAT"
  void create_default();  // data_path := work_dir + "\"
};

struct NODE_DAT {
  DATAFILE<NODEDATA> file;
  void open_default();  // work_dir + "NODE.DAT"
  // The new node takes the next number: the node_count of sysdat1 (the
  // caller's SYSDAT1.DAT object, which it leaves closed) is raised by one
  // under one record lock and given to it.
  void create_default(SYSDAT1_DAT& sysdat1);
};

static_assert(sizeof(SYSDAT1_DAT) == sizeof(DATAFILE<SYSDAT1DATA>));
static_assert(sizeof(SYSDAT2_DAT) == sizeof(DATAFILE<SYSDAT2DATA>));
static_assert(sizeof(NODE_DAT) == sizeof(DATAFILE<NODEDATA>));

// data_places.data_path := the data path recorded in work_dir's SYSDAT2.DAT.
// A file without a whole record, or a data path that fills its field with no
// terminating NUL, ends the run through error_hook.
void load_data_path(SYSDAT2_DAT& sysdat2);
