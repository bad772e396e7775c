/*
 * Turns a JOURNAL into one flat run of bytes and back, and keeps those bytes in a file whose marks
 * can change in place. The bytes are a head, a fixed-size block per user, a checksum over both,
 * then one mark byte per user; the marks lie outside the checksum, so setting one touches nothing
 * else. journal_place comes first unless the current directory will do, then journal_write or
 * journal_read, then the marks, which share one open handle until journal_remove closes it.
 */
#include "app/journal_file.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "bbsdata/coding.h"
#include "platform/host_file.h"
#include "platform/whole_file.h"

namespace {

constexpr char MAGIC[8] = {'G', 'L', 'I', 'M', 'R', 'A', 'J', 'N'};

// CRC-32 (the reflected 0xEDB88320 one of zip and PNG): it finds every cut,
// every torn sector and any few bytes changed.
constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // For n = 128 seven plain shifts give 1, and the eighth, finding the low bit set, gives
    // 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> CRC_TABLE = make_crc_table();

uint32_t crc32_of(const uint8_t* bytes, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = CRC_TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Offsets in the head (docs/reference.md has the same table).
enum HEAD : size_t {
  // Text offsets follow the array sizes in JOURNAL: subject starts at 171 and takes 79 bytes, so
  // the user count is at 250. A longer field moves those after it and files already written no
  // longer fit, so JOURNAL_VERSION must then change too.
  H_MAGIC = 0, H_VERSION = 8, H_HEAD_SIZE = 10, H_USER_SIZE = 12, H_COUNT = 16,
  H_MONTH = 20, H_YEAR = 22, H_TODAY = 24, H_NEXT_MONTH = 34, H_NEW_LEVEL = 44,
  H_CONFERENCE = 46, H_PRIVATE = 48, H_MOVE_DISPLAY = 49, H_DISPLAY_FILE = 50,
  H_COLOUR_A = 65, H_COLOUR_B = 71, H_MONTH_NAME = 77, H_YEAR2 = 86, H_FROM = 90,
  H_SUBJECT = 171, H_USER_COUNT = 250, H_HEADER_RECORDS = 254, H_TEXT_LENGTH = 258,
  H_LAST_NUMBER = 262, H_SELECTED = 266, H_END = 267,
};
enum USER : size_t {
  U_NUMBER = 0, U_LEVEL_BEFORE = 4, U_LEVEL_AFTER = 6, U_DATE_BEFORE = 8, U_DATE_AFTER = 34,
  U_NAME = 60, U_FIRST_CALL = 141, U_HOME_TOWN = 151, U_END = 183,
};
// The build stops when the fields outgrow the head or a user's block, which would let one block
// overwrite the next, or when level_date is no longer 26 bytes.
static_assert(H_END <= JOURNAL_HEAD_SIZE && U_END <= JOURNAL_USER_SIZE);
static_assert(U_DATE_AFTER - U_DATE_BEFORE == sizeof USERSDATA::level_date);

// With 2 users the blocks end at 512 + 2 * 192 = 896, the checksum takes 896 to 899, the marks are
// at 900 and 901, and the file is 902 bytes long. A negative count would turn into a huge size
// here, so it is checked first.
size_t users_end(int32_t count) { return JOURNAL_HEAD_SIZE + size_t(count) * JOURNAL_USER_SIZE; }
size_t total_size(int32_t count) { return users_end(count) + 4 + size_t(count); }

// N comes from the array, so its whole width is copied, bytes after the text's end included. The
// last byte is forced to zero both ways, so a text read back ends within its array.
template <size_t N>
void put_text(uint8_t* at, const char (&text)[N]) {
  std::memcpy(at, text, N);
  at[N - 1] = 0;
}
template <size_t N>
void get_text(char (&text)[N], const uint8_t* at) {
  std::memcpy(text, at, N);
  text[N - 1] = '\0';
}
void put16(uint8_t* at, int16_t v) { encode_fixed16(at, uint16_t(v)); }
void put32(uint8_t* at, int32_t v) { encode_fixed32(at, uint32_t(v)); }
int16_t get16(const uint8_t* at) { return int16_t(decode_fixed16(at)); }
int32_t get32(const uint8_t* at) { return int32_t(decode_fixed32(at)); }

// Kept open from the first mark to the removal: a mark costs no open.
HOST_FILE marks_file;
std::string home;  // Glimra's directory as a full DOS path, or empty: the current one

std::string dos_name(const char* name) {
  if (home.empty()) return name;
  return home + (home.back() == '\\' ? "" : "\\") + name;
}

}  // namespace

std::string journal_bytes(const JOURNAL& j) {
  std::string bytes(total_size(j.count), '\0');
  uint8_t* b = reinterpret_cast<uint8_t*>(bytes.data());
  std::memcpy(b + H_MAGIC, MAGIC, sizeof MAGIC);
  put16(b + H_VERSION, int16_t(JOURNAL_VERSION));
  put16(b + H_HEAD_SIZE, int16_t(JOURNAL_HEAD_SIZE));
  put16(b + H_USER_SIZE, int16_t(JOURNAL_USER_SIZE));
  put32(b + H_COUNT, j.count);
  put16(b + H_MONTH, j.month);
  put16(b + H_YEAR, j.year);
  put_text(b + H_TODAY, j.today);
  put_text(b + H_NEXT_MONTH, j.next_month_date);
  put16(b + H_NEW_LEVEL, j.new_level);
  put16(b + H_CONFERENCE, j.conference);
  b[H_PRIVATE] = j.private_flag ? 1 : 0;
  b[H_MOVE_DISPLAY] = j.move_display != 0 ? 1 : 0;
  put_text(b + H_DISPLAY_FILE, j.display_file);
  put_text(b + H_COLOUR_A, j.row_colour_a);
  put_text(b + H_COLOUR_B, j.row_colour_b);
  put_text(b + H_MONTH_NAME, j.month_name);
  put_text(b + H_YEAR2, j.year2);
  put_text(b + H_FROM, j.from_name);
  put_text(b + H_SUBJECT, j.subject);
  put32(b + H_USER_COUNT, j.user_count);
  put32(b + H_HEADER_RECORDS, j.header_records);
  put32(b + H_TEXT_LENGTH, j.text_length);
  put32(b + H_LAST_NUMBER, j.last_message_number);
  b[H_SELECTED] = j.selected ? 1 : 0;
  for (int32_t i = 0; i < j.count; ++i) {
    const JOURNAL_USER& u = j.users[i];
    uint8_t* at = b + users_end(i);
    put32(at + U_NUMBER, u.user_number);
    put16(at + U_LEVEL_BEFORE, u.level_before);
    put16(at + U_LEVEL_AFTER, u.level_after);
    // The level dates go over raw, with no closing zero forced, so all 26 bytes of each come back
    // unchanged.
    std::memcpy(at + U_DATE_BEFORE, u.level_date_before, sizeof u.level_date_before);
    std::memcpy(at + U_DATE_AFTER, u.level_date_after, sizeof u.level_date_after);
    put_text(at + U_NAME, u.name);
    put_text(at + U_FIRST_CALL, u.first_call_date);
    put_text(at + U_HOME_TOWN, u.home_town);
  }
  const size_t end = users_end(j.count);
  encode_fixed32(b + end, crc32_of(b, end));
  for (int32_t i = 0; i < j.count; ++i) b[end + 4 + size_t(i)] = uint8_t(j.marks[i]);
  return bytes;
}

// The order of the checks matters: the head must be there before its fields are read, the count in
// range before it becomes a size, and the size exact before the checksum and marks are read. A
// refusal before journal_room leaves j as it was; a later one may leave it partly filled, so use j
// only when null comes back.
const char* journal_from_bytes(const std::string& bytes, JOURNAL& j) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < JOURNAL_HEAD_SIZE) return "it is cut short: its head is not all there";
  if (std::memcmp(b, MAGIC, sizeof MAGIC) != 0) return "it is not a journal of Glimra's";
  if (decode_fixed16(b + H_VERSION) != JOURNAL_VERSION)
    return "it is of another version of Glimra";
  if (decode_fixed16(b + H_HEAD_SIZE) != JOURNAL_HEAD_SIZE ||
      decode_fixed16(b + H_USER_SIZE) != JOURNAL_USER_SIZE)
    return "its layout is not this version's";
  const int32_t count = get32(b + H_COUNT);
  if (count < 0 || count > MOST_USERS) return "it gives an impossible number of users";
  if (bytes.size() < total_size(count)) return "it is cut short: it ends before its last user";
  if (bytes.size() > total_size(count)) return "it is longer than its users";
  const size_t end = users_end(count);
  if (decode_fixed32(b + end) != crc32_of(b, end)) return "its checksum does not match";
  // The checksum does not cover the marks, so each is held to the values of USER_MARK: 3 or more
  // is refused.
  for (int32_t i = 0; i < count; ++i)
    if (b[end + 4 + size_t(i)] > uint8_t(USER_MARK::passed_over)) return "a user's mark is unknown";

  if (!journal_room(j, count)) return "there is not enough memory to read it";
  j.count = count;
  j.month = get16(b + H_MONTH);
  j.year = get16(b + H_YEAR);
  get_text(j.today, b + H_TODAY);
  get_text(j.next_month_date, b + H_NEXT_MONTH);
  j.new_level = get16(b + H_NEW_LEVEL);
  j.conference = get16(b + H_CONFERENCE);
  j.private_flag = b[H_PRIVATE] != 0;
  j.move_display = b[H_MOVE_DISPLAY] != 0 ? 1 : 0;
  get_text(j.display_file, b + H_DISPLAY_FILE);
  get_text(j.row_colour_a, b + H_COLOUR_A);
  get_text(j.row_colour_b, b + H_COLOUR_B);
  get_text(j.month_name, b + H_MONTH_NAME);
  get_text(j.year2, b + H_YEAR2);
  get_text(j.from_name, b + H_FROM);
  get_text(j.subject, b + H_SUBJECT);
  j.user_count = get32(b + H_USER_COUNT);
  j.header_records = get32(b + H_HEADER_RECORDS);
  j.text_length = get32(b + H_TEXT_LENGTH);
  j.last_message_number = get32(b + H_LAST_NUMBER);
  j.selected = b[H_SELECTED] != 0;
  if (!j.selected && count != 0) return "a month begun holds users";
  if (j.month < 1 || j.month > 12) return "it names no month";
  for (int32_t i = 0; i < count; ++i) {
    JOURNAL_USER& u = j.users[i];
    const uint8_t* at = b + users_end(i);
    u.user_number = get32(at + U_NUMBER);
    u.level_before = get16(at + U_LEVEL_BEFORE);
    u.level_after = get16(at + U_LEVEL_AFTER);
    std::memcpy(u.level_date_before, at + U_DATE_BEFORE, sizeof u.level_date_before);
    std::memcpy(u.level_date_after, at + U_DATE_AFTER, sizeof u.level_date_after);
    get_text(u.name, at + U_NAME);
    get_text(u.first_call_date, at + U_FIRST_CALL);
    get_text(u.home_town, at + U_HOME_TOWN);
    if (u.user_number < 1 || u.user_number > MOST_USERS) return "a user's record number is impossible";
    j.marks[i] = USER_MARK(b[end + 4 + size_t(i)]);
  }
  return nullptr;
}

