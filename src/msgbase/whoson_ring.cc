/*
 * Passes bytes through a node's ring by editing its record inside an update callback, whose result
 * says whether to write it back. Queueing moves ring_in and taking moves ring_out. Equal indexes
 * mean empty, so one slot stays unused to tell a full ring from an empty one.
 */
#include "msgbase/whoson_ring.h"

#include <cstring>

namespace {

constexpr uint16_t RING_SIZE = 1024;

uint16_t ring_index(const U16& field) { return static_cast<uint16_t>(field.get() % RING_SIZE); }
uint16_t next_index(uint16_t index) { return static_cast<uint16_t>((index + 1) % RING_SIZE); }

// Stores the bytes that fit after the held read, and writes (releasing the
// lock) only when something changed.
size_t queue_bytes(WHOSON_DAT& whoson, int32_t node, const uint8_t* bytes, size_t count) {
  size_t stored = 0;
  const UPDATE done = whoson.file.update(node, [&](WHOSONDATA& record) {
    uint16_t in = ring_index(record.ring_in);
    const uint16_t out = ring_index(record.ring_out);
    stored = 0;
    // With in at 1023 and out at 0, next_index gives 0, so the ring is full.
    while (stored < count && next_index(in) != out) {
      record.ring[in] = bytes[stored++];
      in = next_index(in);
    }
    record.ring_in.set(in);
    record.ring_out.set(out);
    return stored != 0;
  });
  // Bytes copied into a record that was not written count as not queued.
  return done == UPDATE::written ? stored : 0;
}

}  // namespace

bool has_queued_bytes(WHOSON_DAT& whoson, int32_t node) {
  whoson.file.read(node);
  return ring_index(whoson.file.record.ring_in) != ring_index(whoson.file.record.ring_out);
}

int16_t take_queued_byte(WHOSON_DAT& whoson, int32_t node) {
  // Spares an empty ring the locked update.
  if (!has_queued_bytes(whoson, node)) return -1;
  uint8_t byte = 0;
  const UPDATE done = whoson.file.update(node, [&](WHOSONDATA& record) {
    const uint16_t in = ring_index(record.ring_in);
    const uint16_t out = ring_index(record.ring_out);
    // Another program may have taken the last byte since the look above.
    if (in == out) return false;
    byte = record.ring[out];
    record.ring_in.set(in);
    record.ring_out.set(next_index(out));
    return true;
  });
  // Byte 255 comes back as 255, distinct from -1, because it is held unsigned until widened.
  return done == UPDATE::written ? int16_t(byte) : int16_t(-1);
}

bool queue_byte(WHOSON_DAT& whoson, int32_t node, uint8_t byte) {
  return queue_bytes(whoson, node, &byte, 1) == 1;
}

size_t queue_string(WHOSON_DAT& whoson, int32_t node, const char* text) {
  return queue_bytes(whoson, node, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}
