// The whole monthly run over a small BBS made from the input: GLIMRA.CFG,
// GLIMRA.TXT, SYSDAT2.DAT, SYSDAT1.DAT, MCONF.DAT, USERS.DAT, both name
// indexes (full size but sparse), USERS.SPM and an existing message base.
// The run ends through exit(), so each input runs in a child process (the
// program's own start, glimra_fuzz_child); this process aborts, and libFuzzer
// keeps the input, when the child dies of a signal, reports a sanitizer
// fault, hangs, leaves by an exit code other than 0 and 1, or writes beside
// the drive it was given.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

// Both sanitizers are told to leave with this code, so a fault in the child shows as an exit code
// other than 0 and 1.
constexpr int SANITIZER_EXIT = 86;
constexpr int TIMEOUT_SECONDS = 30;
// Also the modulus of name_hash. Slots are numbered from 1, so slot s starts at byte (s - 1) * 65
// and a full index is 65521 * 65 = 4258865 bytes.
constexpr int64_t INDEX_SLOTS = 65521;
// 61 bytes of name with its NUL, then the user number in four bytes, low byte first.
constexpr int64_t INDEX_RECORD = 65;

std::string base;  // one scratch directory for the whole fuzz run
// 1 to 12, set once before the first input; build dates most users with it so that the pass finds
// some to handle.
int current_month = 1;

void fail(const char* what, const std::string& detail, const std::string& output) {
  std::fprintf(stderr, "fuzz_run: %s %s\n--- child output ---\n%s\n", what, detail.c_str(),
               output.c_str());
  std::abort();
}

// The name hash of the BBS's indexes: signed, case-folded ASCII, mod 65521.
int32_t name_hash(const std::string& name) {
  // "ab" and "AB" both give 65 * 256 + 66 = 16706. The remainder keeps h within 65520 either side
  // of 0, so h * 256 + v fits 32 bits.
  int32_t h = 0;
  for (char ch : name) {
    if (ch == '\0') break;
    int32_t v = static_cast<unsigned char>(ch);
    // Byte 0xFF counts as -1, and % keeps the sign, so a name beginning with it hashes below 0:
    // 0xFF alone gives -1. add_name has to allow for that.
    if (v == 0xFF) v = -1;
    else if (v >= 'a' && v <= 'z') v -= 32;
    h = (h * 256 + v) % 65521;
  }
  return h;
}

std::string bytes(FuzzedDataProvider& in, size_t size) {
  std::string b = in.ConsumeBytesAsString(size);
  // Input that has run out is made up with NULs, so callers get exactly size bytes.
  b.resize(size, '\0');
  return b;
}

void put(std::string& record, size_t offset, const std::string& value) {
  // Overwrites in place and clips at the record's end, so the record never changes length. The
  // offset must not lie past that end, or replace throws.
  record.replace(offset, std::min(value.size(), record.size() - offset), value.substr(0, record.size() - offset));
}

std::string text_field(FuzzedDataProvider& in, size_t width) {
  // Mostly a NUL-ended text; sometimes the whole width without a NUL.
  if (in.ConsumeIntegralInRange(0, 7) == 0) return bytes(in, width);
  // One byte less than the width, so the resize adds at least one NUL at the end.
  std::string t = in.ConsumeRandomLengthString(width - 1);
  t.resize(width, '\0');
  return t;
}

std::string word(FuzzedDataProvider& in, size_t max) {
  std::string w;
  // White space would split the word in two for the settings scans and shift each later field;
  // NULs go too. The result may be empty.
  for (char c : in.ConsumeRandomLengthString(max))
    if (c != ' ' && (c < '\t' || c > '\r') && c != '\0') w.push_back(c);
  return w;
}

std::string int16_bytes(int v) {
  std::string b(2, '\0');
  // Low byte first: 32767 becomes FF 7F, -1 becomes FF FF.
  b[0] = char(v & 0xFF);
  b[1] = char((v >> 8) & 0xFF);
  return b;
}

int16_t level_value(FuzzedDataProvider& in) {
  // The 16-bit limits and small levels come up half the time. Users and GLIMRA.CFG draw from the
  // same picks, so equal levels are frequent.
  static const int16_t picks[] = {-32768, 32767, -1, 0, 1, 5, 20, 32766};
  if (in.ConsumeBool()) return picks[in.ConsumeIntegralInRange<size_t>(0, 7)];
  return in.ConsumeIntegral<int16_t>();
}

