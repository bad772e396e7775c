// Little-endian fixed-width fields of the BBS's byte-packed records. Each is a
// byte array, so a record struct has no padding and any field may start at an
// odd offset; get() and set() are the only way in or out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the BBS files are little-endian");

struct I16 {
  uint8_t b[2];
  int16_t get() const { int16_t v; std::memcpy(&v, b, 2); return v; }
  void set(int16_t v) { std::memcpy(b, &v, 2); }
};
struct U16 {
  uint8_t b[2];
  uint16_t get() const { uint16_t v; std::memcpy(&v, b, 2); return v; }
  void set(uint16_t v) { std::memcpy(b, &v, 2); }
};
struct I32 {
  uint8_t b[4];
  int32_t get() const { int32_t v; std::memcpy(&v, b, 4); return v; }
  void set(int32_t v) { std::memcpy(b, &v, 4); }
};
struct U32 {
  uint8_t b[4];
  uint32_t get() const { uint32_t v; std::memcpy(&v, b, 4); return v; }
  void set(uint32_t v) { std::memcpy(b, &v, 4); }
};

// A fixed-width text field: NUL-terminated when shorter than N, and never read
// past N even when the stored bytes hold no NUL.
template <size_t N>
struct TEXT {
  char c[N];
  size_t length() const { return strnlen(c, N); }
  // Copies into out (out_size > 0), cut to fit, always NUL-terminated.
  void copy_to(char* out, size_t out_size) const {
    if (out_size == 0) return;
    size_t n = length();
    if (n >= out_size) n = out_size - 1;
    std::memcpy(out, c, n);
    out[n] = '\0';
  }
  // Stores text cut to N - 1 characters and fills the rest of the field with NULs.
  void assign(const char* text) {
    size_t n = text == nullptr ? 0 : strnlen(text, N - 1);
    if (n != 0) std::memcpy(c, text, n);
    std::memset(c + n, 0, N - n);
  }
  // Stores text cut to N - 1 characters and one NUL; the bytes after the NUL
  // keep what was read, for a field of a record that is written back.
  void put(const char* text) {
    size_t n = text == nullptr ? 0 : strnlen(text, N - 1);
    if (n != 0) std::memcpy(c, text, n);
    c[n] = '\0';
  }
};
