/*
 * Turns two environment values into the CP437 names kept in RunContext, and separately looks for
 * bytes that do not fit the locale. load_identity fills both names first, then tests the raw
 * values; a notice changes nothing in the name already stored.
 */
#include "app/identity.h"

#include <cstdio>
#include <cstring>

#include "platform/env_notices.h"
#include "platform/host.h"
#include "platform/locale_utf8.h"
#include "platform/utf8_to_cp437.h"

void identity_text(char* out, size_t out_size, const char* value, const char* fallback,
                   CP437_LOSSES* lost) {
  // The field's width counts CP437 characters, so the cut comes after the
  // conversion. Trailing blanks go on every host: systemd's environment file
  // drops them, Windows' "set NAME=value " keeps them.
  size_t n = line_to_cp437(value, out, out_size, lost);
  while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\t')) out[--n] = '\0';
  // Tested only after the trim, so a value of nothing but blanks also gets the default, which is
  // copied byte for byte without conversion.
  if (n > 0) return;
  n = std::strlen(fallback);
  if (n > out_size - 1) n = out_size - 1;
  std::memcpy(out, fallback, n);
  out[n] = '\0';
}

bool identity_notice(const char* variable, const char* value, bool utf8_locale, char* out,
                     size_t out_size) {
  if (!utf8_locale || value == nullptr) return false;
  const size_t line = std::strcspn(value, "\r\n");
  // The value line means no high byte was found, so plain ASCII gives no notice. In "J\xF6rg"
  // first_high is 1, reported as character 2.
  size_t first_high = line;
  for (size_t i = 0; i < line && first_high == line; ++i)
    if (static_cast<unsigned char>(value[i]) >= 0x80) first_high = i;
  if (first_high == line || is_utf8_text(value, line)) return false;
  std::snprintf(out, out_size,
                "%s is not UTF-8, though the locale is (byte 0x%02X at character %zu): its bytes "
                "are taken as code page 437; write it in UTF-8 to have the letters you see",
                variable, static_cast<unsigned char>(value[first_high]), first_high + 1);
  return true;
}

void load_identity(RunContext& run) {
  identity_text(run.sysop_name, sizeof run.sysop_name, env_text("GLIMRA_SYSOP"), "Joe Sysop");
  identity_text(run.bbs_name, sizeof run.bbs_name, env_text("GLIMRA_BBS"), "Unnamed BBS");
  for (const char* variable : {"GLIMRA_SYSOP", "GLIMRA_BBS"}) {
    char notice[200];
    if (identity_notice(variable, env_text(variable), locale_is_utf8(), notice, sizeof notice))
      env_notice(notice);
  }
}
