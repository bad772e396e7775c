/*
 * Recognises UTF-8 text and turns it into code page 437. Each conversion first puts its whole
 * input to is_utf8_text and only then walks it with next_character, which relies on that check to
 * move forward at every step. Sequences are judged in decode alone, and code points from 0x80 up
 * are looked up through cp437_byte_of in a sorted reverse table. The text and line conversions
 * write '?' for a character without a form and note the loss, while the file name conversion gives
 * up at the first one.
 */
#include "platform/utf8_to_cp437.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cp437.h"

namespace {

constexpr uint32_t BYTE_ORDER_MARK = 0xFEFF;
constexpr int NO_FORM = -1;

// One code point of strict UTF-8 at s[0..n): its value and length, or
// length 0 when the bytes there are not a whole, shortest, non-surrogate
// sequence.
struct CODE {
  uint32_t value;
  size_t length;
};

CODE decode(const unsigned char* s, size_t n) {
  if (n == 0) return {0, 0};
  const unsigned char lead = s[0];
  if (lead < 0x80) return {lead, 1};
  size_t length;
  uint32_t value;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // C0h and C1h are no lead bytes: they could only spell values below 0x80 in two bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0, 0};
  }
  // Checked before the loop, which then stays inside s[0..n); a sequence cut off by the end counts
  // as invalid.
  if (n < length) return {0, 0};
  for (size_t i = 1; i < length; ++i) {
    const unsigned char c = s[i];
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return {0, 0};
    // Each further byte adds six bits: C3h B6h starts as 3 and becomes (3 << 6) | 36h = F6h.
    value = (value << 6) | (c & 0x3F);
  }
  return {value, length};
}

// Marks that belong to the character before them.
bool is_combining(uint32_t c) {
  // The second range is the variation selectors. COMPOSITIONS holds none of them, so U+2665
  // followed by U+FE0F has no form and counts as one loss.
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0xFE00 && c <= 0xFE0F);
}

// The decomposed forms of the code page's accented letters.
struct COMPOSED {
  char base;
  uint16_t mark;
  uint16_t letter;
};
constexpr COMPOSED COMPOSITIONS[] = {
    {'A', 0x0308, 0x00C4}, {'A', 0x030A, 0x00C5}, {'C', 0x0327, 0x00C7}, {'E', 0x0301, 0x00C9},
    {'N', 0x0303, 0x00D1}, {'O', 0x0308, 0x00D6}, {'U', 0x0308, 0x00DC}, {'a', 0x0300, 0x00E0},
    {'a', 0x0301, 0x00E1}, {'a', 0x0302, 0x00E2}, {'a', 0x0308, 0x00E4}, {'a', 0x030A, 0x00E5},
    {'c', 0x0327, 0x00E7}, {'e', 0x0300, 0x00E8}, {'e', 0x0301, 0x00E9}, {'e', 0x0302, 0x00EA},
    {'e', 0x0308, 0x00EB}, {'i', 0x0300, 0x00EC}, {'i', 0x0301, 0x00ED}, {'i', 0x0302, 0x00EE},
    {'i', 0x0308, 0x00EF}, {'n', 0x0303, 0x00F1}, {'o', 0x0300, 0x00F2}, {'o', 0x0301, 0x00F3},
    {'o', 0x0302, 0x00F4}, {'o', 0x0308, 0x00F6}, {'u', 0x0300, 0x00F9}, {'u', 0x0301, 0x00FA},
    {'u', 0x0302, 0x00FB}, {'u', 0x0308, 0x00FC}, {'y', 0x0308, 0x00FF},
};

struct REVERSE_ENTRY {
  uint32_t code_point;
  uint8_t byte;
};

