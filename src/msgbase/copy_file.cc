/*
 * Copies through one heap buffer: copy_file compares the resolved paths, opens the source before
 * the destination so that a source that cannot be opened leaves the destination untouched, and
 * hands both streams to copy_bytes.
 */
#include "msgbase/copy_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bbsdata/io_shared.h"
#include "platform/dos_paths.h"
#include "platform/host_file.h"

namespace {

constexpr size_t TRANSFER_SIZE = 16384;

bool same_file(const char* a, const char* b) {
  std::string host_a, host_b;
  if (dos_to_host(a, host_a) != DOS_STATUS::ok || dos_to_host(b, host_b) != DOS_STATUS::ok)
    return true;  // a path that cannot be resolved is not copied to or from
  return host_a == host_b;
}

bool copy_bytes(STREAM& from, STREAM& to, uint8_t* buffer) {
  // The length is taken once, up front; an empty source skips the loop and counts as a complete
  // copy.
  int32_t length = file_length(from);
  if (length < 0) return false;
  size_t remaining = static_cast<size_t>(length);
  while (remaining > 0) {
    // 40000 bytes go as 16384, 16384 and 7232. The last piece must be cut to what remains, because
    // a piece is read as one item and a short one fails.
    size_t piece = remaining < TRANSFER_SIZE ? remaining : TRANSFER_SIZE;
    if (locked_read(buffer, piece, 1, from) != 1) return false;
    if (locked_write(buffer, piece, 1, to) != 1) return false;
    remaining -= piece;
  }
  return true;
}

}  // namespace

void copy_file(const char* source, const char* destination) {
  if (same_file(source, destination)) return;
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(TRANSFER_SIZE));
  if (buffer == nullptr) return;
  STREAM from, to;
  HOST_TIME written;
  if (shared_open(from, source, "rb", SHARE_DENY_WRITE) != OPEN_STATUS::ok) {
    std::free(buffer);
    return;
  }
  const bool have_time = host_get_time(from.file, written);
  if (shared_open(to, destination, "wb", SHARE_DENY_WRITE) != OPEN_STATUS::ok) {
    stream_close(from);
    std::free(buffer);
    return;
  }
  if (copy_bytes(from, to, buffer)) {
    // copy_file tells its caller nothing, as every failure above: the flush
    // and the time are kept best-effort alike.
    (void)host_flush(to.file);
    // Set after the flush, since writing buffered bytes later would change the modification time
    // again.
    if (have_time) (void)host_set_time(to.file, written);
  }
  stream_close(to);
  stream_close(from);
  std::free(buffer);
}
