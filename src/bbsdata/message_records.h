// The message base's records and the BBS's other files: the conference file,
// the message headers, and NETWORK.DAT, FAREA.DAT, DOORS.TMP, WHOSON.DAT and
// the event files. Byte arrays only, so nothing is padded; bytes the program
// has no name for are kept as read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbsdata/coding.h"
#include "bbsdata/datafile.h"

// MWORK\MCONF.DAT: record n is message conference n.
struct MCONFDATA {
  uint8_t unused_0[47];
  I32 last_message_number;  // the number of the conference's newest message
  uint8_t unused_51[2];
  uint8_t flags[10];        // bits 0..7 in use; bit 0 goes into each header
  uint8_t reserved[961];
};
static_assert(sizeof(MCONFDATA) == 1024 && alignof(MCONFDATA) == 1);
static_assert(offsetof(MCONFDATA, last_message_number) == 47);
static_assert(offsetof(MCONFDATA, flags) == 53);
static_assert(offsetof(MCONFDATA, reserved) == 63);

// MWORK\Mnnnn.HDR: one header per message, in posting order.
struct MHDRDATA {
  TEXT<61> from_name;
  TEXT<61> to_name;
  TEXT<142> subject;
  TEXT<31> date_time;      // "MM/DD/YY HH:MM"
  U32 text_offset;         // where the text starts in Mnnnn.TXT
  U32 text_length;         // its bytes, the final NUL included
  I32 message_number;
  uint8_t unused_307[4];
  I32 from_hash;           // NameHash of from_name
  I32 to_hash;             // NameHash of to_name
  uint8_t flags[10];       // bits 0..7 in use; bit 2: private
  uint8_t reserved[695];
};
static_assert(sizeof(MHDRDATA) == 1024 && alignof(MHDRDATA) == 1);
static_assert(offsetof(MHDRDATA, from_name) == 0);
static_assert(offsetof(MHDRDATA, to_name) == 61);
static_assert(offsetof(MHDRDATA, subject) == 122);
static_assert(offsetof(MHDRDATA, date_time) == 264);
static_assert(offsetof(MHDRDATA, text_offset) == 295);
static_assert(offsetof(MHDRDATA, text_length) == 299);
static_assert(offsetof(MHDRDATA, message_number) == 303);
static_assert(offsetof(MHDRDATA, from_hash) == 311);
static_assert(offsetof(MHDRDATA, to_hash) == 315);
static_assert(offsetof(MHDRDATA, flags) == 319);
static_assert(offsetof(MHDRDATA, reserved) == 329);

struct NETWORKDATA {
  uint8_t bytes[256];
};
static_assert(sizeof(NETWORKDATA) == 256 && alignof(NETWORKDATA) == 1);

struct FAREADATA {
  uint8_t bytes[4096];
};
static_assert(sizeof(FAREADATA) == 4096 && alignof(FAREADATA) == 1);

struct DOORSTMPDATA {
  uint8_t bytes[42];
};
static_assert(sizeof(DOORSTMPDATA) == 42 && alignof(DOORSTMPDATA) == 1);

// MWORK\WHOSON.DAT: one record per node, holding the node's byte ring.
struct WHOSONDATA {
  uint8_t unused_0[61];
  uint8_t ring[1024];
  uint8_t unused_1085[4];
  U16 ring_in;             // where the next byte goes
  U16 ring_out;            // the next byte to take; equal to ring_in: empty
  uint8_t reserved[3003];
};
static_assert(sizeof(WHOSONDATA) == 4096 && alignof(WHOSONDATA) == 1);
static_assert(offsetof(WHOSONDATA, ring) == 61);
static_assert(offsetof(WHOSONDATA, ring_in) == 1089);
static_assert(offsetof(WHOSONDATA, ring_out) == 1091);
static_assert(offsetof(WHOSONDATA, reserved) == 1093);

struct EVENTSDATA {
  uint8_t bytes[256];
};
static_assert(sizeof(EVENTSDATA) == 256 && alignof(EVENTSDATA) == 1);

// Clear the flag bits not in use and zero the reserved area; DATAFILE<T>::write
// calls these before every write. The program never writes the types whose
// normalise does nothing, but their files may one day be written.
void normalise(MCONFDATA& record);
void normalise(MHDRDATA& record);
void normalise(WHOSONDATA& record);
inline void normalise(NETWORKDATA&) {}
inline void normalise(FAREADATA&) {}
inline void normalise(DOORSTMPDATA&) {}
inline void normalise(EVENTSDATA&) {}

// The file classes: each is its DATAFILE and nothing more; the operations on
// their contents are free functions of the message base.
struct MCONF_DAT {
  DATAFILE<MCONFDATA> file;
  void open_default();  // data_path + "MWORK\MCONF.DAT"
};

struct MNNNN_HDR {
  DATAFILE<MHDRDATA> file;
  void open_default(int16_t conference);  // data_path + "MWORK\M%04d.HDR"
};

struct NETWORK_DAT {
  DATAFILE<NETWORKDATA> file;
  void open_default();  // data_path + "MWORK\NETWORK.DAT"
};

struct FAREA_DAT {
  DATAFILE<FAREADATA> file;
  void open_default();  // data_path + "MWORK\FAREA.DAT"
};

struct DOORS_TMP {
  DATAFILE<DOORSTMPDATA> file;
  void open_default();  // work_dir + "NWORK\DOORS.TMP"
};

struct WHOSON_DAT {
  DATAFILE<WHOSONDATA> file;
  void open_default();  // data_path + "MWORK\WHOSON.DAT"
};

struct EVENTS_DAT {
  DATAFILE<EVENTSDATA> file;
  // work_dir + "NWORK\" + name; a name that makes the relative path longer
  // than 80 characters ends the run through error_hook, naming it.
  void open_default(const char* name);
};

static_assert(sizeof(MCONF_DAT) == sizeof(DATAFILE<MCONFDATA>));
static_assert(sizeof(MNNNN_HDR) == sizeof(DATAFILE<MHDRDATA>));
static_assert(sizeof(NETWORK_DAT) == sizeof(DATAFILE<NETWORKDATA>));
static_assert(sizeof(FAREA_DAT) == sizeof(DATAFILE<FAREADATA>));
static_assert(sizeof(DOORS_TMP) == sizeof(DATAFILE<DOORSTMPDATA>));
static_assert(sizeof(WHOSON_DAT) == sizeof(DATAFILE<WHOSONDATA>));
static_assert(sizeof(EVENTS_DAT) == sizeof(DATAFILE<EVENTSDATA>));
