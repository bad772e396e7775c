/*
 * Turns single code page 437 bytes into Unicode, UTF-8 or ASCII, and changes the case of its
 * letters. The conversions are table lookups: cp437_code_point picks the glyph, cp437_utf8 encodes
 * that code point, and cp437_ascii reads a parallel table at the same index. cp437_shown chooses
 * between the last two for lines of text. Nothing is kept between calls, so they may come in any
 * order.
 */
#include "platform/cp437.h"

namespace {

// Glyphs of bytes 0-31 (0 shown as a blank), then 128-255; 127 is the house.
constexpr uint16_t LOW[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by byte - 128, as is HIGH_ASCII, so an entry must keep its place in both: byte 0xB0 is
// index 48, giving 0x2591 here and '#' there.
constexpr uint16_t HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Stand-ins for 128-255: accented letters lose their accents, shades and
// blocks become '#', box lines '-', '=' and '|', their joints '+'.
constexpr char HIGH_ASCII[129] =
    "CueaaaaceeeiiiAA"  // 80
    "EaAooouuyOUcLYPf"  // 90
    "aiounNao?--24!<>"  // A0
    "###|++++++|+++++"  // B0
    "++++-++++++++=++"  // C0
    "+++++++++++#####"  // D0
    "aBgpSsmtFTOd8fen"  // E0
    "=+><()/=o..Vn2# ";  // F0

// Stand-ins for the glyphs of 1-31: arrows and a few shapes, '?' otherwise.
constexpr char LOW_ASCII[33] = " ??????*?oo????*><|!??" "-|^v><?-^v";

// The accented letters code page 437 has in both cases: lower, upper.
constexpr unsigned char CASE_PAIRS[][2] = {
    {0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
    {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

}  // namespace

char cp437_upper(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  // The cast matters where char is signed: 0x87 would otherwise compare as a negative number and
  // match no pair.
  for (const auto& pair : CASE_PAIRS)
    if (static_cast<unsigned char>(c) == pair[0]) return static_cast<char>(pair[1]);
  return c;
}

char cp437_lower(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  // Reads the same pairs backwards, so one table serves both directions: 0x80 gives 0x87.
  for (const auto& pair : CASE_PAIRS)
    if (static_cast<unsigned char>(c) == pair[1]) return static_cast<char>(pair[0]);
  return c;
}

uint32_t cp437_code_point(uint8_t byte) {
  if (byte < 32) return LOW[byte];
  // 127 lies between the two tables, so it needs its own answer before the ASCII range returns
  // bytes unchanged.
  if (byte == 127) return 0x2302;
  if (byte < 128) return byte;
  return HIGH[byte - 128];
}

// Writes no terminating NUL; the caller must use the returned length.
size_t cp437_utf8(uint8_t byte, char out[4]) {
  uint32_t code = cp437_code_point(byte);
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  // Two bytes carry 5 and 6 bits: byte 0x80 is U+00C7, written as C3 87.
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  // Three bytes are enough because every table entry is below 0x10000: U+2591 becomes E2 96 91.
  out[0] = static_cast<char>(0xE0 | (code >> 12));
  out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (code & 0x3F));
  return 3;
}

char cp437_ascii(uint8_t byte) {
  if (byte < 32) return LOW_ASCII[byte];
  if (byte == 127) return '^';
  if (byte < 128) return static_cast<char>(byte);
  return HIGH_ASCII[byte - 128];
}

size_t cp437_shown(uint8_t byte, bool utf8, char out[4]) {
  if (byte < 0x20 || byte == 0x7F) {
    out[0] = '?';
  } else if (byte < 0x80) {
    out[0] = static_cast<char>(byte);
  } else if (utf8) {
    return cp437_utf8(byte, out);
  } else {
    out[0] = cp437_ascii(byte);
  }
  return 1;
}
