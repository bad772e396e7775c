// Helpers every record type shares: the write-time clearing of unused flag
// bits, and the name hash of the name indexes and message headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Clears bits first_unused .. 8 * byte_count - 1; bit i is bit i % 8 of byte i / 8.
void clear_unused_bits(uint8_t* flags, int first_unused, size_t byte_count);

// The write-time normalisation of a record with a `flags` field of which the
// first bits_in_use bits are used, and a `reserved` area.
template <typename T>
void clear_flags_and_reserved(T& record, int bits_in_use) {
  clear_unused_bits(record.flags, bits_in_use, sizeof record.flags);
  std::memset(record.reserved, 0, sizeof record.reserved);
}

// Signed 32-bit, case-folded as the BBS's DOS C library folds (a-z only; byte
// FFh folds to -1), reduced modulo 65521 after each byte with the truncating
// remainder. 'A' and 'a' give 65, "ab" 16706.
int32_t NameHash(const char* text);
