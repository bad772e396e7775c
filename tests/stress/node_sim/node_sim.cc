// glimra-node-sim: a BBS node working on the same data files as glimra.
//
// Written on its own, from the record tables, on purpose: it shares no code
// with the program, reads and writes raw offsets, and locks with classic
// POSIX record locks (fcntl F_SETLKW), the way DOS emulators and Samba present
// a DOS node's locks. So it tests the program's locks against another locking
// scheme and its byte layouts against an independent reading.
//
//   glimra-node-sim DATA_DIR work --ops N --seed S [options]
//       N operations; prints what it changed, summed, for the test to add up.
//   glimra-node-sim DATA_DIR hold FILE RECORD_SIZE RECORD MS [ofd]
//       locks one record, says "held", keeps it MS milliseconds, releases.
//       RECORD "end": the record after the file's last whole one (the file
//       made empty when missing, as a node's first posting would). With ofd
//       the lock is an open-file-description lock, as smbd takes them.
//   glimra-node-sim DATA_DIR hold-end FILE RECORD_SIZE MS_ON MS_OFF SECONDS
//       keeps the record after the end of FILE locked MS_ON of every
//       MS_ON + MS_OFF milliseconds, for SECONDS seconds.
//
// Options of work:
//   --node K           node number, in the subjects and texts it posts
//   --month M          the month glimra runs in; --new-level L its level.
//                      Users of month M below L are the anniversary users:
//                      their level is never touched here.
//   --post W --user W  weights of the two operations (default 1 and 1)
//   --conferences LIST conferences posted to, e.g. 1,1,1,2 (default 1)
//   --focus P          percent of user choices taken from the hot users (the
//                      anniversary users and user 1, whom glimra changes)
//   --hot LIST         these users are the hot ones instead, e.g. 1
//   --hold P           percent of operations that keep their lock a while
//   --hold-ms A-B      how long (default 50-200)
//   --gap-us A-B       pause between operations (default 0-0)
//   --until FILE       stop early once FILE exists, after --tail T more
//                      operations (default 0)
//
// A node posting a message, in the order the BBS does:
//   1. text: lock [end, end + length) of the text file, check the end did not
//      move, write, unlock;
//   2. number: lock the conference record, read, add 1 to the counter, write;
//      the lock is kept through step 3, so numbers rise in header order;
//   3. header: lock the next record's region, check the count did not move,
//      write, unlock; then the conference record is unlocked;
//   4. the sender's messages_posted, the recipient's messages_waiting and the
//      BBS-wide messages_posted, each a read and a write under one lock.
// A user operation adds 1 to messages_posted and, for a user outside the
// anniversary month, 1 to the level, under one lock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Record sizes and field offsets, from the record tables.
constexpr long USER_SIZE = 1024, USER_LEVEL = 408, USER_POSTED = 448, USER_FIRST_CALL = 364;
constexpr long SPM_SIZE = 13, SPM_WAITING = 8;
constexpr long SYS1_SIZE = 4096, SYS1_POSTED = 1431;
constexpr long CONF_SIZE = 1024, CONF_LAST = 47, CONF_FLAGS = 53;
constexpr long HDR_SIZE = 1024, HDR_FROM = 0, HDR_TO = 61, HDR_SUBJECT = 122, HDR_DATE = 264,
               HDR_TEXT_OFFSET = 295, HDR_TEXT_LENGTH = 299, HDR_NUMBER = 303,
               HDR_FROM_HASH = 311, HDR_TO_HASH = 315, HDR_FLAGS = 319;

[[noreturn]] void die(const char* what, const std::string& path) {
  std::fprintf(stderr, "glimra-node-sim: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
  std::exit(2);
}

uint32_t get32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
int16_t get16(const unsigned char* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
void put16(unsigned char* p, int16_t v) {
  p[0] = uint8_t(uint16_t(v));
  p[1] = uint8_t(uint16_t(v) >> 8);
}

// The name hash of the message headers: case-folded, modulo 65521.
int32_t name_hash(const char* text) {
  int32_t h = 0;
  for (const char* c = text; *c; ++c) {
    signed char s = static_cast<signed char>(*c);
    int folded = s >= 'a' && s <= 'z' ? s - 32 : (s == -1 ? -1 : static_cast<unsigned char>(s));
    h = int32_t((int64_t(h) * 256 + folded) % 65521);
  }
  return h;
}

// The month the run reads from a first-call date: leading blanks, a sign,
// digits, within the first two characters.
int month_of(const char* date) {
  char two[3] = {date[0], date[0] ? date[1] : '\0', '\0'};
  return std::atoi(two);
}

void pause_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}
void pause_us(long us) {
  struct timespec t = {us / 1000000, (us % 1000000) * 1000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// A directory entry matched without regard to case, as the DOS side sees it.
std::string entry(const std::string& dir, const char* name) {
  std::string exact = dir + "/" + name;
  struct stat st;
  if (::stat(exact.c_str(), &st) == 0) return exact;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, name) == 0) {
        std::string found = dir + "/" + e->d_name;
        closedir(d);
        return found;
      }
    }
    closedir(d);
  }
  return exact;
}

