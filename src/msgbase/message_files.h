// A conference's message files: MWORK\Mnnnn.HDR (1024-byte headers in posting
// order) and MWORK\Mnnnn.TXT (the texts, back to back, each lines ended by CR
// and a final NUL).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbsdata/io_shared.h"
#include "bbsdata/message_records.h"

// The most bytes a message file may hold: its offsets are 32-bit and signed
// to the BBS, so no posting takes a file to 2 GiB.
constexpr int64_t MESSAGE_FILE_MOST = INT32_MAX;

// Opens "MWORK\M%04d.<extension>" under data_path: "r+b", or "w+b" only when
// the file is missing. Ends the run through error_hook ("Unable to open: %s")
// when there is no stream; false only if the hook returns. The caller closes.
[[nodiscard]] bool open_message_text(STREAM& stream, int16_t conference, const char* extension);

// A run of appends to the conference's text file, put on the disk together:
// open_message_text, append_message_text for each, then end_message_texts.

// Appends text and its NUL at the true end of the open text file: the end is
// locked and rechecked before the write, so texts posted at the same moment
// by another program never overlap. A short write (full disk) ends the run
// through error_hook (the stream is then closed). text_offset and
// text_length are where it went.
[[nodiscard]] bool append_message_text(STREAM& stream, const char* text, uint32_t& text_offset,
                                       uint32_t& text_length);
// The texts appended on the disk, before any header points at them; the
// stream closed. A failed sync ends the run through error_hook.
[[nodiscard]] bool end_message_texts(STREAM& stream);

// Writes `count` headers as the records after the last of the conference's
// header file, in one write, holding their region locked from the count to
// the write, so that a power cut never keeps a later header and loses an
// earlier one. Where the file has room for fewer, or a write is cut short
// (a full disk, a size limit), the first ones that are whole stay, in
// `appended`, and error_hook is told of the rest. A write that moved nothing
// is tried once more at the end found again. Returns the record number of
// the first (0 when none went in). The file stays open; end_message_headers
// puts them on the disk.
int32_t append_message_headers(int16_t conference, MHDRDATA* headers, int32_t count,
                               int32_t& appended);
// The headers appended on the disk, before the counters that count them;
// the file closed. A failed sync ends the run through error_hook.
[[nodiscard]] bool end_message_headers();
