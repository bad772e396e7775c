// DOS paths resolved over a small host tree: drives C: to G: (E: nested
// inside C:, F: through a symbolic link, G: D:'s directory spelled another
// way), names in mixed case and in two case spellings, UTF-8 names with and
// without a CP437 form, CP437 bytes on the host, a name of the host's longest
// length, a chain of directories whose deepest file has the longest host
// path, and links that lead inside, out of the drive, nowhere and to
// themselves. The input is a start directory and a list of calls, each with a
// DOS (or host) path made of the tree's names, ".", "..", separators and raw
// bytes, and a caller's buffer of some size (allocated to exactly that size,
// so ASan sees a byte written past it).
//
// Checked for every call: a result reported ok fits the buffer with its NUL
// and is what the same call gives into the largest buffer; any other status
// leaves the buffer (or the string) as it was, and too_long comes exactly
// when the result does not fit; both forms of dos_to_host agree; a host path
// lies below its drive's root with no "", "." or ".." component; a DOS form
// is "X:\" and names without "." or ".."; the full path of a path, and the
// DOS form of a host path, resolve to the same file, and a full path is its
// own full path; a path found as spelled is what the resolution gives; a
// directory is empty as its listing says; CD and a drive change move the
// process with them, and a refused one changes nothing.

#include <fuzzer/FuzzedDataProvider.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/cp437.h"
#include "platform/dos_paths.h"
#include "platform/utf8_to_cp437.h"

namespace {

std::string fuzzer_dir;              // libFuzzer's own, given back after each input
std::string base;                    // holds the drives' directories
std::string roots[26];               // each mapped drive's host root, tidy; "" when unmapped
std::vector<std::string> start_dirs;  // where an input may start
std::vector<std::string> names;       // what paths are made of

std::string shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
  // libFuzzer writes the input relative to its own directory; abort runs no
  // exit handler, so the tree goes now.
  if (chdir(fuzzer_dir.c_str()) != 0) std::perror("dos paths: chdir");
  std::fprintf(stderr, "dos paths: %s: %s\n", what, shown(detail).c_str());
  fuzz_remove_tree(base);
  std::abort();
}

const char* text_of(DOS_STATUS status) { return dos_status_text(status); }

void expect_status(const char* what, const std::string& arg, DOS_STATUS got, DOS_STATUS wanted) {
  if (got != wanted)
    fail(what, arg + " gave \"" + text_of(got) + "\", expected \"" + text_of(wanted) + "\"");
}

std::string real_of(const std::string& path) {
  char out[PATH_MAX];
  return realpath(path.c_str(), out) != nullptr ? std::string(out) : std::string();
}

std::string working_dir() {
  char out[PATH_MAX];
  return getcwd(out, sizeof out) != nullptr ? std::string(out) : std::string();
}

void make_link(const std::string& target, const std::string& path) {
  if (symlink(target.c_str(), path.c_str()) != 0) fail("symlink", path);
}