struct FILE_FD {
  int fd = -1;
  std::string path;
  bool ofd = false;  // F_OFD_SETLKW / F_OFD_SETLK instead of the classic calls
  FILE_FD(const std::string& p, bool create) : path(p) {
    fd = ::open(p.c_str(), O_RDWR | (create ? O_CREAT : 0), 0644);
    if (fd < 0) die("cannot open", p);
  }
  ~FILE_FD() {
    if (fd >= 0) ::close(fd);
  }
  long size() const {
    struct stat st;
    if (fstat(fd, &st) != 0) die("cannot stat", path);
    return long(st.st_size);
  }
  void lock(long start, long length) const {
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    while (fcntl(fd, ofd ? F_OFD_SETLKW : F_SETLKW, &l) != 0) {
      if (errno == EINTR) continue;
      if (errno == EDEADLK) {  // another node waits on us: back off and try again
        pause_ms(1);
        continue;
      }
      die("cannot lock", path);
    }
  }
  void unlock(long start, long length) const {
    struct flock l = {};
    l.l_type = F_UNLCK;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    if (fcntl(fd, ofd ? F_OFD_SETLK : F_SETLK, &l) != 0) die("cannot unlock", path);
  }
  void read_at(void* buffer, long length, long offset) const {
    ssize_t n = pread(fd, buffer, size_t(length), offset);
    if (n != length) {
      if (n >= 0) errno = EIO;
      die("short read of", path);
    }
  }
  void write_at(const void* buffer, long length, long offset) const {
    ssize_t n = pwrite(fd, buffer, size_t(length), offset);
    if (n != length) {
      if (n >= 0) errno = EIO;
      die("short write of", path);
    }
  }
};

struct USER {
  std::string name;
  bool anniversary = false;
};

struct TOTALS {
  std::map<int, long> posts;    // conference -> messages posted
  std::map<int, long> posted;   // user -> messages_posted added
  std::map<int, long> level;    // user -> level added
  std::map<long, long> waiting; // USERS.SPM record -> messages_waiting added
  long sysdat1 = 0;
  long holds = 0;
  long ops = 0;
};

struct NODE {
  std::string data, mwork;
  int node = 1, month = 0, new_level = 0, focus = 0, hold = 0;
  long post_weight = 1, user_weight = 1;
  long hold_min = 50, hold_max = 200, gap_min = 0, gap_max = 0;
  std::vector<int> conferences = {1};
  std::string until;
  long tail = 0;
  std::vector<int> hot_list;  // replaces `hot` when given
  std::vector<USER> users;  // users[u - 1]
  std::vector<int> hot;     // user numbers glimra changes
  int conference_count = 0;
  std::mt19937_64 random;
  TOTALS totals;

  long between(long a, long b) { return a >= b ? a : a + long(random() % uint64_t(b - a + 1)); }
  bool percent(int p) { return long(random() % 100) < p; }
  void maybe_hold() {
    if (hold > 0 && percent(hold)) {
      ++totals.holds;
      pause_ms(between(hold_min, hold_max));
    }
  }
  int pick_user() {
    if (!hot.empty() && percent(focus)) return hot[random() % hot.size()];
    return 1 + int(random() % users.size());
  }