// Bytes 128..255 by the code point of their glyph, from the one table the
// screen uses.
const std::array<REVERSE_ENTRY, 128>& reverse_table() {
  // Built on the first call and kept; the sort is what allows the binary search in cp437_byte_of.
  static const std::array<REVERSE_ENTRY, 128> table = [] {
    std::array<REVERSE_ENTRY, 128> t{};
    for (int b = 128; b < 256; ++b)
      t[b - 128] = {cp437_code_point(static_cast<uint8_t>(b)), static_cast<uint8_t>(b)};
    std::sort(t.begin(), t.end(), [](const REVERSE_ENTRY& x, const REVERSE_ENTRY& y) {
      return x.code_point < y.code_point;
    });
    return t;
  }();
  return table;
}

int form_of(uint32_t c) {
  // Line ends and other controls pass through with their own value; the table covers only the
  // upper half.
  if (c < 0x80) return static_cast<int>(c);
  return cp437_byte_of(c);
}

// The CP437 form of the character at s[0..n) of valid UTF-8: a code point
// with its combining marks. `used` is set to the bytes it takes.
int next_character(const unsigned char* s, size_t n, size_t& used) {
  // Needs n > 0 and valid bytes: otherwise the length is 0, `used` stays 0 and the callers' loops
  // would not advance.
  CODE base = decode(s, n);
  used = base.length;
  size_t marks = 0;
  uint32_t mark = 0;
  // A mark after a blank, a line end or another control stands alone.
  const bool can_carry = !is_combining(base.value) && base.value > 0x20;
  while (can_carry && used < n) {
    CODE next = decode(s + used, n - used);
    if (next.length == 0 || !is_combining(next.value)) break;
    // Only the first mark is kept, but `used` grows over all of them, so a letter with three marks
    // gives one '?' and not four.
    if (marks++ == 0) mark = next.value;
    used += next.length;
  }
  if (is_combining(base.value)) return NO_FORM;
  if (marks == 0) return form_of(base.value);
  // Only a plain letter with a single mark is composed. U+00E9 with a further mark, or a letter
  // with two, has no form rather than a near one.
  if (marks == 1) {
    for (const COMPOSED& c : COMPOSITIONS)
      if (static_cast<unsigned char>(c.base) == base.value && c.mark == mark)
        return form_of(c.letter);
  }
  return NO_FORM;
}

void note_loss(CP437_LOSSES* losses, int line, const unsigned char* s, size_t n) {
  if (losses == nullptr) return;
  // The count goes on past the arrays, so a reader of them must stop at the smaller of count and
  // CP437_LOSSES_KEPT.
  if (losses->count < CP437_LOSSES_KEPT) {
    losses->line[losses->count] = line;
    losses->code_point[losses->count] = decode(s, n).value;
  }
  ++losses->count;
}

size_t byte_order_mark_length(const unsigned char* s, size_t n) {
  CODE first = decode(s, n);
  return first.length > 0 && first.value == BYTE_ORDER_MARK ? first.length : 0;
}

}  // namespace

size_t utf8_sequence(const char* s, size_t n, uint32_t& code_point) {
  CODE c = decode(reinterpret_cast<const unsigned char*>(s), n);
  // Covers both an invalid sequence (0) and an ASCII byte (1); code_point is left alone then.
  if (c.length < 2) return 0;
  code_point = c.value;
  return c.length;
}

int cp437_byte_of(uint32_t code_point) {
  const auto& table = reverse_table();
  auto at = std::lower_bound(table.begin(), table.end(), code_point,
                             [](const REVERSE_ENTRY& e, uint32_t c) { return e.code_point < c; });
  // The search stops at the first entry not below code_point, which for an absent one is its
  // successor or the end, so both are tested.
  if (at == table.end() || at->code_point != code_point) return NO_FORM;
  return at->byte;
}

bool is_utf8_text(const char* bytes, size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  bool multi_byte = false;
  for (size_t i = 0; i < length;) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    CODE c = decode(s + i, length - i);
    // One bad sequence settles it for the whole text: in CP437 "Müller" the ü is 81h, which cannot
    // be a lead byte.
    if (c.length == 0) return false;
    multi_byte = true;
    i += c.length;
  }
  return multi_byte;
}

