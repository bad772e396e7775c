#include "bbsdata/system_files.h"

#include <cstdio>
#include <cstring>

#include "bbsdata/data_places.h"
#include "bbsdata/error_hook.h"
#include "bbsdata/io_shared.h"
#include "bbsdata/record_helpers.h"
#include "platform/ascii.h"
#include "platform/dos_paths.h"

namespace {

bool same_letters(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

bool has_parent_step(const char* path) {
  for (const char* at = path; *at != '\0';) {
    const size_t length = std::strcspn(at, "\\/");
    if (length == 2 && at[0] == '.' && at[1] == '.') return true;
    at += length;
    if (*at != '\0') ++at;
  }
  return false;
}

// Why a data path cannot be where the BBS's data files are, or null: empty
// (the root of the current drive), a drive's root, or a climb with ".." out
// of the BBS main directory. A data path elsewhere, given in full, is the
// sysop's choice and stands.
const char* misplaced_data_path(const char* data_path, const char* work_dir) {
  if (data_path[0] == '\0') return "is empty, which names the root of the drive";
  // Judged as the files are named from it: join_path puts a backslash after
  // it, so a drive alone ("C:") names that drive's root, not its current
  // directory.
  char joined_form[DOS_PATH_SIZE + 1];
  const size_t length_given = std::strlen(data_path);
  std::snprintf(joined_form, sizeof joined_form, "%s%s", data_path,
                data_path[length_given - 1] == '\\' ? "" : "\\");
  char full[DOS_PATH_SIZE];
  if (dos_full_path(joined_form, full, sizeof full) != DOS_STATUS::ok) return nullptr;
  if (std::strlen(full) <= 3) return "names the root of a drive";
  if (!has_parent_step(data_path)) return nullptr;
  size_t bbs = std::strlen(work_dir);
  while (bbs > 3 && work_dir[bbs - 1] == '\\') --bbs;
  const size_t length = std::strlen(full);
  const bool inside = length >= bbs && same_letters(full, work_dir, bbs) &&
                      (length == bbs || full[bbs] == '\\' || bbs == 3);
  return inside ? nullptr : "climbs out of the BBS main directory with \"..\"";
}

// join_path has already reported a path too long when it leaves dest empty.
bool joined(char* path, const char* base, const char* name) {
  join_path(path, base, name);
  return path[0] != '\0';
}

struct DEFAULT_TEXT {
  size_t offset;
  const char* text;
};

struct DEFAULT_NUMBER {
  size_t offset;
  int16_t value;
};

template <typename T>
uint8_t* bytes_of(T& record) {
  return reinterpret_cast<uint8_t*>(&record);
}

void put_text(uint8_t* bytes, const DEFAULT_TEXT& t) {
  std::memcpy(bytes + t.offset, t.text, std::strlen(t.text));
}

void put_number(uint8_t* bytes, const DEFAULT_NUMBER& n) {
  I16 value;
  value.set(n.value);
  std::memcpy(bytes + n.offset, value.b, sizeof value.b);
}

// The BBS's default system record, field by field; every other byte is zero.
const DEFAULT_TEXT sysdat1_texts[] = {
    {81, "Unnamed BBS"},
    {122, "Joe Sysop"},
    {183, "ZIP"},
    {203, "SCAN.EXE %F /ALL /NOMEM"},
    {284, "PKZIP.EXE -a -ex %F"},
    {365, "PKUNZIP.EXE -o %F"},
    {446, "ARJ.EXE a %F"},
    {527, "ARJ.EXE e %F"},
    {608, "LHA.EXE a /m %F"},
    {689, "LHA.EXE e %F"},
    {770, "PAK.EXE a /c %F"},
    {851, "PAK.EXE e %F"},
    {932, "PAK.EXE a %F"},
    {1013, "PAK.EXE e %F"},
    {1094, "PKZIP.EXE -a -ex %F"},
    {1175, "PKUNZIP.EXE -o %F"},
    {1256, "RAR.EXE a %F"},
    {1337, "RAR.EXE e %F"},
    {1418, "01/01/90"},
};
const DEFAULT_NUMBER sysdat1_numbers[] = {
    {1437, 60}, {1439, 5}, {1441, 60}, {1443, 100}, {1445, 10}, {1447, 60}, {1449, 1},
};
constexpr uint8_t sysdat1_default_flags = 0x19;  // bits 0, 3 and 4

// The modem strings are stored as the BBS keeps them: "^M" is caret and M.
const DEFAULT_TEXT node_texts[] = {
    {0, "ATS0=0Q0E0M0V1H0S2=43X1^M"},
    {81, "ARQ"},
    {86, "ATZ^M"},
    {102, "ATA^M"},
    {118, "ATH0^M"},
    {134, "ATH1^M"},
    {150, "01/01/90"},
};
const DEFAULT_NUMBER node_numbers[] = {
    {161, 1}, {163, 5}, {165, 1}, {167, 0}, {169, 3}, {171, 0},
};
constexpr size_t node_speed_offset = 175;
constexpr uint32_t node_default_speed = 2400;
constexpr uint8_t node_default_flags = 0x20;  // bit 5

}  // namespace

void normalise(SYSDAT1DATA& record) { clear_flags_and_reserved(record, 19); }

void normalise(NODEDATA& record) { clear_flags_and_reserved(record, 11); }

void SYSDAT1_DAT::open_default() { open_joined(file, data_places.data_path, "SYSDAT1.DAT"); }

void SYSDAT2_DAT::open_default() { open_joined(file, data_places.work_dir, "SYSDAT2.DAT"); }

void NODE_DAT::open_default() { open_joined(file, data_places.work_dir, "NODE.DAT"); }

void SYSDAT1_DAT::create_default() {
  char path[DOS_PATH_SIZE];
  if (!joined(path, data_places.data_path, "SYSDAT1.DAT") || file_exists(path)) return;
  SYSDAT1DATA& record = file.record;
  std::memset(&record, 0, sizeof record);
  for (const DEFAULT_TEXT& t : sysdat1_texts) put_text(bytes_of(record), t);
  for (const DEFAULT_NUMBER& n : sysdat1_numbers) put_number(bytes_of(record), n);
  record.flags[0] = sysdat1_default_flags;
  open_default();
  file.write(1);
  file.close();
}

void SYSDAT2_DAT::create_default() {
  char path[DOS_PATH_SIZE];
  if (!joined(path, data_places.work_dir, "SYSDAT2.DAT") || file_exists(path)) return;
  SYSDAT2DATA& record = file.record;
  std::memset(&record, 0, sizeof record);
  // join_path with an empty name gives the directory and its "\", and says
  // so when that does not fit the field.
  char data_path[DOS_PATH_SIZE];
  if (!joined(data_path, data_places.work_dir, "")) return;
  record.data_path.assign(data_path);
  open_default();
  file.write(1);
  file.close();
}

void NODE_DAT::create_default(SYSDAT1_DAT& sysdat1) {
  char path[DOS_PATH_SIZE];
  if (!joined(path, data_places.work_dir, "NODE.DAT") || file_exists(path)) return;
  NODEDATA& record = file.record;
  std::memset(&record, 0, sizeof record);
  for (const DEFAULT_TEXT& t : node_texts) put_text(bytes_of(record), t);

  // The count is held locked from its read to its write, so two nodes set up
  // at once never get the same number.
  DATAFILE<SYSDAT1DATA>& system = sysdat1.file;
  sysdat1.open_default();
  system.check(1);
  if (!system.is_open) return;
  const UPDATE counted = system.update(1, [](SYSDAT1DATA& counts) {
    counts.node_count.set(int16_t(counts.node_count.get() + 1));
    return true;
  });
  system.close();
  if (counted != UPDATE::written) return;

  record.node_number.set(system.record.node_count.get());
  for (const DEFAULT_NUMBER& n : node_numbers) put_number(bytes_of(record), n);
  U32 speed;
  speed.set(node_default_speed);
  std::memcpy(bytes_of(record) + node_speed_offset, speed.b, sizeof speed.b);
  record.flags[0] = node_default_flags;
  open_default();
  file.write(1);
  file.close();
}

void load_data_path(SYSDAT2_DAT& sysdat2) {
  DATAFILE<SYSDAT2DATA>& file = sysdat2.file;
  sysdat2.open_default();
  file.check(1);
  // Looking only, a missing or empty file has been listed and holds no path.
  const bool has_record = file.holds(1);
  file.read(1);
  file.close();
  // A path with no NUL in its field is damaged: cut short it could name
  // another directory.
  if (file.record.data_path.length() >= sizeof file.record.data_path.c) {
    note_cause("the data path in its record 1 fills all %zu bytes of its field, with no end",
               sizeof file.record.data_path.c);
    error_hook("Possibly Corrupted Data File: %s", file.path);
    return;
  }
  file.record.data_path.copy_to(data_places.data_path, sizeof data_places.data_path);
  // Such a path would make the start-up create empty data files where the
  // BBS keeps none, unless its files really are there.
  const char* why =
      has_record ? misplaced_data_path(data_places.data_path, data_places.work_dir) : nullptr;
  char sysdat1[DOS_PATH_SIZE];
  if (why == nullptr || !joined(sysdat1, data_places.data_path, "SYSDAT1.DAT") ||
      file_exists(sysdat1))
    return;
  char full[DOS_PATH_SIZE];
  if (dos_full_path(sysdat1, full, sizeof full) != DOS_STATUS::ok) std::strcpy(full, sysdat1);
  note_cause("its data path \"%s\" %s, and %s does not exist there; nothing was created",
             data_places.data_path, why, full);
  note_advice("set the BBS's data path to the directory that holds SYSDAT1.DAT and the MWORK "
              "directory (usually the BBS main directory, %s\\), and run Glimra again",
              data_places.work_dir);
  error_hook("Possibly Corrupted Data File: %s", file.path);
}