  void load() {
    mwork = entry(data, "MWORK");
    FILE_FD users_file(entry(mwork, "USERS.DAT"), false);
    long count = users_file.size() / USER_SIZE;
    std::vector<unsigned char> record(USER_SIZE);
    for (long u = 1; u <= count; ++u) {
      users_file.read_at(record.data(), USER_SIZE, (u - 1) * USER_SIZE);
      USER user;
      user.name.assign(reinterpret_cast<char*>(record.data()), strnlen((char*)record.data(), 60));
      char first_call[9] = {};
      std::memcpy(first_call, record.data() + USER_FIRST_CALL, 8);
      user.anniversary = get16(record.data() + USER_LEVEL) < new_level && month_of(first_call) == month;
      users.push_back(user);
      if (user.anniversary || u == 1) hot.push_back(int(u));
    }
    if (users.empty()) {
      errno = ENOENT;
      die("no users in", mwork);
    }
    FILE_FD mconf(entry(mwork, "MCONF.DAT"), false);
    conference_count = int(mconf.size() / CONF_SIZE);
  }

  // One read-change-write of a user record under one lock.
  void change_user(int u, bool by_post) {
    FILE_FD f(entry(mwork, "USERS.DAT"), false);
    unsigned char r[USER_SIZE];
    const long at = long(u - 1) * USER_SIZE;
    f.lock(at, USER_SIZE);
    f.read_at(r, USER_SIZE, at);
    put32(r + USER_POSTED, get32(r + USER_POSTED) + 1);
    ++totals.posted[u];
    if (!by_post && !users[size_t(u - 1)].anniversary) {
      put16(r + USER_LEVEL, int16_t(get16(r + USER_LEVEL) + 1));
      ++totals.level[u];
    }
    maybe_hold();
    f.write_at(r, USER_SIZE, at);
    f.unlock(at, USER_SIZE);
  }

  void add_waiting(int u, int c) {
    FILE_FD f(entry(mwork, "USERS.SPM"), false);
    const long number = long(u - 1) * conference_count + c;
    const long at = (number - 1) * SPM_SIZE;
    unsigned char r[SPM_SIZE];
    f.lock(at, SPM_SIZE);
    f.read_at(r, SPM_SIZE, at);
    put16(r + SPM_WAITING, int16_t(get16(r + SPM_WAITING) + 1));
    maybe_hold();
    f.write_at(r, SPM_SIZE, at);
    f.unlock(at, SPM_SIZE);
    ++totals.waiting[number];
  }

  void add_bbs_message() {
    FILE_FD f(entry(data, "SYSDAT1.DAT"), false);
    unsigned char r[SYS1_SIZE];
    f.lock(0, SYS1_SIZE);
    f.read_at(r, SYS1_SIZE, 0);
    put16(r + SYS1_POSTED, int16_t(get16(r + SYS1_POSTED) + 1));
    maybe_hold();
    f.write_at(r, SYS1_SIZE, 0);
    f.unlock(0, SYS1_SIZE);
    ++totals.sysdat1;
  }

