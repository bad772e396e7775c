// What the pass must do per user record and nothing more: an exclusive OFD
// lock on the record's 1024 bytes, one positioned read, the unlock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool set_lock(int fd, short type, off_t start, off_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-baseline USERS.DAT\n");
    return 2;
  }
  int fd = open(argv[1], O_RDWR | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  constexpr off_t SIZE = 1024;
  const off_t records = st.st_size / SIZE;
  unsigned char record[SIZE];
  unsigned sum = 0;
  for (off_t n = 0; n < records; ++n) {
    const off_t at = n * SIZE;
    if (!set_lock(fd, F_WRLCK, at, SIZE)) return 3;
    if (pread(fd, record, SIZE, at) != SIZE) return 4;
    set_lock(fd, F_UNLCK, at, SIZE);
    sum += record[408];  // the level's low byte: the record is looked at
  }
  close(fd);
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