bool journal_room(JOURNAL& j, int32_t count) {
  // calloc may return null for a size of 0, which would look like a lack of memory, so a journal
  // without users gets room for one.
  if (count < 1) count = 1;
  // Room that is kept is not cleared: old users and marks stay until written over. Growing loses
  // them, as the old arrays are freed first, and calloc's zeros make each new mark pending.
  if (count <= j.room && j.users != nullptr && j.marks != nullptr) return true;
  journal_release(j);
  j.users = static_cast<JOURNAL_USER*>(std::calloc(size_t(count), sizeof(JOURNAL_USER)));
  j.marks = static_cast<USER_MARK*>(std::calloc(size_t(count), sizeof(USER_MARK)));
  if (j.users == nullptr || j.marks == nullptr) {
    journal_release(j);
    return false;
  }
  j.room = count;
  return true;
}

void journal_release(JOURNAL& j) {
  std::free(j.users);
  std::free(j.marks);
  j.users = nullptr;
  j.marks = nullptr;
  j.room = 0;
}

int64_t journal_mark_offset(const JOURNAL& journal, int32_t i) {
  return int64_t(users_end(journal.count)) + 4 + i;
}

void journal_place(const char* home_dir) { home = home_dir != nullptr ? home_dir : ""; }

bool journal_present() {
  HOST_FILE file;
  const OPEN_STATUS status = host_open(file, dos_name(JOURNAL_FILE).c_str(), "rb");
  if (status == OPEN_STATUS::ok) (void)host_close(file);
  // A file that is there but cannot be opened still counts as present, so it is not mistaken for a
  // finished month.
  return status != OPEN_STATUS::missing;
}