  void post() {
    const int c = conferences[random() % conferences.size()];
    const int from = 1 + int(random() % users.size());
    const int to = pick_user();
    const long sequence = totals.posts[c] + 1;
    char name[16];
    std::snprintf(name, sizeof name, "M%04d", c);

    char subject[64];
    std::snprintf(subject, sizeof subject, "Node %d message %ld", node, sequence);
    // The text starts with the subject, so a test can tell whose bytes it sees.
    std::string text = subject;
    const long lines = between(1, 30);
    for (long i = 0; i < lines; ++i) {
      text += '\r';
      text.append(size_t(between(0, 70)), char('a' + random() % 26));
    }
    text += '\r';
    text += '\0';

    // 1. The text, at the end as it is while we hold its region.
    long text_offset = 0;
    {
      FILE_FD t(entry(mwork, (std::string(name) + ".TXT").c_str()), true);
      for (;;) {
        const long end = t.size();
        t.lock(end, long(text.size()));
        if (t.size() != end) {
          t.unlock(end, long(text.size()));
          continue;
        }
        t.write_at(text.data(), long(text.size()), end);
        t.unlock(end, long(text.size()));
        text_offset = end;
        break;
      }
    }

    // 2. The number, its record kept locked until the header is in place.
    FILE_FD conf(entry(mwork, "MCONF.DAT"), false);
    const long conf_at = long(c - 1) * CONF_SIZE;
    unsigned char cr[CONF_SIZE];
    conf.lock(conf_at, CONF_SIZE);
    conf.read_at(cr, CONF_SIZE, conf_at);
    const uint32_t number = get32(cr + CONF_LAST) + 1;
    put32(cr + CONF_LAST, number);
    maybe_hold();
    conf.write_at(cr, CONF_SIZE, conf_at);

    // 3. The header, as the next record while we hold its region.
    unsigned char h[HDR_SIZE] = {};
    std::snprintf((char*)h + HDR_FROM, 61, "%s", users[size_t(from - 1)].name.c_str());
    std::snprintf((char*)h + HDR_TO, 61, "%s", users[size_t(to - 1)].name.c_str());
    std::snprintf((char*)h + HDR_SUBJECT, 72, "%s", subject);
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    std::snprintf((char*)h + HDR_DATE, 31, "%02d/%02d/%02d %02d:%02d", local.tm_mon + 1,
                  local.tm_mday, local.tm_year % 100, local.tm_hour, local.tm_min);
    put32(h + HDR_TEXT_OFFSET, uint32_t(text_offset));
    put32(h + HDR_TEXT_LENGTH, uint32_t(text.size()));
    put32(h + HDR_NUMBER, number);
    put32(h + HDR_FROM_HASH, uint32_t(name_hash((char*)h + HDR_FROM)));
    put32(h + HDR_TO_HASH, uint32_t(name_hash((char*)h + HDR_TO)));
    h[HDR_FLAGS] = uint8_t((cr[CONF_FLAGS] & 1) | (percent(50) ? 4 : 0));
    {
      FILE_FD hdr(entry(mwork, (std::string(name) + ".HDR").c_str()), true);
      for (;;) {
        const long records = hdr.size() / HDR_SIZE;
        hdr.lock(records * HDR_SIZE, HDR_SIZE);
        if (hdr.size() / HDR_SIZE != records) {
          hdr.unlock(records * HDR_SIZE, HDR_SIZE);
          continue;
        }
        hdr.write_at(h, HDR_SIZE, records * HDR_SIZE);
        maybe_hold();
        hdr.unlock(records * HDR_SIZE, HDR_SIZE);
        break;
      }
    }
    conf.unlock(conf_at, CONF_SIZE);
    ++totals.posts[c];

    // 4. The bookkeeping.
    change_user(from, true);
    add_waiting(to, c);
    add_bbs_message();
  }

  void work(long ops) {
    long remaining = -1;  // operations left once the stop file was seen
    for (long i = 0; i < ops && remaining != 0; ++i) {
      if (long(random() % uint64_t(post_weight + user_weight)) < post_weight)
        post();
      else
        change_user(pick_user(), false);
      ++totals.ops;
      if (remaining > 0) --remaining;
      else if (!until.empty() && access(until.c_str(), F_OK) == 0) remaining = tail;
      if (gap_max > 0) pause_us(between(gap_min, gap_max));
    }
  }

  void report() const {
    for (const auto& [c, n] : totals.posts) std::printf("posts %d %ld\n", c, n);
    for (const auto& [u, n] : totals.posted) std::printf("posted %d %ld\n", u, n);
    for (const auto& [u, n] : totals.level) std::printf("level %d %ld\n", u, n);
    for (const auto& [r, n] : totals.waiting) std::printf("waiting %ld %ld\n", r, n);
    std::printf("sysdat1 %ld\n", totals.sysdat1);
    std::printf("holds %ld\n", totals.holds);
    std::printf("ops %ld\n", totals.ops);
  }
};

bool range_of(const char* text, long& a, long& b) {
  char* end = nullptr;
  a = std::strtol(text, &end, 10);
  if (*end != '-') return false;
  b = std::strtol(end + 1, &end, 10);
  return *end == '\0' && a >= 0 && b >= a;
}

// "1,1,2": numbers from 1, comma-separated.
bool number_list(const char* text, std::vector<int>& list) {
  list.clear();
  for (const char* p = text; *p;) {
    char* end = nullptr;
    long n = std::strtol(p, &end, 10);
    if (end == p || n < 1 || n > INT32_MAX) return false;
    list.push_back(int(n));
    p = *end == ',' ? end + 1 : end;
  }
  return !list.empty();
}

int usage() {
  std::fprintf(stderr,
               "usage: glimra-node-sim DATA_DIR work --ops N --seed S [--node K] [--month M]\n"
               "         [--new-level L] [--post W] [--user W] [--conferences 1,2] [--focus P]\n"
               "         [--hot 1,2] [--hold P] [--hold-ms A-B] [--gap-us A-B]\n"
               "         [--until FILE [--tail T]]\n"
               "       glimra-node-sim DATA_DIR hold FILE RECORD_SIZE RECORD|end MS [ofd]\n"
               "       glimra-node-sim DATA_DIR hold-end FILE RECORD_SIZE MS_ON MS_OFF SECONDS\n");
  return 2;
}

