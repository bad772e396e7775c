// Little-endian fixed-width fields of the BBS's byte-packed records. Each is a
// byte array, so a record struct has no padding and any field may start at an
// odd offset; get() and set() are the only way in or out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Built from the bytes by shifts, so a field reads the same on a host of
// either byte order; compilers make each one plain load or store on a
// little-endian machine.
inline uint16_t decode_fixed16(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }
inline void encode_fixed16(uint8_t* b, uint16_t v) {
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
}
inline uint32_t decode_fixed32(const uint8_t* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
inline void encode_fixed32(uint8_t* b, uint32_t v) {
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
  b[2] = uint8_t(v >> 16);
  b[3] = uint8_t(v >> 24);
}

// The signed fields are two's complement in the files, as C++20 makes every
// integer: the casts keep the bits.
struct I16 {
  uint8_t b[2];
  int16_t get() const { return static_cast<int16_t>(decode_fixed16(b)); }
  void set(int16_t v) { encode_fixed16(b, static_cast<uint16_t>(v)); }
};
struct U16 {
  uint8_t b[2];
  uint16_t get() const { return decode_fixed16(b); }
  void set(uint16_t v) { encode_fixed16(b, v); }
};
struct I32 {
  uint8_t b[4];
  int32_t get() const { return static_cast<int32_t>(decode_fixed32(b)); }
  void set(int32_t v) { encode_fixed32(b, static_cast<uint32_t>(v)); }
};
struct U32 {
  uint8_t b[4];
  uint32_t get() const { return decode_fixed32(b); }
  void set(uint32_t v) { encode_fixed32(b, v); }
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
