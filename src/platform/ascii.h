// ASCII case and two-digit fields, as the BBS writes them. Only a-z and A-Z
// change case: bytes from 128 up belong to the code page (or to UTF-8) and
// stay as they are, so an accented letter matches only itself here.
#pragma once

constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The last two decimal digits of value, 0..99, also for a negative value
// (-1 gives 99, as a year before 2000 counted down would).
constexpr int two_digits(int value) { return ((value % 100) + 100) % 100; }
