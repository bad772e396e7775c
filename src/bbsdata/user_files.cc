#include "bbsdata/user_files.h"

#include <algorithm>
#include <cstring>

#include "bbsdata/data_places.h"
#include "bbsdata/error_hook.h"
#include "bbsdata/io_shared.h"
#include "bbsdata/record_helpers.h"
#include "platform/ascii.h"

namespace {

int32_t next_slot(int32_t slot) { return slot >= INDEX_SLOTS ? 1 : slot + 1; }

// Only a-z are folded, as the BBS folds names: accented letters must match
// exactly.
char fold(unsigned char c) { return ascii_upper(static_cast<char>(c)); }

bool same_name(const TEXT<61>& stored, const char* name) {
  size_t i = 0;
  for (; i < sizeof stored.c; ++i) {
    const unsigned char a = static_cast<unsigned char>(stored.c[i]);
    const unsigned char b = static_cast<unsigned char>(name[i]);
    if (fold(a) != fold(b)) return false;
    if (a == 0) return true;
  }
  return name[i] == '\0';  // a stored name filling its field without a NUL
}

bool slot_empty(const USERSINDEX& slot) { return slot.name.c[0] == '\0'; }

// Slot k lies cyclically in (from, to].
bool slot_between(int32_t from, int32_t k, int32_t to) {
  return from < to ? (from < k && k <= to) : (from < k || k <= to);
}

// The stored name's home slot; the field may hold no NUL.
int32_t home_slot_of(const USERSINDEX& slot) {
  char name[sizeof slot.name.c + 1];
  slot.name.copy_to(name, sizeof name);
  return home_slot(name);
}

}  // namespace

void normalise(USERSDATA& record) { clear_flags_and_reserved(record, 10); }

void normalise(USERSSUPMESSAGES& record) {
  clear_unused_bits(record.flags, 2, sizeof record.flags);
}

int32_t home_slot(const char* name) {
  int32_t h = NameHash(name);
  if (h < 0) h += INDEX_SLOTS;
  return h + 1;
}

void USERS_DAT::open_default() { open_joined(file, data_places.data_path, "MWORK\\USERS.DAT"); }

void USERS_SPM::open_default() { open_joined(file, data_places.data_path, "MWORK\\USERS.SPM"); }

void USERS_SPF::open_default() { open_joined(file, data_places.data_path, "MWORK\\USERS.SPF"); }

void USERS_IDX::open_default(int which) {
  if (which == 0)
    open_joined(file, data_places.data_path, "MWORK\\USERS.IDX");
  else if (which == 1)
    open_joined(file, data_places.data_path, "MWORK\\ALIAS.IDX");
}

int32_t USERS_IDX::find_name(const char* name) {
  if (name == nullptr || !file.is_open) return 0;
  // The slots of a probe lie side by side: a run of them is read under one
  // lock of exactly those bytes, where each slot alone would cost a lock, a
  // read and an unlock.
  constexpr int32_t RUN = 8;
  USERSINDEX run[RUN];
  int32_t s = home_slot(name);
  for (int32_t visited = 0; visited < INDEX_SLOTS;) {
    if (!file.holds(s)) return 0;
    const int32_t wanted = std::min({RUN, INDEX_SLOTS - s + 1, INDEX_SLOTS - visited});
    int32_t got = file.read_run(s, run, wanted);
    if (got < 1) {
      // One slot, waited for if busy; or the failure named, which ends the
      // look-up: a slot not read is no slot to go on from.
      if (!file.read(s)) return 0;
      run[0] = file.record;
      got = 1;
    }
    for (int32_t i = 0; i < got; ++i) {
      if (slot_empty(run[i])) return 0;
      if (same_name(run[i].name, name)) {
        file.record = run[i];
        return s + i;
      }
    }
    visited += got;
    s += got;
    if (s > INDEX_SLOTS) s = 1;
  }
  return 0;  // a full table without the name
}