size_t utf8_whole_length(const char* bytes, size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  // A sequence is at most four bytes: look back for its lead byte.
  for (size_t back = 1; back <= 4 && back <= length; ++back) {
    const unsigned char c = s[length - back];
    if (c >= 0x80 && c <= 0xBF) continue;  // a continuation byte
    // A text ending in E2h 82h reaches the lead at back = 2 and needs 3, so both bytes are cut;
    // one ending in C3h B6h needs 2 and stays whole.
    size_t needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return needed > back ? length - back : length;
  }
  return length;
}

size_t text_to_cp437(char* bytes, size_t length, CP437_LOSSES* losses) {
  if (losses != nullptr) *losses = CP437_LOSSES{};
  if (!is_utf8_text(bytes, length)) return length;
  auto* s = reinterpret_cast<unsigned char*>(bytes);
  size_t in = byte_order_mark_length(s, length), out = 0;
  int line = 1;
  // Every character takes at least one byte and gives exactly one, so the
  // output never overtakes the input.
  while (in < length) {
    size_t used = 0;
    int form = next_character(s + in, length - in, used);
    // Must come before the write below: while out still equals in, the '?' would replace the lead
    // byte that note_loss decodes again.
    if (form == NO_FORM) note_loss(losses, line, s + in, length - in);
    if (s[in] == '\n') ++line;
    s[out++] = static_cast<unsigned char>(form == NO_FORM ? '?' : form);
    in += used;
  }
  // No terminator is written, and the bytes from here to the old length are leftovers of the
  // input.
  return out;
}

size_t line_to_cp437(const char* value, char* out, size_t out_size, CP437_LOSSES* losses) {
  if (losses != nullptr) *losses = CP437_LOSSES{};
  if (out_size == 0) return 0;
  // A null value counts as an empty line; with length 0 neither is_utf8_text nor the copy below
  // touches the pointer.
  const size_t line = value == nullptr ? 0 : std::strcspn(value, "\r\n");
  const auto* s = reinterpret_cast<const unsigned char*>(value);
  size_t n = 0;
  if (!is_utf8_text(value, line)) {
    n = std::min(line, out_size - 1);
    if (n > 0) std::memcpy(out, value, n);
  } else {
    size_t in = byte_order_mark_length(s, line);
    // The limit counts converted characters, so a cut never splits a sequence, and one byte stays
    // free for the terminator.
    while (in < line && n + 1 < out_size) {
      size_t used = 0;
      int form = next_character(s + in, line - in, used);
      if (form == NO_FORM) note_loss(losses, 1, s + in, line - in);
      out[n++] = static_cast<char>(form == NO_FORM ? '?' : form);
      in += used;
    }
  }
  out[n] = '\0';
  return n;
}

bool host_name_to_cp437(const char* name, size_t length, char* out, size_t& out_length) {
  // Plain ASCII also ends here with false, so false need not mean an error: the name may simply
  // need no conversion.
  if (!is_utf8_text(name, length)) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(name);
  size_t n = 0;
  // Starts at 0 without skipping a byte-order mark: a name with bytes dropped would no longer lead
  // back to its file.
  for (size_t in = 0; in < length;) {
    size_t used = 0;
    int form = next_character(s + in, length - in, used);
    if (form == NO_FORM) return false;
    out[n++] = static_cast<char>(form);
    in += used;
  }
  out_length = n;
  return true;
}

bool host_name_to_cp437(const std::string& name, std::string& out) {
  // Converted apart from out, which keeps its value on failure and may be the same string as name.
  std::string converted(name.size(), '\0');
  size_t length = 0;
  if (!host_name_to_cp437(name.data(), name.size(), converted.data(), length)) return false;
  converted.resize(length);
  out = std::move(converted);
  return true;
}
