// The user files under the data directory: MWORK\USERS.DAT (record n is user
// n), the name indexes MWORK\USERS.IDX and MWORK\ALIAS.IDX, and the per-user
// records MWORK\USERS.SPM (one per conference) and MWORK\USERS.SPF.
// rename_name and adjust_waiting* are for the BBS's other programs: the
// monthly run does not use them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbsdata/coding.h"
#include "bbsdata/datafile.h"

struct USERSDATA {
  TEXT<220> name;
  TEXT<31> town;
  TEXT<113> region;
  TEXT<18> first_call_date;  // MM/DD/YY
  TEXT<26> level_date;       // MM/DD/YY
  I16 level;
  uint8_t unused_410[38];
  I32 messages_posted;
  uint8_t unused_452[6];
  uint8_t flags[10];         // bits 0..9 in use
  uint8_t reserved[556];
};
static_assert(sizeof(USERSDATA) == 1024 && alignof(USERSDATA) == 1);
static_assert(offsetof(USERSDATA, name) == 0);
static_assert(offsetof(USERSDATA, town) == 220);
static_assert(offsetof(USERSDATA, region) == 251);
static_assert(offsetof(USERSDATA, first_call_date) == 364);
static_assert(offsetof(USERSDATA, level_date) == 382);
static_assert(offsetof(USERSDATA, level) == 408);
static_assert(offsetof(USERSDATA, messages_posted) == 448);
static_assert(offsetof(USERSDATA, flags) == 458);
static_assert(offsetof(USERSDATA, reserved) == 468);

// One slot of a name index; a slot whose first byte is 0 is empty.
struct USERSINDEX {
  TEXT<61> name;
  I32 user_number;  // only the low 16 bits are used; the high half is written 0
};
static_assert(sizeof(USERSINDEX) == 65 && alignof(USERSINDEX) == 1);
static_assert(offsetof(USERSINDEX, name) == 0);
static_assert(offsetof(USERSINDEX, user_number) == 61);

struct USERSSUPMESSAGES {
  uint8_t unused_0[8];
  I16 messages_waiting;
  uint8_t unused_10[2];
  uint8_t flags[1];  // bits 0 and 1 in use
};
static_assert(sizeof(USERSSUPMESSAGES) == 13 && alignof(USERSSUPMESSAGES) == 1);
static_assert(offsetof(USERSSUPMESSAGES, messages_waiting) == 8);
static_assert(offsetof(USERSSUPMESSAGES, flags) == 12);

struct USERSSUPFILES {
  uint8_t bytes[1];
};
static_assert(sizeof(USERSSUPFILES) == 1 && alignof(USERSSUPFILES) == 1);

void normalise(USERSDATA& record);
void normalise(USERSSUPMESSAGES& record);
inline void normalise(USERSINDEX&) {}
inline void normalise(USERSSUPFILES&) {}

// A name index is a hash table of 65521 slots probed upwards from the home
// slot NameHash + 1 (slot 65521 is followed by 1). A name whose hash is
// negative (a byte FFh in it) is homed at NameHash + 65521 + 1. A slot beyond
// the end of a short file counts as empty, and no probe visits more than
// 65521 slots, so a damaged index never hangs a lookup.
constexpr int32_t INDEX_SLOTS = 65521;
int32_t home_slot(const char* name);

struct USERS_DAT {
  DATAFILE<USERSDATA> file;
  void open_default();  // data_path + "MWORK\USERS.DAT"
};

struct USERS_IDX {
  DATAFILE<USERSINDEX> file;
  void open_default(int which);  // 0: "MWORK\USERS.IDX", 1: "MWORK\ALIAS.IDX"
  // The slot holding name (ASCII letters compared without regard to case),
  // its content left in file.record; 0 when the name is not there.
  int32_t find_name(const char* name);
  // Puts name in the first free slot from its home slot, without looking for
  // it first; returns the slot. A full table, an empty name or one longer
  // than 60 characters ends the run through error_hook.
  int32_t insert_name(const char* name, uint16_t user_number);
  // Not used by the monthly run; the BBS's other programs need it.
  // Takes old_name out, moving back the names after it that its slot kept
  // from their home slots, and inserts new_name with its user number.
  // 0 (and nothing changed) when old_name is not there.
  int32_t rename_name(const char* old_name, const char* new_name);
};

struct USERS_SPM {
  DATAFILE<USERSSUPMESSAGES> file;
  void open_default();  // data_path + "MWORK\USERS.SPM"
};

struct USERS_SPF {
  DATAFILE<USERSSUPFILES> file;
  void open_default();  // data_path + "MWORK\USERS.SPF"
};

static_assert(sizeof(USERS_DAT) == sizeof(DATAFILE<USERSDATA>));
static_assert(sizeof(USERS_IDX) == sizeof(DATAFILE<USERSINDEX>));
static_assert(sizeof(USERS_SPM) == sizeof(DATAFILE<USERSSUPMESSAGES>));
static_assert(sizeof(USERS_SPF) == sizeof(DATAFILE<USERSSUPFILES>));

// User numbers are 16 bits wide in the name indexes and the mail records,
// and 65,535 reads as the -1 of a name not found: the BBS numbers its users
// 1 to MOST_USERS.
constexpr int32_t MOST_USERS = 65534;

// The user number the name has in names (USERS.IDX), else in aliases
// (ALIAS.IDX): the low 16 bits of the stored number; -1 when neither holds
// it. found_in, when given, gets the index that held it (0 names, 1 aliases)
// or -1. The files are the caller's, open.
int16_t user_number_of(USERS_IDX& names, USERS_IDX& aliases, const char* name,
                       int* found_in = nullptr);

// The USERS.SPM record of a user in a conference:
// (user - 1, as unsigned 16-bit) * conference_count + conference.
int32_t spm_record_number(int16_t user, int16_t conference);

// The updates below each hold their record locked from its read to its
// write, so a change another node makes to it meanwhile is never lost. A
// record beyond the end of its file is left alone: nothing is appended.

// Adds amount to a user's messages_waiting in spm; with clamp_at_zero a sum
// below zero is stored as 0. A sum above 32767 wraps.
void add_waiting(USERS_SPM& spm, int16_t user, int16_t conference, int16_t amount,
                 bool clamp_at_zero);
// Adds 1 to a user's messages_posted in users.
void add_posted_message(USERS_DAT& users, int16_t user);

// Not used by the monthly run; the BBS's other programs need them.
// add_waiting, clamped, for the user the name gives (nothing when none does),
// or for every user of users.
void adjust_waiting(USERS_IDX& names, USERS_IDX& aliases, USERS_SPM& spm, const char* name,
                    int16_t conference, int16_t amount);
void adjust_waiting_all(USERS_DAT& users, USERS_SPM& spm, int16_t conference, int16_t amount);