std::string journal_host_path() { return host_path_for(dos_name(JOURNAL_FILE).c_str()); }

// Has to come before the first mark: marks_file stays open on the file it found, and after a
// replacement its marks would go to the old file, not the one renamed into place.
bool journal_write(const JOURNAL& journal, const char*& reason) {
  reason = nullptr;
  WHOLE_FILE_PLACE place;
  if (!whole_file_place(dos_name(JOURNAL_FILE).c_str(), dos_name(JOURNAL_TEMP).c_str(), place)) {
    reason = "its DOS path cannot be used";
    return false;
  }
  const std::string bytes = journal_bytes(journal);
  if (whole_file_replace(place, bytes.data(), bytes.size())) return true;
  reason = errno_text(whole_file_errno());
  return false;
}

JOURNAL_READ journal_read(JOURNAL& journal, const char*& reason) {
  reason = nullptr;
  WHOLE_FILE_PLACE place;
  if (!whole_file_place(dos_name(JOURNAL_FILE).c_str(), dos_name(JOURNAL_TEMP).c_str(), place)) {
    reason = "its DOS path cannot be used";
    return JOURNAL_READ::unreadable;
  }
  static WHOLE_FILE file;
  if (!whole_file_read(place, total_size(MOST_USERS), file)) {
    reason = "it cannot be read whole (or is far too long to be one)";
    return JOURNAL_READ::unreadable;
  }
  if (!file.present) return JOURNAL_READ::absent;
  reason = journal_from_bytes(file.bytes, journal);
  return reason == nullptr ? JOURNAL_READ::read : JOURNAL_READ::unreadable;
}