std::string settings_file(FuzzedDataProvider& in, int conferences) {
  // A range gives its minimum once the input is used up, so short inputs take this branch, and the
  // other "== 0" ones, far more often than the odds suggest.
  if (in.ConsumeIntegralInRange(0, 15) == 0) return in.ConsumeRandomLengthString(400);
  const char* end = in.ConsumeBool() ? "\r\n" : "\n";
  static const char* const dirs[] = {"C:\\TRIBBS", "C:\\TRIBBS\\", "c:\\tribbs", "\\TRIBBS",
                                     "C:\\TRIBBS\\MWORK\\..", "C:\\NOWHERE", "C:\\..\\..\\TRIBBS"};
  std::string dir = in.ConsumeIntegralInRange(0, 7) == 0
                        ? word(in, 100)
                        : dirs[in.ConsumeIntegralInRange<size_t>(0, 6)];
  // From here the order is that of the scans: directory, private flag, conference, level, display
  // file, move flag, two row colours.
  std::string s = dir + end;
  s += in.ConsumeBool() ? "Y" : (in.ConsumeBool() ? "n" : word(in, 3));
  s += end;
  // Message bases are numbered from 1, so 0 and conferences + 1 are the near misses on either
  // side.
  int conference = in.ConsumeIntegralInRange(0, 7) == 0 ? in.ConsumeIntegral<int16_t>()
                                                        : in.ConsumeIntegralInRange(0, conferences + 1);
  s += std::to_string(conference) + end;
  s += std::to_string(level_value(in)) + end;
  s += (in.ConsumeBool() ? std::string("ANNIV.BBS") : word(in, 20)) + end;
  s += in.ConsumeBool() ? "Y" : "N";
  s += end;
  s += (in.ConsumeBool() ? std::string("@X0E") : word(in, 8)) + end;
  s += (in.ConsumeBool() ? std::string("@X0B") : word(in, 8)) + end;
  return s;
}

// Home slot, then upwards, 65521 followed by 1.
int64_t free_slot(std::vector<std::pair<int64_t, std::string>>& slots, int64_t home) {
  // Ends only when some slot is free; build adds at most 13 names to an index, 12 users and the
  // sysop.
  int64_t s = home;
  for (;;) {
    bool taken = false;
    for (const auto& [offset, record] : slots) taken |= offset == (s - 1) * INDEX_RECORD;
    if (!taken) return s;
    s = s == INDEX_SLOTS ? 1 : s + 1;
  }
}

void add_name(FuzzedDataProvider& in, std::vector<std::pair<int64_t, std::string>>& slots,
              const std::string& name, int32_t user_number) {
  std::string key = name.substr(0, name.find('\0'));
  // 60 characters at most, so byte 60 stays NUL, ahead of the number at 61.
  if (key.size() > 60) key.resize(60);
  int32_t h = name_hash(key);
  // Hash 16706 has its home in slot 16707. A negative hash has no such slot, so the input picks
  // one.
  int64_t home = h < 0 ? in.ConsumeIntegralInRange<int64_t>(1, INDEX_SLOTS) : h + 1;
  std::string record(INDEX_RECORD, '\0');
  put(record, 0, key);
  // One in eight carries an arbitrary number, mostly far past the end of USERS.DAT.
  uint32_t number = in.ConsumeIntegralInRange(0, 7) == 0 ? in.ConsumeIntegral<uint32_t>()
                                                         : uint32_t(user_number);
  for (int i = 0; i < 4; ++i) record[61 + i] = char((number >> (8 * i)) & 0xFF);
  slots.push_back({(free_slot(slots, home) - 1) * INDEX_RECORD, record});
}

void write_index(FuzzedDataProvider& in, const std::string& path,
                 std::vector<std::pair<int64_t, std::string>> slots) {
  const int choice = in.ConsumeIntegralInRange(0, 63);
  // Up to three junk records at random slots; they may fall on a name's own slot.
  for (int i = in.ConsumeIntegralInRange(0, 3); i > 0; --i)
    slots.push_back({(in.ConsumeIntegralInRange<int64_t>(1, INDEX_SLOTS) - 1) * INDEX_RECORD,
                     bytes(in, INDEX_RECORD)});
  int64_t length = INDEX_SLOTS * INDEX_RECORD;
  if (choice == 0) {
    // Every slot taken: a name that is not there has nowhere to stop.
    std::string all(size_t(length), 'X');
    // Each slot then reads as a name of 60 X's ended by its NUL, with a number also made of X's.
    for (int64_t s = 0; s < INDEX_SLOTS; ++s) all[size_t(s * INDEX_RECORD + 60)] = '\0';
    // Ahead of the names in the list: this block covers the whole file and would blot them out if
    // written after them.
    slots.insert(slots.begin(), {0, all});
  } else if (choice <= 3) {
    // A cut index, which may end in the middle of a record or be empty.
    length = in.ConsumeIntegralInRange<int64_t>(0, length);
  }
  fuzz_write_sparse(path, length, slots);
}

