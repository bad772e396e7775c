// Helpers of the fuzz targets: scratch directories on the host and the DOS
// text-stream reading the program's own readers must agree with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A fresh directory under /dev/shm (or $TMPDIR, or /tmp); ends the process
// when none can be made, as a fuzz run cannot go on without one.
std::string fuzz_make_dir(const char* prefix);
void fuzz_remove_tree(const std::string& path);
void fuzz_make_dirs(const std::string& path);
void fuzz_write_file(const std::string& path, const std::string& bytes);
// A file of `length` bytes, holes everywhere but at the pieces given.
void fuzz_write_sparse(const std::string& path, int64_t length,
                       const std::vector<std::pair<int64_t, std::string>>& pieces);
std::vector<std::string> fuzz_list_dir(const std::string& path);

// The loaders open their files by relative names, in the directory the DOS
// layer took as the start-up one: fuzz_start_dos makes fuzz_dir, starts the
// DOS layer in it and removes it at exit; false, with dos_init's message,
// when the layer does not start. While a FUZZ_IN_DIR lives the process is in
// fuzz_dir; libFuzzer gets its own directory back after, its paths being
// relative to it.
extern std::string fuzz_dir;
bool fuzz_start_dos(const char* prefix, std::string& message);
struct FUZZ_IN_DIR {
  FUZZ_IN_DIR();
  ~FUZZ_IN_DIR();
  FUZZ_IN_DIR(const FUZZ_IN_DIR&) = delete;
  FUZZ_IN_DIR& operator=(const FUZZ_IN_DIR&) = delete;
};

// What a DOS text stream delivers from these bytes: CR LF as LF, nothing
// from the first 1Ah on. A lone CR stays.
std::string dos_text_of(const uint8_t* data, size_t size);
