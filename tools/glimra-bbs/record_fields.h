// Field access for the tool over the project's record types: fixed-width text
// fields are read up to their width (a field without a NUL stays inside it)
// and written cut to fit with the rest zeroed.
#pragma once

#include <cstdint>
#include <cstring>

#include "shown_text.h"

template <typename FIELD>
SHOWN_TEXT shown_field(const FIELD& field) {
  return shown_text(reinterpret_cast<const char*>(&field), sizeof field);
}

// The raw bytes up to the NUL or the width, NUL-terminated in out.
template <typename FIELD>
void copy_field(const FIELD& field, char* out, size_t out_size) {
  const char* bytes = reinterpret_cast<const char*>(&field);
  size_t n = strnlen(bytes, sizeof field);
  if (n >= out_size) n = out_size - 1;
  std::memcpy(out, bytes, n);
  out[n] = '\0';
}

template <typename FIELD>
void set_field_text(FIELD& field, const char* text) {
  char* bytes = reinterpret_cast<char*>(&field);
  size_t n = strnlen(text, sizeof field - 1);
  std::memset(bytes, 0, sizeof field);
  std::memcpy(bytes, text, n);
}

template <typename FIELD>
uint8_t* flag_bytes(FIELD& field) {
  return reinterpret_cast<uint8_t*>(&field);
}
template <typename FIELD>
const uint8_t* flag_bytes(const FIELD& field) {
  return reinterpret_cast<const uint8_t*>(&field);
}

template <typename RECORD>
void zero_record(RECORD& record) {
  std::memset(static_cast<void*>(&record), 0, sizeof record);
}