// Must match tidy_sender_name, or the sysop's index entry is filed under another name. "joe SYSOP
// \n" becomes "Joe Sysop".
std::string tidy_sysop(std::string name) {
  // As the pass tidies it: one trailing LF off, blanks trimmed, words capitalised.
  if (!name.empty() && name.back() == '\n') name.pop_back();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size()
                                                                  : name.find_first_not_of(' '));
  bool in_word = false;
  for (char& c : name) {
    if (c == ' ') {
      in_word = false;
    } else if (!in_word) {
      if (c >= 'a' && c <= 'z') c = char(c - 32);
      // Any character but a blank opens a word, so "1ST" becomes "1st", not "1St".
      in_word = true;
    } else if (c >= 'A' && c <= 'Z') {
      c = char(c + 32);
    }
  }
  return name;
}

struct CASE {
  std::string jail;   // the drive C: and the child's output; nothing else
  std::string drive;
  std::vector<std::string> env;
};

// The order of the draws gives the input its meaning: a draw added, removed or moved changes what
// every saved input builds from there on.
void build(FuzzedDataProvider& in, CASE& c) {
  c.jail = fuzz_make_dir("glimra-fuzz-run");
  c.drive = c.jail + "/c";
  const std::string glimra = c.drive + "/GLIMRA", tribbs = c.drive + "/TRIBBS",
                    mwork = tribbs + "/MWORK";
  fuzz_make_dirs(glimra);
  fuzz_make_dirs(mwork);
  if (in.ConsumeIntegralInRange(0, 7) != 0) fuzz_make_dirs(tribbs + "/DISPLAY");
  // enter_bbs_main_dir looks for this marker and gives up without it, so most inputs need it to
  // get any further.
  if (in.ConsumeIntegralInRange(0, 15) != 0) fuzz_write_file(tribbs + "/TTPROT.EXE", "");

  std::string sysop = "Joe Sysop";
  if (in.ConsumeIntegralInRange(0, 3) == 0) {
    std::string value = in.ConsumeRandomLengthString(100);
    // An environment string ends at its first NUL.
    value = value.substr(0, value.find('\0'));
    c.env.push_back("GLIMRA_SYSOP=" + value);
    // The sysop name indexed below is the value's first line, 80 characters at most; an empty one
    // leaves "Joe Sysop".
    std::string line = value.substr(0, value.find('\n'));
    if (line.size() > 80) line.resize(80);
    if (!line.empty()) sysop = line;
  }
  if (in.ConsumeIntegralInRange(0, 3) == 0) {
    std::string value = in.ConsumeRandomLengthString(100);
    c.env.push_back("GLIMRA_BBS=" + value.substr(0, value.find('\0')));
  }

  const int conferences = in.ConsumeIntegralInRange(0, 4);
  const int users = in.ConsumeIntegralInRange(0, 12);

  fuzz_write_file(glimra + "/GLIMRA.CFG", settings_file(in, conferences));
  if (in.ConsumeIntegralInRange(0, 15) != 0)
    fuzz_write_file(glimra + "/GLIMRA.TXT", in.ConsumeRandomLengthString(3000));
  if (in.ConsumeIntegralInRange(0, 7) == 0)
    fuzz_write_file(glimra + "/GLIMRA.DAT", in.ConsumeRandomLengthString(20));

  std::string sysdat2(256, '\0');
  static const char* const paths[] = {"C:\\TRIBBS\\", "C:\\TRIBBS", "c:\\tribbs\\", "\\TRIBBS\\"};
  put(sysdat2, 0, in.ConsumeIntegralInRange(0, 7) == 0 ? text_field(in, 81)
                                                       : std::string(paths[in.ConsumeIntegralInRange(0, 3)]));
  // Shorter or longer than the 256 bytes, down to an empty file.
  if (in.ConsumeIntegralInRange(0, 15) == 0) sysdat2.resize(in.ConsumeIntegralInRange(0, 300));
  fuzz_write_file(tribbs + "/SYSDAT2.DAT", sysdat2);

  std::string sysdat1(4096, '\0');
  put(sysdat1, 1431, int16_bytes(level_value(in)));
  put(sysdat1, 1461, bytes(in, 10));
  if (in.ConsumeIntegralInRange(0, 15) == 0) sysdat1.resize(in.ConsumeIntegralInRange(0, 8192), 'S');
  fuzz_write_file(tribbs + "/SYSDAT1.DAT", sysdat1);

  std::string mconf;
  for (int i = 0; i < conferences; ++i) {
    std::string record = bytes(in, in.ConsumeIntegralInRange(0, 80));
    record.resize(1024, '\0');
    // Low byte first, these four bytes are 2147483647, the largest signed 32-bit number.
    if (in.ConsumeBool()) put(record, 47, std::string("\xFF\xFF\xFF\x7F", 4));  // at the limit
    mconf += record;
  }
  if (in.ConsumeIntegralInRange(0, 7) == 0) mconf += bytes(in, 100);  // a partial record
  fuzz_write_file(mwork + "/MCONF.DAT", mconf);
  for (int i = 1; i <= conferences; ++i) {
    // Three in four conferences get no message files, so the run also meets bases that do not
    // exist yet.
    if (in.ConsumeIntegralInRange(0, 3) != 0) continue;
    char name[32];
    std::snprintf(name, sizeof name, "/M%04d.HDR", i);
    fuzz_write_file(mwork + name, in.ConsumeRandomLengthString(2100));
    std::snprintf(name, sizeof name, "/M%04d.TXT", i);
    fuzz_write_file(mwork + name, in.ConsumeRandomLengthString(100));
  }

  std::string users_dat;
  std::vector<std::pair<int64_t, std::string>> user_slots, alias_slots;
  for (int i = 1; i <= users; ++i) {
    std::string record = bytes(in, in.ConsumeIntegralInRange(0, 64));
    record.resize(1024, '\0');
    const std::string name = text_field(in, 220);
    put(record, 0, name);
    put(record, 220, text_field(in, 31));
    put(record, 251, text_field(in, 113));
    std::string date;
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: date = text_field(in, 9); break;
      case 1: {
        char text[16];
        // Month without a leading zero and days that may not exist, such as "3/00/95"; the
        // longest, "12/99/90", just fits nine bytes with its NUL.
        std::snprintf(text, sizeof text, "%d/%02d/9%d", current_month, in.ConsumeIntegralInRange(0, 99),
                      in.ConsumeIntegralInRange(0, 9));
        date = text;
        break;
      }
      default: {
        char text[16];
        std::snprintf(text, sizeof text, "%02d/15/90", current_month);
        date = text;
      }
    }
    date.resize(9, '\0');
    put(record, 364, date);
    put(record, 382, bytes(in, 9));
    put(record, 408, int16_bytes(level_value(in)));
    if (in.ConsumeBool()) put(record, 448, std::string("\xFF\xFF\xFF\x7F", 4));
    put(record, 458, bytes(in, 10));
    put(record, 468, bytes(in, in.ConsumeIntegralInRange(0, 16)));
    users_dat += record;
    // One in four users is in no index, one in four in the alias index, the rest in the user
    // index.
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: break;
      case 1: add_name(in, alias_slots, name, i); break;
      default: add_name(in, user_slots, name, i);
    }
  }
  if (in.ConsumeIntegralInRange(0, 7) == 0) users_dat += bytes(in, 500);
  fuzz_write_file(mwork + "/USERS.DAT", users_dat);
  // The number may be users + 1, one past the last record.
  if (in.ConsumeBool()) add_name(in, user_slots, tidy_sysop(sysop), in.ConsumeIntegralInRange(1, users + 1));
  write_index(in, mwork + "/USERS.IDX", user_slots);
  write_index(in, mwork + "/ALIAS.IDX", alias_slots);

  // 13 bytes for each user in each conference, 12 * 4 * 13 = 624 at most.
  int64_t spm_length = int64_t(users) * conferences * 13;
  if (in.ConsumeIntegralInRange(0, 3) == 0) spm_length = in.ConsumeIntegralInRange<int64_t>(0, spm_length + 30);
  // At most 200 bytes are drawn, the rest stays NUL, to leave input for other choices.
  std::string spm = bytes(in, size_t(std::min<int64_t>(spm_length, 200)));
  spm.resize(size_t(spm_length), '\0');
  // Bytes 8 and 9 of each 13-byte entry: 8, 21, 34 and so on. The r + 1 test keeps both inside a
  // cut file.
  for (size_t r = 8; r + 1 < spm.size(); r += 13)
    if (in.ConsumeBool()) put(spm, r, std::string("\xFF\x7F", 2));  // 32767 waiting
  fuzz_write_file(mwork + "/USERS.SPM", spm);
  if (in.ConsumeBool()) fuzz_write_file(mwork + "/USERS.SPF", bytes(in, 4));
}