// FILE relative to the data directory, e.g. MWORK/USERS.DAT.
std::string file_in(const std::string& data, const std::string& rest) {
  std::string path = data;
  for (size_t start = 0; start <= rest.size();) {
    size_t slash = rest.find('/', start);
    std::string part =
        rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    path = entry(path, part.c_str());
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return path;
}

int hold_record(const std::string& data, char** argv) {
  const std::string path = file_in(data, argv[0]);
  const long size = std::atol(argv[1]), ms = std::atol(argv[3]);
  const bool at_end = std::strcmp(argv[2], "end") == 0;
  if (argv[4] != nullptr && std::strcmp(argv[4], "ofd") != 0) return usage();
  FILE_FD f(path, at_end);  // a conference's first poster makes its files
  f.ofd = argv[4] != nullptr;
  const long record = at_end && size > 0 ? f.size() / size + 1 : std::atol(argv[2]);
  if (size <= 0 || record <= 0 || ms < 0) return usage();
  f.lock((record - 1) * size, size);
  std::printf("held\n");
  std::fflush(stdout);
  pause_ms(ms);
  f.unlock((record - 1) * size, size);
  std::printf("released\n");
  return 0;
}

// A node that keeps the end of a file busy, e.g. a header file's next record:
// locks it MS_ON milliseconds, lets go MS_OFF, for SECONDS seconds.
int hold_end(const std::string& data, char** argv) {
  const std::string path = file_in(data, argv[0]);
  const long size = std::atol(argv[1]), on = std::atol(argv[2]), off = std::atol(argv[3]);
  const long seconds = std::atol(argv[4]);
  if (size <= 0 || on < 0 || off < 0 || seconds < 0) return usage();
  FILE_FD f(path, true);
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  long rounds = 0;
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= seconds) break;
    const long at = f.size() / size * size;
    f.lock(at, size);
    pause_ms(on);
    f.unlock(at, size);
    pause_ms(off);
    ++rounds;
  }
  std::printf("holds %ld\n", rounds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  NODE node;
  node.data = argv[1];
  const std::string mode = argv[2];
  if (mode == "hold") return argc == 7 || argc == 8 ? hold_record(node.data, argv + 3) : usage();
  if (mode == "hold-end") return argc == 8 ? hold_end(node.data, argv + 3) : usage();
  if (mode != "work") return usage();
  long ops = -1;
  uint64_t seed = 1;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    long a = 0, b = 0;
    if (option == "--ops") ops = std::atol(value);
    else if (option == "--seed") seed = std::strtoull(value, nullptr, 10);
    else if (option == "--node") node.node = std::atoi(value);
    else if (option == "--month") node.month = std::atoi(value);
    else if (option == "--new-level") node.new_level = std::atoi(value);
    else if (option == "--post") node.post_weight = std::atol(value);
    else if (option == "--user") node.user_weight = std::atol(value);
    else if (option == "--focus") node.focus = std::atoi(value);
    else if (option == "--hold") node.hold = std::atoi(value);
    else if (option == "--hold-ms" && range_of(value, a, b)) node.hold_min = a, node.hold_max = b;
    else if (option == "--gap-us" && range_of(value, a, b)) node.gap_min = a, node.gap_max = b;
    else if (option == "--until") node.until = value;
    else if (option == "--hot") {
      if (!number_list(value, node.hot_list)) return usage();
    }
    else if (option == "--tail") node.tail = std::atol(value);
    else if (option == "--conferences") {
      if (!number_list(value, node.conferences)) return usage();
    } else return usage();
  }
  if (ops < 0 || node.tail < 0 || node.post_weight < 0 || node.user_weight < 0 ||
      node.post_weight + node.user_weight == 0)
    return usage();
  node.random.seed(seed);
  node.load();
  if (!node.hot_list.empty()) node.hot = node.hot_list;
  for (int u : node.hot)
    if (u > int(node.users.size())) {
      errno = EINVAL;
      die("no such hot user in", node.mwork + "/USERS.DAT");
    }
  for (int c : node.conferences)
    if (c > node.conference_count) {
      errno = EINVAL;
      die("no such conference in", node.mwork + "/MCONF.DAT");
    }
  std::printf("ready\n");
  std::fflush(stdout);
  node.work(ops);
  node.report();
  return 0;
}
