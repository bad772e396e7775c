// The operator's and the BBS's names, from GLIMRA_SYSOP and GLIMRA_BBS.
#pragma once

#include <cstddef>

#include "app/run_context.h"
#include "platform/utf8_to_cp437.h"

// out := the first line of value in CP437 (converted when it is UTF-8), cut to
// out_size - 1 characters, trailing blanks dropped; the default when value is
// null or its first line is empty or blank.
void identity_text(char* out, size_t out_size, const char* value, const char* fallback,
                   CP437_LOSSES* lost = nullptr);

// A name that is not UTF-8 under a UTF-8 locale (Latin-1 "J\xF6rg" would be
// CP437's "J\xF7rg", a division sign): true, and the notice in out.
bool identity_notice(const char* variable, const char* value, bool utf8_locale, char* out,
                     size_t out_size);

// Both names; each notice goes to env_notice (standard error, glimra --check).
void load_identity(RunContext& run);