std::string read_text(const std::string& path) {
  // A file that cannot be opened reads as empty text.
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  current_month = local.tm_mon + 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  CASE c;
  timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  build(in, c);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  // The nanosecond part may be negative: from 0.9 s to 1.1 s is 1000 - 800 = 200 ms.
  const long build_ms = (t1.tv_sec - t0.tv_sec) * 1000 + (t1.tv_nsec - t0.tv_nsec) / 1000000;

  // The child gets just this list, nothing of this process's own environment.
  std::vector<std::string> env = c.env;
  env.push_back("GLIMRA_DRIVE_C=" + c.drive);
  env.push_back("GLIMRA_PAUSE_SCALE=0");
  env.push_back("ASAN_OPTIONS=exitcode=" + std::to_string(SANITIZER_EXIT) + ":detect_leaks=1");
  env.push_back("UBSAN_OPTIONS=exitcode=" + std::to_string(SANITIZER_EXIT) +
                ":halt_on_error=1:print_stacktrace=1");
  std::vector<char*> envp;
  // These point into env's strings, so env must not change until the child is started.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out_path = c.jail + "/out.txt", err_path = c.jail + "/err.txt";
  const std::string cwd = c.drive + "/GLIMRA";

  // Spawned, not forked: copying this process's sanitizer mappings would cost
  // more than the run.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A read from the keyboard meets end of file instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  char* argv[] = {const_cast<char*>(GLIMRA_FUZZ_CHILD), nullptr};
  pid_t pid = 0;
  // Returns the error number itself and leaves errno alone, hence strerror(spawned).
  const int spawned = posix_spawn(&pid, GLIMRA_FUZZ_CHILD, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) fail("cannot start", GLIMRA_FUZZ_CHILD, std::strerror(spawned));
  int status = 0;
  const timespec tick = {0, 2 * 1000 * 1000};
  int waited_ms = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    // Counts the sleeps only, 15000 of 2 ms, so the real limit is somewhat longer.
    if (waited_ms >= TIMEOUT_SECONDS * 1000) {
      kill(pid, SIGKILL);
      // Collects the killed child, so no zombie is left and its output is complete before it is
      // read.
      waitpid(pid, &status, 0);
      fail("the run hung", "", read_text(out_path) + read_text(err_path));
    }
    nanosleep(&tick, nullptr);
    waited_ms += 2;
  }
  const std::string out = read_text(out_path), err = read_text(err_path);
  // Before the exit code, which means something only for a child that ended by itself.
  if (WIFSIGNALED(status)) fail("the run died of signal", std::to_string(WTERMSIG(status)), out + err);
  const int code = WEXITSTATUS(status);
  if (code != 0 && code != 1) fail("exit code", std::to_string(code), out + err);
  // Catches a report even when the child still left with 0 or 1.
  if (err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos)
    fail("sanitizer report", "", err);
  if (out.find_first_not_of(" \n") == std::string::npos) fail("the run left no screen", "", err);
  for (const std::string& name : fuzz_list_dir(c.jail))
    if (name != "c" && name != "out.txt" && name != "err.txt")
      fail("the run wrote beside its drive:", name, out);
  if (std::getenv("GLIMRA_FUZZ_TRACE") != nullptr) {
    // How far the runs get: the exit code, the time and the screen's last line.
    std::string last = out.substr(0, out.find_last_not_of(" \n") + 1);
    // Without a line break npos + 1 is 0, and the whole text stays.
    last = last.substr(last.find_last_of('\n') + 1);
    std::fprintf(stderr, "run: exit %d after %d ms (files made in %ld ms): %s\n", code, waited_ms,
                 build_ms, last.c_str());
  }
  // Reached only by a run that passed; fail aborts earlier and leaves the files on the disk to
  // look at.
  fuzz_remove_tree(c.jail);
  return 0;
}