void make_tree() {
  base = real_of(fuzz_make_dir("glimra-fuzz-paths"));
  const std::string c = base + "/c", d = base + "/d";
  for (const char* dir : {"/TriBBS/MWORK", "/TriBBS/Display", "/Data", "/DATA",
                          "/F\xC3\x96RENING/Medlemmar", "/Bjo\xCC\x88rn", "/\x8FRSBOK",
                          "/\xE6\x97\xA5", "/Deep"})
    fuzz_make_dirs(c + dir);
  fuzz_make_dirs(d + "/BBS/DISPLAY");
  fuzz_make_dirs(base + "/outside");
  for (const char* file : {"/TriBBS/MWORK/Users.dat", "/TriBBS/MWORK/users.IDX", "/TTPROT.EXE",
                           "/Caf\xC3\xA9.txt", "/F\xC3\x96RENING/Medlemmar/\xC3\x85RSDAG.BBS"})
    fuzz_write_file(c + file, "x");
  fuzz_write_file(d + "/BBS/TTPROT.EXE", "x");
  fuzz_write_file(base + "/outside/SECRET.TXT", "x");
  make_link(base + "/outside", c + "/Outside");
  make_link("TriBBS", c + "/Inside");
  make_link("Loop", c + "/Loop");
  make_link("nowhere", c + "/Dangling");
  make_link("d/BBS", base + "/flink");

  names = {"TriBBS", "tribbs", "MWORK", "Display", "Users.dat", "USERS.DAT", "users.IDX",
           "TTPROT.EXE", "Data", "DATA", "data", "F\xC3\x96RENING", "F\x99RENING", "f\x94rening",
           "Medlemmar", "\x8F" "RSDAG.BBS", "\xC3\x85RSDAG.BBS", "Bjo\xCC\x88rn", "Bj\x94rn",
           "BJ\x99RN", "\x8F" "RSBOK", "\x86" "rsbok", "\xE6\x97\xA5", "Caf\xC3\xA9.txt",
           "CAF\x82.TXT", "BBS", "DISPLAY", "Outside", "SECRET.TXT", "Inside", "Loop",
           "Dangling", "Deep", "NEW.TXT", "c", "d", "flink", "outside"};

  // A name as long as a host name may be, in mixed case.
  std::string longest;
  for (int i = 0; i < NAME_MAX; i++) longest += char((i % 2 ? 'a' : 'A') + i % 26);
  fuzz_make_dirs(c + "/" + longest);
  names.push_back(longest);
  names.push_back(longest + "x");

  // Directories down to a file whose host path is as long as one may be.
  std::string deep = c + "/Deep";
  for (char letter = 'A'; PATH_MAX - 2 - deep.size() > NAME_MAX; letter++) {
    const std::string level = letter + std::string(239, char(letter - 'A' + 'a'));
    deep += "/" + level;
    fuzz_make_dirs(deep);
    names.push_back(level);
  }
  const std::string last(PATH_MAX - 2 - deep.size(), 'z');
  fuzz_write_file(deep + "/" + last, "x");
  names.push_back(last);
  names.push_back(last.substr(1));

  // Unset letters stay unmapped; the values are untidy on purpose.
  for (char letter = 'A'; letter <= 'Z'; letter++)
    unsetenv((std::string("GLIMRA_DRIVE_") + letter).c_str());
  const struct {
    char letter;
    std::string value, root;
  } drives[] = {{'C', c + "/", c},
                {'D', base + "//d", d},
                {'E', c + "/TriBBS", c + "/TriBBS"},
                {'F', base + "/flink", base + "/flink"},
                {'G', base + "/./d/", base + "/./d"}};
  for (const auto& drive : drives) {
    setenv((std::string("GLIMRA_DRIVE_") + drive.letter).c_str(), drive.value.c_str(), 1);
    roots[drive.letter - 'A'] = drive.root;
  }
  start_dirs = {c, c + "/TriBBS/MWORK", d, d + "/BBS", c + "/F\xC3\x96RENING", deep, base + "/flink"};
}

// ---- making paths from the input

std::string separator(FuzzedDataProvider& in, char host) {
  if (host) return in.ConsumeBool() ? "/" : "//";
  static const char* const kinds[] = {"\\", "/", "\\\\", "/\\"};
  return kinds[in.ConsumeIntegral<uint8_t>() % 4];
}

