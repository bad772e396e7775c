// The floor of a whole monthly run: what the run must do against live nodes
// and nothing more, on the same files and for the same selected users.
//
//   per user record: lock, pread, unlock (3 calls);
//   per posting (42 calls): raise the user (lock, pread, pwrite, unlock);
//   append the text and the header, each on a file opened for it (open,
//   lock the end, fstat, pwrite, unlock, close); draw the message number and
//   count the message in SYSDAT1.DAT, each on a file opened for it (open,
//   lock, pread, pwrite, unlock, close); look the sender and the recipient
//   up in the name index, one probe each (lock, pread, unlock); update the
//   sender's user record and the recipient's mail record (lock, pread,
//   pwrite, unlock).
//
// An end is locked with l_whence = SEEK_END before its position is known.
// With --sync it also makes the run's syncs (the raise, the text, the number
// and the header of each posting), so that the run's wall time can be held
// against a floor that pays for the same disk writes.
//
// bench-run-floor [--sync] BBS_ROOT   (BBS_ROOT holds TRIBBS/ and GLIMRA/)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/selection.h"
#include "bbsdata/message_records.h"
#include "bbsdata/system_files.h"
#include "bbsdata/user_files.h"
#include "text_lines.h"

namespace {

bool syncing = false;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench-run-floor: %s\n", what.c_str());
  std::exit(2);
}

void set_lock(int fd, short type, short whence, off_t start, off_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = whence;
  lock.l_start = start;
  lock.l_len = length;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) fail("lock refused");
}

void sync_if(int fd) {
  if (syncing && fdatasync(fd) != 0) fail("fdatasync failed");
}

// lock, pread, [change, pwrite,] unlock of one record of an open file.
template <typename T, typename CHANGE>
void update(int fd, off_t at, T& record, CHANGE change) {
  set_lock(fd, F_WRLCK, SEEK_SET, at, sizeof record);
  if (pread(fd, &record, sizeof record, at) != ssize_t(sizeof record)) fail("short read");
  change(record);
  if (pwrite(fd, &record, sizeof record, at) != ssize_t(sizeof record)) fail("short write");
  set_lock(fd, F_UNLCK, SEEK_SET, at, sizeof record);
}

template <typename T>
void look(int fd, off_t at, T& record) {
  set_lock(fd, F_WRLCK, SEEK_SET, at, sizeof record);
  if (pread(fd, &record, sizeof record, at) != ssize_t(sizeof record)) std::memset(&record, 0, sizeof record);
  set_lock(fd, F_UNLCK, SEEK_SET, at, sizeof record);
}

int open_rw(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) fail("cannot open " + path);
  return fd;
}

// open, lock the end, fstat, pwrite, unlock, close; the offset it went to.
off_t append(const std::string& path, const void* bytes, size_t length, bool sync) {
  int fd = open_rw(path);
  set_lock(fd, F_WRLCK, SEEK_END, 0, off_t(length));
  struct stat st;
  if (fstat(fd, &st) != 0) fail("fstat " + path);
  if (pwrite(fd, bytes, length, st.st_size) != ssize_t(length)) fail("short write " + path);
  set_lock(fd, F_UNLCK, SEEK_SET, st.st_size, off_t(length));
  if (sync) sync_if(fd);
  close(fd);
  return st.st_size;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (argc > 1 && std::strcmp(argv[1], "--sync") == 0) {
    syncing = true;
    ++arg;
  }
  if (argc != arg + 1) fail("usage: bench-run-floor [--sync] BBS_ROOT");
  const std::string root = argv[arg], tribbs = root + "/TRIBBS", mwork = tribbs + "/MWORK";
  const std::vector<std::string> settings = text_lines(root + "/GLIMRA/GLIMRA.CFG");
  if (settings.size() < 4) fail("GLIMRA.CFG is short");
  const int conference = std::atoi(settings[2].c_str());
  const int16_t new_level = int16_t(std::atoi(settings[3].c_str()));
  std::string body;
  for (const std::string& line : text_lines(root + "/GLIMRA/GLIMRA.TXT")) body += (line.empty() ? " " : line) + "\r";
  char name[16];
  std::snprintf(name, sizeof name, "/M%04d.", conference);
  const std::string text_path = mwork + name + "TXT", header_path = mwork + name + "HDR";
  const char* sysop = std::getenv("GLIMRA_SYSOP") ? std::getenv("GLIMRA_SYSOP") : "Joe Sysop";

  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  const int16_t month = int16_t(local.tm_mon + 1);

  int users = open_rw(mwork + "/USERS.DAT");
  int index = open_rw(mwork + "/USERS.IDX");
  int spm = open_rw(mwork + "/USERS.SPM");
  struct stat st;
  if (fstat(users, &st) != 0) fail("fstat USERS.DAT");
  const off_t records = st.st_size / off_t(sizeof(USERSDATA));
  USERSDATA user;
  long postings = 0;
  for (off_t n = 0; n < records; ++n) {
    const off_t at = n * off_t(sizeof user);
    look(users, at, user);
    if (!is_anniversary(user.level.get(), new_level, user.first_call_date.c, sizeof user.first_call_date.c, month))
      continue;
    char to[61];
    user.name.copy_to(to, sizeof to);
    update(users, at, user, [&](USERSDATA& u) { u.level.set(new_level); });
    sync_if(users);

    const off_t text_at = append(text_path, body.c_str(), body.size() + 1, true);

    int mconf = open_rw(mwork + "/MCONF.DAT");
    MCONFDATA conf;
    update(mconf, off_t(conference - 1) * off_t(sizeof conf), conf, [](MCONFDATA& c) {
      c.last_message_number.set(c.last_message_number.get() + 1);
    });
    sync_if(mconf);
    close(mconf);

    MHDRDATA header;
    std::memset(&header, 0, sizeof header);
    header.from_name.assign(sysop);
    header.to_name.assign(to);
    header.text_offset.set(uint32_t(text_at));
    header.text_length.set(uint32_t(body.size() + 1));
    header.message_number.set(conf.last_message_number.get());
    append(header_path, &header, sizeof header, true);

    USERSINDEX slot;
    look(index, off_t(home_slot(sysop) - 1) * off_t(sizeof slot), slot);
    const int sender = slot.user_number.get() & 0xFFFF;
    look(index, off_t(home_slot(to) - 1) * off_t(sizeof slot), slot);
    const int recipient = slot.user_number.get() & 0xFFFF;
    USERSDATA sender_record;
    update(users, off_t(sender > 0 ? sender - 1 : 0) * off_t(sizeof sender_record), sender_record,
           [](USERSDATA& u) { u.messages_posted.set(u.messages_posted.get() + 1); });
    USERSSUPMESSAGES mail;
    update(spm, off_t(recipient > 0 ? recipient - 1 : 0) * off_t(sizeof mail), mail,
           [](USERSSUPMESSAGES& m) { m.messages_waiting.set(int16_t(m.messages_waiting.get() + 1)); });

    int sysdat1 = open_rw(tribbs + "/SYSDAT1.DAT");
    SYSDAT1DATA system;
    update(sysdat1, 0, system, [](SYSDAT1DATA& s) { s.messages_posted.set(int16_t(s.messages_posted.get() + 1)); });
    close(sysdat1);
    ++postings;
  }
  close(spm);
  close(index);
  close(users);
  std::printf("%ld postings\n", postings);
  return 0;
}
