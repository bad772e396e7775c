// A small BBS in a temporary directory for the message-base tests: raw record
// bytes where the layout is what is tested, the bbsdata classes elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "bbsdata/error_hook.h"
#include "bbsdata/io_shared.h"
#include "platform/dos_paths.h"
#include "support/support.h"

// With no GLIMRA_DRIVE_* set, C: is the host's root.
inline std::string dos_path(const std::string& host) {
  std::string dos = "C:" + host;
  for (char& c : dos)
    if (c == '/') c = '\\';
  return dos;
}

inline void put16(std::string& bytes, size_t offset, int v) {
  bytes[offset] = static_cast<char>(v & 0xFF);
  bytes[offset + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& bytes, size_t offset, int64_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline int16_t get16(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) |
                              static_cast<uint8_t>(bytes[offset + 1]) << 8);
}
inline int32_t get32(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[offset + i]);
  return static_cast<int32_t>(v);
}
// Record n (1-based) of a file of fixed-size records.
inline std::string record_of(const std::string& file, size_t size, int n) {
  return file.substr((n - 1) * size, size);
}
inline std::string text_at(const std::string& bytes, size_t offset) {
  return std::string(bytes.c_str() + offset, strnlen(bytes.c_str() + offset, bytes.size() - offset));
}

// A fatal error in a test ends its process with the message on stderr, so a
// death test can match it and any other test shows it.
[[noreturn]] inline void test_fatal(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::fprintf(stderr, "FATAL: %s\n", message);
  std::fflush(stderr);
  _exit(1);
}

inline void test_io_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string message;
  if (!dos_init(message)) std::fprintf(stderr, "%s\n", message.c_str());
  io_retry = {10, 20};  // two posting processes may wait on each other under load
  error_hook = test_fatal;
  detect_share();
}