std::string component(FuzzedDataProvider& in) {
  const uint8_t kind = in.ConsumeIntegral<uint8_t>();
  switch (kind % 8) {
    case 4: return ".";
    case 5: return "..";
    case 6: return in.ConsumeRandomLengthString(300);
    case 7: {
      const size_t count = in.ConsumeIntegralInRange<size_t>(1, 300);
      return std::string(count, char(in.ConsumeIntegral<uint8_t>()));
    }
  }
  std::string name = names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
  for (char& ch : name) {
    if (kind & 0x10 && ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    if (kind & 0x20 && ch >= 'A' && ch <= 'Z' && !(kind & 0x10)) ch = char(ch - 'A' + 'a');
  }
  return name;
}

std::string components(FuzzedDataProvider& in, char host) {
  std::string path;
  const int count = in.ConsumeIntegralInRange(0, 20);
  for (int i = 0; i < count; i++) path += (i > 0 ? separator(in, host) : "") + component(in);
  return path;
}

std::string dos_path(FuzzedDataProvider& in) {
  const uint8_t shape = in.ConsumeIntegral<uint8_t>();
  if (shape % 16 == 15) return in.ConsumeRandomLengthString(600);
  std::string path;
  switch (shape % 4) {
    case 1: path = "C:"; break;
    case 2: path = std::string(1, "ABCDEFGHQcdefg"[in.ConsumeIntegral<uint8_t>() % 14]) + ":"; break;
    case 3: path = std::string(1, char(in.ConsumeIntegral<uint8_t>())) + ":"; break;
  }
  if (shape & 0x10) path += separator(in, 0);
  path += components(in, 0);
  if (shape & 0x20) path += separator(in, 0);
  return path;
}

std::string host_path(FuzzedDataProvider& in) {
  const uint8_t shape = in.ConsumeIntegral<uint8_t>();
  if (shape % 8 == 7) return in.ConsumeRandomLengthString(600);
  std::string path;
  switch (shape % 4) {
    case 0: path = base + "/"; break;
    case 1: path = roots['C' + in.ConsumeIntegral<uint8_t>() % 5 - 'A'] + "/"; break;
    case 2: path = "/"; break;
  }
  return path + components(in, '/');
}

// A buffer's size: about what the result needs, small, or anything.
size_t buffer_size(FuzzedDataProvider& in, size_t needed) {
  const uint8_t how = in.ConsumeIntegral<uint8_t>();
  switch (how % 4) {
    case 0: return needed + 2 < size_t(how >> 2) % 5 ? 0 : needed + 2 - (how >> 2) % 5;
    case 1: return how >> 2;
    case 2: return in.ConsumeIntegralInRange<size_t>(0, 2 * HOST_PATH_SIZE);
  }
  return how & 4 ? DOS_PATH_SIZE : HOST_PATH_SIZE;
}

// ---- what must hold

char drive_of(const char* dos) {
  if (((dos[0] >= 'A' && dos[0] <= 'Z') || (dos[0] >= 'a' && dos[0] <= 'z')) && dos[1] == ':')
    return char(dos[0] & ~0x20);
  return dos_current_drive();
}

bool mapped(char letter) { return letter >= 'A' && letter <= 'Z' && !roots[letter - 'A'].empty(); }

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1)
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

// The root itself, or the root and names, none of them empty, "." or "..".
void expect_below_root(const std::string& dos, char letter, const std::string& host) {
  const std::string& root = roots[letter - 'A'];
  if (host == root) return;
  if (host.compare(0, root.size() + 1, root + "/") != 0)
    fail("host path not below its drive's root", dos + " -> " + host);
  for (const std::string& name : split(host.substr(root.size() + 1), '/')) {
    if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX)
      fail("host path with a bad component", dos + " -> " + host);
  }
}

// "X:\" and names, none of them empty, "." or "..", no "/".
void expect_dos_form(const std::string& arg, char letter, const std::string& dos) {
  if (dos.size() < 3 || dos[0] != letter || dos[1] != ':' || dos[2] != '\\')
    fail("DOS form without its drive and root", arg + " -> " + dos);
  if (dos.size() == 3) return;
  for (const std::string& name : split(dos.substr(3), '\\')) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      fail("DOS form with a bad component", arg + " -> " + dos);
  }
}

constexpr char FILL = char(0xA5);

// `call` into a caller's buffer of `size` bytes against the result `wanted`
// of the same call into the largest buffer.
template <class CALL>
void expect_into(const char* what, const std::string& arg, size_t size, DOS_STATUS wanted,
                 const std::string& result, CALL call) {
  std::unique_ptr<char[]> buffer(new char[size]);
  memset(buffer.get(), FILL, size);
  const DOS_STATUS status = call(buffer.get(), size);
  const std::string where = arg + " into " + std::to_string(size) + " bytes";
  if (wanted == DOS_STATUS::ok && result.size() < size) {
    expect_status(what, where, status, DOS_STATUS::ok);
    if (memcmp(buffer.get(), result.c_str(), result.size() + 1) != 0)
      fail(what, where + " differs from " + result);
    return;
  }
  expect_status(what, where, status, wanted == DOS_STATUS::ok ? DOS_STATUS::too_long : wanted);
  for (size_t i = 0; i < size; i++)
    if (buffer[i] != FILL) fail(what, where + ": a refused call wrote the buffer");
}

