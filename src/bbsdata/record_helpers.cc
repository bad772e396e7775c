#include "bbsdata/record_helpers.h"

#include "platform/ascii.h"

void clear_unused_bits(uint8_t* flags, int first_unused, size_t byte_count) {
  const int total = static_cast<int>(byte_count * 8);
  for (int i = first_unused < 0 ? 0 : first_unused; i < total; ++i)
    flags[i / 8] = static_cast<uint8_t>(flags[i / 8] & ~(1u << (i % 8)));
}

int32_t NameHash(const char* text) {
  int32_t h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    int32_t folded;
    if (*p == 0xFF)
      folded = -1;  // the byte read as a signed char: toupper(EOF) stays -1
    else
      folded = static_cast<unsigned char>(ascii_upper(static_cast<char>(*p)));
    // h * 256 stays far inside 32 bits: |h| < 65521 before each step.
    h = (h * 256 + folded) % 65521;
  }
  return h;
}
