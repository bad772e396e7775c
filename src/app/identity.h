// The operator's and the BBS's names, from GLIMRA_SYSOP and GLIMRA_BBS.
#pragma once

#include <cstddef>

#include "app/run_context.h"
#include "platform/utf8_to_cp437.h"

// out := the first line of value in CP437 (converted when it is UTF-8), cut to
// out_size - 1 characters; the default when value is null or its first line
// is empty.
void identity_text(char* out, size_t out_size, const char* value, const char* fallback,
                   CP437_LOSSES* lost = nullptr);

void load_identity(RunContext& run);