// dos_to_host in both forms; the result into `host`.
DOS_STATUS to_host(const std::string& dos, std::string& host) {
  const std::string unset = "\x01unset";
  std::string text = unset;
  const DOS_STATUS status = dos_to_host(dos.c_str(), text);
  static char largest[HOST_PATH_SIZE];
  memset(largest, FILL, sizeof largest);
  const DOS_STATUS into = dos_to_host(dos.c_str(), largest, sizeof largest);
  expect_status("the two forms of dos_to_host disagree", dos, into, status);
  if (status != DOS_STATUS::ok) {
    if (text != unset) fail("a refused dos_to_host changed the string", dos);
    host.clear();
    return status;
  }
  if (text != largest)
    fail("the two forms of dos_to_host disagree", dos + ": " + text + " / " + largest);
  if (text.size() >= HOST_PATH_SIZE) fail("host path longer than HOST_PATH_SIZE", dos);
  host = text;
  return status;
}

DOS_STATUS full_path(const std::string& dos, std::string& full) {
  static char largest[2 * HOST_PATH_SIZE];
  const DOS_STATUS status = dos_full_path(dos.c_str(), largest, sizeof largest);
  full = status == DOS_STATUS::ok ? largest : "";
  return status;
}

void check_to_host(const std::string& dos, FuzzedDataProvider& in) {
  std::string host;
  const DOS_STATUS status = to_host(dos, host);
  const char letter = drive_of(dos.c_str());
  if (!mapped(letter)) return expect_status("an unmapped drive", dos, status, DOS_STATUS::no_drive);
  if (status != DOS_STATUS::ok) expect_status("dos_to_host", dos, status, DOS_STATUS::too_long);
  if (status == DOS_STATUS::ok) expect_below_root(dos, letter, host);
  expect_into("dos_to_host", dos, buffer_size(in, host.size()), status, host,
              [&](char* out, size_t size) { return dos_to_host(dos.c_str(), out, size); });
}

void check_spelled(const std::string& dos, FuzzedDataProvider& in) {
  static char largest[HOST_PATH_SIZE];
  const DOS_STATUS status = dos_spelled_host(dos.c_str(), largest, sizeof largest);
  const std::string spelled = status == DOS_STATUS::ok ? largest : "";
  const char letter = drive_of(dos.c_str());
  if (!mapped(letter)) return expect_status("an unmapped drive", dos, status, DOS_STATUS::no_drive);
  if (status == DOS_STATUS::ok) {
    expect_below_root(dos, letter, spelled);
    struct stat st;
    std::string host;
    if (lstat(spelled.c_str(), &st) == 0 &&
        (to_host(dos, host) != DOS_STATUS::ok || host != spelled))
      fail("a path found as spelled resolves elsewhere", dos + ": " + spelled + " / " + host);
  }
  expect_into("dos_spelled_host", dos, buffer_size(in, spelled.size()), status, spelled,
              [&](char* out, size_t size) { return dos_spelled_host(dos.c_str(), out, size); });
}

// A name made new from UTF-8 is kept as spelled, decomposed or not, while
// its DOS form is its CP437 letters, which make it anew precomposed: a path
// below a missing directory, or to a new file, named so in UTF-8 (which no
// BBS file or the settings, read as CP437, hold) has a full path that names
// another new file. Left as it is; such a path is not held to the round trip.
bool decomposed_new_name(char letter, const std::string& host) {
  const std::string& root = roots[letter - 'A'];
  std::string prefix = root;
  const std::string below = host.size() > root.size() ? host.substr(root.size() + 1) : "";
  for (const std::string& name : split(below, '/')) {
    prefix += "/" + name;
    std::string cp437, again;
    if (!host_name_to_cp437(name, cp437)) continue;
    for (unsigned char c : cp437) {
      char glyph[4] = {char(c)};
      again.append(glyph, c < 0x80 ? 1 : cp437_utf8(c, glyph));
    }
    struct stat st;
    if (again != name && lstat(prefix.c_str(), &st) != 0) return true;
  }
  return false;
}

