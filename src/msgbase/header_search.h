// Searches of a conference's open header file by message number. The monthly
// run only appends; the BBS's other programs need the searches.
#pragma once

#include <cstdint>

#include "bbsdata/message_records.h"

// Each gives a record number, or -1.
int16_t find_message(MNNNN_HDR& headers, int32_t number);
int16_t find_first_message_from(MNNNN_HDR& headers, int32_t number);
int16_t find_next_message_to(MNNNN_HDR& headers, int32_t hash, int32_t number);
