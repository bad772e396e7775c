/*
 * Builds scratch directory trees on the host, fills and removes them, and runs the DOS layer
 * inside one. fuzz_start_dos must come before the first FUZZ_IN_DIR, as it sets the two
 * directories, fuzz_dir and start_dir, that the guard switches between. A failed scratch
 * directory, file write or directory change ends the process rather than returning an error.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_paths.h"

std::string fuzz_make_dir(const char* prefix) {
  std::string base = "/tmp";
  struct stat st;
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0) {
    base = "/dev/shm";
  } else if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
    base = tmp;
  }
  std::string pattern = base + "/" + prefix + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable copy with its own NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::perror("fuzz: mkdtemp");
    std::_Exit(2);
  }
  return buffer.data();
}

void fuzz_remove_tree(const std::string& path) {
  struct stat st;
  // lstat, so that a symbolic link is unlinked itself and its target, perhaps outside the tree, is
  // not entered.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    for (const std::string& name : fuzz_list_dir(path)) fuzz_remove_tree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void fuzz_make_dirs(const std::string& path) {
  // "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4; mkdir's failure on a level already there is
  // ignored.
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
}

static void write_all(int fd, const char* bytes, size_t count, int64_t offset) {
  while (count > 0) {
    ssize_t n = pwrite(fd, bytes, count, offset);
    if (n <= 0) {
      std::perror("fuzz: pwrite");
      std::_Exit(2);
    }
    bytes += n;
    count -= size_t(n);
    offset += n;
  }
}

void fuzz_write_file(const std::string& path, const std::string& bytes) {
  fuzz_write_sparse(path, int64_t(bytes.size()), {{0, bytes}});
}

void fuzz_write_sparse(const std::string& path, int64_t length,
                       const std::vector<std::pair<int64_t, std::string>>& pieces) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    std::perror(path.c_str());
    std::_Exit(2);
  }
  if (ftruncate(fd, length) != 0) {
    std::perror("fuzz: ftruncate");
    std::_Exit(2);
  }
  for (const auto& [offset, bytes] : pieces) {
    if (offset >= length) continue;
    // A piece reaching past the end is cut: 4 bytes at offset 8 of a 10-byte file write 2.
    size_t count = std::min<size_t>(bytes.size(), size_t(length - offset));
    write_all(fd, bytes.data(), count, offset);
  }
  close(fd);
}

// A directory that cannot be opened gives the same empty list as an empty one.
std::vector<std::string> fuzz_list_dir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  return names;
}

std::string fuzz_dir;
static std::string start_dir;

bool fuzz_start_dos(const char* prefix, std::string& message) {
  fuzz_dir = fuzz_make_dir(prefix);
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) std::abort();
  // Set before in_dir exists, since its destructor returns here on both ways out.
  start_dir = here;
  FUZZ_IN_DIR in_dir;
  if (!dos_init(message)) return false;
  std::atexit([] { fuzz_remove_tree(fuzz_dir); });
  return true;
}

FUZZ_IN_DIR::FUZZ_IN_DIR() {
  if (chdir(fuzz_dir.c_str()) != 0) std::abort();
}

FUZZ_IN_DIR::~FUZZ_IN_DIR() {
  if (chdir(start_dir.c_str()) != 0) std::abort();
}

std::string dos_text_of(const uint8_t* data, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0x1A) break;
    // Only the CR right before an LF is dropped: CR CR LF gives CR LF.
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    out.push_back(char(data[i]));
  }
  return out;
}