void check_full_path(const std::string& dos, FuzzedDataProvider& in) {
  std::string full, host, again;
  const DOS_STATUS status = full_path(dos, full);
  expect_status("dos_full_path and dos_to_host", dos, status, to_host(dos, host));
  if (status == DOS_STATUS::ok) {
    const char letter = drive_of(dos.c_str());
    expect_dos_form(dos, letter, full);
    std::string full_host;
    if (to_host(full, full_host) != DOS_STATUS::ok ||
        (full_host != host && !decomposed_new_name(letter, host)))
      fail("the full path resolves elsewhere",
           dos + " -> " + full + ": " + host + " / " + full_host);
    if (full_path(full, again) != DOS_STATUS::ok || again != full)
      fail("a full path is not its own full path", dos + " -> " + full + " -> " + again);
  }
  expect_into("dos_full_path", dos, buffer_size(in, full.size()), status, full,
              [&](char* out, size_t size) { return dos_full_path(dos.c_str(), out, size); });
}

void check_exists(const std::string& dos) {
  std::string host;
  const bool exists = to_host(dos, host) == DOS_STATUS::ok && access(host.c_str(), F_OK) == 0;
  if (dos_exists(dos.c_str()) != exists) fail("dos_exists", dos);
}

void check_dir_empty(const std::string& dos) {
  std::string host;
  const DOS_STATUS resolved = to_host(dos, host);
  bool empty = true;
  const DOS_STATUS status = dos_dir_empty(dos.c_str(), empty);
  if (resolved != DOS_STATUS::ok) return expect_status("dos_dir_empty", dos, status, resolved);
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (status == DOS_STATUS::ok) fail("dos_dir_empty lists what is no directory", dos);
    return;
  }
  expect_status("dos_dir_empty", dos, status, DOS_STATUS::ok);
  if (empty != fuzz_list_dir(host).empty()) fail("dos_dir_empty", dos + " -> " + host);
}

// The process stands in the current drive's directory.
void expect_in_step(const char* what, const std::string& arg) {
  std::string here;
  if (to_host(std::string(1, dos_current_drive()) + ":", here) != DOS_STATUS::ok ||
      real_of(here) != working_dir())
    fail(what, arg + ": the process is in " + working_dir() + ", the drive in " + here);
}

struct STATE {
  char drive;
  std::string dir[26];
  std::string cwd;
};

STATE state() {
  STATE s;
  s.drive = dos_current_drive();
  for (char letter = 'A'; letter <= 'Z'; letter++)
    if (mapped(letter) &&
        to_host(std::string(1, letter) + ":", s.dir[letter - 'A']) != DOS_STATUS::ok)
      fail("a drive's directory does not resolve", std::string(1, letter));
  s.cwd = working_dir();
  return s;
}

void expect_state(const char* what, const std::string& arg, const STATE& wanted) {
  const STATE now = state();
  if (now.drive != wanted.drive || now.cwd != wanted.cwd)
    fail(what, arg + ": the drive or the process moved");
  for (int i = 0; i < 26; i++)
    if (now.dir[i] != wanted.dir[i]) fail(what, arg + ": a drive's directory changed");
}

