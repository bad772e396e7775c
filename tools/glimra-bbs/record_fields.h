// The tool's view of the project's record types: a text field shown up to
// its width (a field without a NUL stays inside it), and a record zeroed.
// Copies in and out of a field are its own copy_to and assign.
#pragma once

#include <cstring>

#include "shown_text.h"

template <typename FIELD>
SHOWN_TEXT shown_field(const FIELD& field) {
  return shown_text(reinterpret_cast<const char*>(&field), sizeof field);
}

template <typename RECORD>
void zero_record(RECORD& record) {
  std::memset(static_cast<void*>(&record), 0, sizeof record);
}