int32_t USERS_IDX::insert_name(const char* name, uint16_t user_number) {
  if (!file.is_open) return 0;
  if (name == nullptr || name[0] == '\0') {
    error_hook("An empty name cannot go into the name index %s", file.path);
    return 0;
  }
  if (strnlen(name, sizeof file.record.name.c) >= sizeof file.record.name.c) {
    error_hook("The name %.60s... is longer than the 60 characters of the name index %s", name,
               file.path);
    return 0;
  }
  const int32_t slots = file.count();
  int32_t s = home_slot(name);
  for (int32_t visited = 0; visited < INDEX_SLOTS; ++visited, s = next_slot(s)) {
    // Only the name and its NUL: the rest of the field stays as the BBS left it.
    auto take_slot = [&](USERSINDEX& slot) {
      if (!slot_empty(slot)) return false;
      slot.name.put(name);
      slot.user_number.set(int32_t(user_number));
      return true;
    };
    // A slot beyond the end is free; writing it lengthens the file with
    // empty slots.
    if (s > slots) {
      std::memset(&file.record, 0, sizeof file.record);
      take_slot(file.record);
      file.write(s);
      return s;
    }
    // Read and taken under one lock: another program's name put there since
    // a look is never written over.
    const UPDATE taken = file.update(s, take_slot);
    if (taken == UPDATE::declined) continue;
    return taken == UPDATE::written ? s : 0;
  }
  error_hook("The name index %s is full", file.path);
  return 0;
}

int32_t USERS_IDX::rename_name(const char* old_name, const char* new_name) {
  const int32_t found = find_name(old_name);
  if (found == 0) return 0;
  const uint16_t number = uint16_t(file.record.user_number.get() & 0xFFFF);
  std::memset(&file.record, 0, sizeof file.record);
  file.write(found);

  // Close the gap: each following name whose home slot does not lie between
  // the gap and itself could no longer be reached, so it moves into the gap,
  // and the gap moves to where it was. The walk ends at an empty slot.
  const int32_t slots = file.count();
  int32_t gap = found;
  int32_t s = found;
  for (int32_t visited = 1; visited < INDEX_SLOTS; ++visited) {
    s = next_slot(s);
    if (s > slots) break;
    file.read(s);
    if (slot_empty(file.record)) break;
    if (slot_between(gap, home_slot_of(file.record), s)) continue;
    file.write(gap);
    std::memset(&file.record, 0, sizeof file.record);
    file.write(s);
    gap = s;
  }
  return insert_name(new_name, number);
}

int16_t user_number_of(USERS_IDX& names, USERS_IDX& aliases, const char* name, int* found_in) {
  if (found_in != nullptr) *found_in = -1;
  if (names.find_name(name) != 0) {
    if (found_in != nullptr) *found_in = 0;
    return int16_t(names.file.record.user_number.get() & 0xFFFF);
  }
  if (aliases.find_name(name) != 0) {
    if (found_in != nullptr) *found_in = 1;
    return int16_t(aliases.file.record.user_number.get() & 0xFFFF);
  }
  return -1;
}

int32_t spm_record_number(int16_t user, int16_t conference) {
  const int32_t before = int32_t(uint16_t(uint16_t(user) - 1));
  return before * int32_t(data_places.conference_count) + int32_t(conference);
}

void add_waiting(USERS_SPM& spm, int16_t user, int16_t conference, int16_t amount,
                 bool clamp_at_zero) {
  if (user == -1) return;
  DATAFILE<USERSSUPMESSAGES>& file = spm.file;
  const int32_t r = spm_record_number(user, conference);
  if (!file.holds(r)) return;
  file.update(r, [&](USERSSUPMESSAGES& record) {
    int32_t sum = int32_t(record.messages_waiting.get()) + int32_t(amount);
    if (clamp_at_zero && sum < 0) sum = 0;
    record.messages_waiting.set(int16_t(sum));
    return true;
  });
}

void add_posted_message(USERS_DAT& users, int16_t user) {
  if (user == -1) return;
  DATAFILE<USERSDATA>& file = users.file;
  const int32_t r = int32_t(uint16_t(user));
  if (!file.holds(r)) return;
  file.update(r, [](USERSDATA& record) {
    record.messages_posted.set(int32_t(uint32_t(record.messages_posted.get()) + 1u));
    return true;
  });
}

void adjust_waiting(USERS_IDX& names, USERS_IDX& aliases, USERS_SPM& spm, const char* name,
                    int16_t conference, int16_t amount) {
  const int16_t user = user_number_of(names, aliases, name);
  if (user == -1) return;
  add_waiting(spm, user, conference, amount, true);
}

void adjust_waiting_all(USERS_DAT& users, USERS_SPM& spm, int16_t conference, int16_t amount) {
  // A record past MOST_USERS has no user number of its own.
  int32_t count = users.file.count();
  if (count > MOST_USERS) count = MOST_USERS;
  for (int32_t u = 1; u <= count; ++u)
    add_waiting(spm, int16_t(uint16_t(u)), conference, amount, true);
}