void check_change_dir(const std::string& dos) {
  const STATE before = state();
  std::string host;
  const DOS_STATUS resolved = to_host(dos, host);
  const DOS_STATUS status = dos_change_dir(dos.c_str());
  if (status != DOS_STATUS::ok) {
    if (resolved != DOS_STATUS::ok) expect_status("dos_change_dir", dos, status, resolved);
    struct stat st;
    if (resolved == DOS_STATUS::ok && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      fail("dos_change_dir refused a directory", dos + " -> " + host);
    return expect_state("a refused dos_change_dir", dos, before);
  }
  if (resolved != DOS_STATUS::ok) fail("dos_change_dir into what does not resolve", dos);
  STATE wanted = before;
  wanted.dir[drive_of(dos.c_str()) - 'A'] = host;
  if (drive_of(dos.c_str()) == before.drive) wanted.cwd = real_of(host);
  expect_state("dos_change_dir", dos, wanted);
  expect_in_step("dos_change_dir", dos);
}

void check_set_drive(char letter) {
  const STATE before = state();
  const DOS_STATUS status = dos_set_drive(letter);
  const char upper = letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter;
  const std::string arg(1, letter);
  if (!mapped(upper)) {
    expect_status("dos_set_drive", arg, status, DOS_STATUS::no_drive);
    return expect_state("a refused dos_set_drive", arg, before);
  }
  expect_status("dos_set_drive", arg, status, DOS_STATUS::ok);
  STATE wanted = before;
  wanted.drive = upper;
  wanted.cwd = real_of(before.dir[upper - 'A']);
  expect_state("dos_set_drive", arg, wanted);
}

void check_current_dir(FuzzedDataProvider& in) {
  const std::string drive(1, dos_current_drive());
  static char largest[2 * HOST_PATH_SIZE];
  const DOS_STATUS status = dos_current_dir(largest, sizeof largest);
  std::string full;
  expect_status("dos_current_dir", drive, status, DOS_STATUS::ok);
  if (full_path(drive + ":", full) != DOS_STATUS::ok || full != largest)
    fail("dos_current_dir is not the drive's full path", full + " / " + largest);
  expect_dos_form(drive, drive[0], full);
  expect_into("dos_current_dir", drive, buffer_size(in, full.size()), status, full,
              [&](char* out, size_t size) { return dos_current_dir(out, size); });
}

// The drive whose real root is the longest prefix of a real host path, the
// earlier letter on a tie; 0 for none.
char drive_holding(const std::string& real) {
  char best = 0;
  size_t best_length = 0;
  for (char letter = 'A'; letter <= 'Z'; letter++) {
    if (!mapped(letter)) continue;
    const std::string root = real_of(roots[letter - 'A']);
    if (real.compare(0, root.size(), root) != 0 ||
        (real.size() > root.size() && real[root.size()] != '/'))
      continue;
    if (best == 0 || root.size() > best_length) best = letter, best_length = root.size();
  }
  return best;
}

void check_from_host(const std::string& host, FuzzedDataProvider& in) {
  static char largest[2 * HOST_PATH_SIZE];
  const DOS_STATUS status = dos_from_host(host.c_str(), largest, sizeof largest);
  const std::string dos = status == DOS_STATUS::ok ? largest : "";
  const std::string real = real_of(host);
  const char letter = real.empty() ? 0 : drive_holding(real);
  if (real.empty()) {
    expect_status("dos_from_host", host, status, DOS_STATUS::not_found);
  } else if (letter == 0) {
    expect_status("dos_from_host", host, status, DOS_STATUS::no_drive);
  } else {
    expect_status("dos_from_host", host, status, DOS_STATUS::ok);
    expect_dos_form(host, letter, dos);
    std::string back, full;
    if (to_host(dos, back) != DOS_STATUS::ok || real_of(back) != real)
      fail("the DOS form of a host path resolves elsewhere", host + " -> " + dos + " -> " + back);
    if (full_path(dos, full) != DOS_STATUS::ok || full != dos)
      fail("the DOS form of a host path is not its own full path",
           host + " -> " + dos + " -> " + full);
  }
  expect_into("dos_from_host", host, buffer_size(in, dos.size()), status, dos,
              [&](char* out, size_t size) { return dos_from_host(host.c_str(), out, size); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzer_dir = working_dir();
  make_tree();
  std::atexit([] { fuzz_remove_tree(base); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Each input starts the DOS layer afresh, so it runs alone as it ran here.
  const std::string& start = start_dirs[in.ConsumeIntegral<uint8_t>() % start_dirs.size()];
  if (chdir(start.c_str()) != 0) fail("chdir", start);
  std::string message;
  if (!dos_init(message)) fail("dos_init", message);
  expect_in_step("dos_init", start);
  while (in.remaining_bytes() > 0) {
    const uint8_t call = in.ConsumeIntegral<uint8_t>();
    switch (call % 10) {
      case 0: check_to_host(dos_path(in), in); break;
      case 1: check_spelled(dos_path(in), in); break;
      case 2: check_full_path(dos_path(in), in); break;
      case 3: check_change_dir(dos_path(in)); break;
      case 4: check_set_drive(char(in.ConsumeIntegral<uint8_t>())); break;
      case 5: check_current_dir(in); break;
      case 6: check_exists(dos_path(in)); break;
      case 7: check_from_host(host_path(in), in); break;
      case 8: check_to_host(in.ConsumeRandomLengthString(600), in); break;
      case 9: check_dir_empty(dos_path(in)); break;
    }
  }
  if (chdir(fuzzer_dir.c_str()) != 0) fail("chdir", fuzzer_dir);
  return 0;
}
