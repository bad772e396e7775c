// The per-node byte ring in MWORK\WHOSON.DAT, through which the BBS's nodes
// pass bytes to each other. Each change is one locked read-modify-write of
// the node's record, so programs working on one ring never interleave.
//
// An index outside 0..1023 found in the file is taken modulo 1024, so nothing
// is ever read or written outside the ring. A full ring (1023 unread bytes)
// takes no more: further bytes are dropped rather than overwrite unread ones.
//
// The monthly run does not use the ring; the BBS's other programs need it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbsdata/message_records.h"

bool has_queued_bytes(WHOSON_DAT& whoson, int32_t node);
int16_t take_queued_byte(WHOSON_DAT& whoson, int32_t node);  // 0..255, or -1 when empty
[[nodiscard]] bool queue_byte(WHOSON_DAT& whoson, int32_t node, uint8_t byte);  // false when full
// The characters before the NUL; returns how many fitted.
size_t queue_string(WHOSON_DAT& whoson, int32_t node, const char* text);
