// The users this run raised (and sent their message), kept for the run's
// last lines on standard error: the summary of a run, and a failed run's
// record of whom it changed when no report could hold it. Fixed storage:
// noting a user is on the posting path and allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// The user's name as stored (CP437), cut to 80 characters. Names past the
// storage are counted, not kept.
void note_raised_user(const char* name, int32_t user_number);
int32_t raised_user_count();

// "Ann Smith, Bo Berg and 12 more": the names in the order raised, as many
// as fit in `width` characters, the rest counted. Empty when nobody.
void raised_names_text(char* out, size_t out_size, size_t width);

// Every name with its user number, cut into parts of at most `width`
// characters ("Ann Smith (user 3), Bo Berg (user 9)"): `part` is called
// once per part, in order, with `context`.
using RAISED_PART = void (*)(const char* part, void* context);
void each_raised_part(size_t width, RAISED_PART part, void* context);
