/*
 * Lists the messages of one conference. The number from the command line is checked against the
 * record count of MWORK\MCONF.DAT and then names a header file and a text file. Each header points
 * to its text by offset and length, and read_text fetches those bytes. Headers and texts are all
 * held in memory until printing starts, so memory use grows with the conference.
 */
#include "view_messages.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bbs_place.h"
#include "bbsdata/message_records.h"
#include "record_fields.h"
#include "view_file.h"

namespace {

// The text file's bytes of one message: all of them must lie inside the file.
bool read_text(STREAM& text, int64_t text_size, const MHDRDATA& header, int32_t record,
               const char* header_path, const char* text_path, std::vector<char>& out) {
  // The cast to uint32_t makes a stored -1 count as 4294967295, so it is tested as a far offset
  // and not as a negative one that would pass. The sum of two such values fits easily in 64 bits.
  const int64_t offset = int64_t(uint32_t(header.text_offset.get()));
  const int64_t length = int64_t(uint32_t(header.text_length.get()));
  // The end may equal the file size: offset 100 with length 50 fits a file of 150 bytes but not
  // one of 149.
  if (offset + length > text_size) {
    tool_fail("%s is damaged: record %ld puts its text at bytes %lld..%lld, outside %s "
              "(%lld bytes)",
              header_path, long(record), (long long)offset, (long long)(offset + length - 1),
              text_path, (long long)text_size);
    return false;
  }
  out.assign(size_t(length), '\0');
  // An empty text returns before the stream is used, which matters when the text file is missing
  // and was never opened.
  if (length == 0) return true;
  if (!stream_seek(text, offset) || locked_read(out.data(), size_t(length), 1, text) != 1) {
    tool_fail("cannot read the text of record %ld from %s", long(record), text_path);
    return false;
  }
  return true;
}

void print_label(const char* label, const SHOWN_TEXT& value) {
  // "Subject:" has eight characters, so a field of nine leaves one blank after it and lines up the
  // three values.
  std::printf("  %-9s%s\n", label, value.utf8.c_str());
}

// Message text: each CR ends a line; the NUL ends the text.
void print_text(const std::vector<char>& bytes) {
  SHOWN_TEXT line;
  // True while the current line holds characters not yet printed. It keeps a final CR from adding
  // an extra line: "A\rB" and "A\rB\r" both print two lines.
  bool open_line = false;
  for (char c : bytes) {
    if (c == '\0') break;
    if (c == '\r') {
      std::printf("    %s\n", line.utf8.c_str());
      line = SHOWN_TEXT();
      open_line = false;
      continue;
    }
    // Only CR and NUL are special here; other control bytes, line feed included, come out as "?".
    append_shown_byte(line, static_cast<unsigned char>(c));
    open_line = true;
  }
  if (open_line) std::printf("    %s\n", line.utf8.c_str());
}

}  // namespace

int view_messages(const char* host_dir, const char* conference_text) {
  char* end = nullptr;
  // strtol reports a number out of range through errno and does not clear it on success, so an old
  // value would look like a failure. The end pointer catches the rest: "12x" stops at the x and is
  // refused, and so is an empty argument.
  errno = 0;
  long conference = std::strtol(conference_text, &end, 10);
  if (end == conference_text || *end != '\0' || errno != 0)
    return tool_fail("the conference must be a number, not \"%s\"", conference_text);

  BBS_PLACE place;
  if (!locate_bbs(host_dir, place)) return TOOL_FAILED;
  char path[TOOL_PATH_SIZE];
  if (!join_dos(path, place.data_path, "MWORK\\MCONF.DAT")) return TOOL_FAILED;
  int32_t conferences = 0;
  {
    // The inner scope closes this file as soon as its count is known. A missing file leaves the
    // count at 0 and gets the same message as an empty one.
    VIEW_FILE<MCONFDATA> mconf;
    VIEW_OPEN opened = view_open(mconf, path);
    if (opened == VIEW_OPEN::failed) return TOOL_FAILED;
    if (opened == VIEW_OPEN::ok) conferences = mconf.count;
  }
  // This must come before the file names are built, since it limits the number to conferences that
  // have a record.
  if (conference < 1 || conference > conferences) {
    if (conferences == 0) return tool_fail("this BBS has no conferences (%s is empty or missing)", path);
    return tool_fail("conference %ld does not exist: this BBS has conferences 1 to %ld",
                     conference, long(conferences));
  }

  char name[32], header_path[TOOL_PATH_SIZE], text_path[TOOL_PATH_SIZE];
  std::snprintf(name, sizeof name, "MWORK\\M%04ld.HDR", conference);
  if (!join_dos(header_path, place.data_path, name)) return TOOL_FAILED;
  std::snprintf(name, sizeof name, "MWORK\\M%04ld.TXT", conference);
  if (!join_dos(text_path, place.data_path, name)) return TOOL_FAILED;

  VIEW_FILE<MHDRDATA> headers;
  VIEW_OPEN opened = view_open(headers, header_path);
  if (opened == VIEW_OPEN::failed) return TOOL_FAILED;
  if (opened == VIEW_OPEN::missing || headers.count == 0) {
    std::printf("Conference %ld of %s: no messages\n", conference,
                shown_text(place.main_dir).utf8.c_str());
    return 0;
  }
  STREAM text;
  OPEN_STATUS text_status = shared_open(text, text_path, "rb", SHARE_DENY_NONE);
  int64_t text_size = 0;
  if (text_status == OPEN_STATUS::ok) {
    text_size = file_length(text);
    if (text_size < 0) return tool_fail("cannot measure %s", text_path);
  } else if (text_status != OPEN_STATUS::missing) {
    return tool_fail("cannot open %s for reading", text_path);
  }

  // Every header and text is checked before anything is shown, so a damaged
  // conference gives its one line and no half listing.
  std::vector<MHDRDATA> records(size_t(headers.count));
  std::vector<std::vector<char>> texts(size_t(headers.count));
  for (int32_t k = 1; k <= headers.count; ++k) {
    MHDRDATA& header = records[size_t(k - 1)];
    if (!view_read(headers, k, header)) return TOOL_FAILED;
    if (!read_text(text, text_size, header, k, header_path, text_path, texts[size_t(k - 1)])) {
      stream_close(text);
      return TOOL_FAILED;
    }
  }
  stream_close(text);

  std::printf("Conference %ld of %s: %ld message%s\n", conference,
              shown_text(place.main_dir).utf8.c_str(), long(headers.count),
              headers.count == 1 ? "" : "s");
  for (int32_t k = 1; k <= headers.count; ++k) {
    const MHDRDATA& header = records[size_t(k - 1)];
    // Bit 0x04 alone picks the word: flags of 0x05 show "Private", 0x03 "Public".
    std::printf("\nRecord %ld  Number %ld  %s  %s\n", long(k), long(header.message_number.get()),
                shown_field(header.date_time).utf8.c_str(),
                (header.flags[0] & 0x04) ? "Private" : "Public");
    print_label("From:", shown_field(header.from_name));
    print_label("To:", shown_field(header.to_name));
    print_label("Subject:", shown_field(header.subject));
    std::printf("\n");
    print_text(texts[size_t(k - 1)]);
  }
  return 0;
}