bool journal_mark(JOURNAL& journal, int32_t i, USER_MARK mark, bool sync) {
  // Memory is set before the disk, so after false the journal in memory holds a mark the file may
  // lack.
  journal.marks[i] = mark;
  return journal_marks_write(journal, i, i, sync);
}

bool journal_marks_write(JOURNAL& journal, int32_t first, int32_t last, bool sync) {
  HOST_FILE& file = marks_file;
  if (file.fd < 0 && host_open(file, dos_name(JOURNAL_FILE).c_str(), "r+b") != OPEN_STATUS::ok)
    return false;
  // The marks are one byte each, so the span is the array as it stands.
  static_assert(sizeof(USER_MARK) == 1);
  // first must not be above last, and both must be below count. For users 3 to 5 of 10, n is 3 and
  // the bytes go to 512 + 1920 + 4 + 3 = 2439.
  const size_t n = size_t(last - first + 1);
  if (host_write_at(file, &journal.marks[first], n, journal_mark_offset(journal, first)) != n)
    return false;
  return !sync || host_flush(file);
}

bool journal_remove() {
  const std::string path = journal_host_path();
  if (marks_file.fd >= 0) (void)host_close(marks_file);
  marks_file = HOST_FILE();
  if (!host_remove(dos_name(JOURNAL_FILE).c_str())) return false;
  // False here means the file is gone but its directory is not known to be synced, so a power cut
  // might bring it back.
  return host_sync_dir_of(path);
}

int32_t journal_users_finished(const JOURNAL& journal) {
  int32_t n = 0;
  for (int32_t i = 0; i < journal.count; ++i)
    if (journal.marks[i] != USER_MARK::pending) ++n;
  return n;
}
