#include "app/settings_forms.h"

#include <cstdio>
#include <cstring>

#include "app/report_names.h"

namespace {

bool is_answer(const char* text) {
  return text[0] != '\0' && text[1] == '\0' && std::strchr("YyNn", text[0]) != nullptr;
}

// As "%d" takes it whole: an optional sign and at least one digit.
bool is_number(const char* text) {
  if (*text == '+' || *text == '-') ++text;
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The TriBBS colour code the display report's own texts use: @X and two
// hexadecimal digits, background then foreground.
bool is_colour_code(const char* text) {
  return text[0] == '@' && text[1] == 'X' && is_hex(text[2]) && is_hex(text[3]) && text[4] == '\0';
}

bool is_named_file(const char* text) {
  return is_dos_name(text) && std::strchr(text, '.') != nullptr && !is_number(text);
}

// What is taken when the value has not its line's form (2 and 6 as the DOS
// program takes any other answer); null where another check already stops
// the run or a notice of the scan names the line.
const char* wrong_form_outcome(int value) {
  switch (value) {
    case 1: return "it is taken as the BBS directory";
    case 2: return "the messages are posted public";
    case 6: return "the display report is not moved";
    case 7:
    case 8: return "it goes into the display report as it is";
    default: return nullptr;  // numbers: the scan's notice; 5: the name's refusal
  }
}

// A copy of line `line` (from 1) of text without its leading and trailing
// white space, cut to out_size - 1. Lines end at LF, CR or CR LF.
void line_text(const char* text, size_t length, int line, char* out, size_t out_size) {
  size_t at = 0;
  for (int n = 1; n < line && at < length; ++at) {
    if (text[at] == '\r' && at + 1 < length && text[at + 1] == '\n') ++at;
    if (text[at] == '\n' || text[at] == '\r') ++n;
  }
  size_t end = at;
  while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (at < end && space(text[at])) ++at;
  while (end > at && space(text[end - 1])) --end;
  size_t n = end - at < out_size - 1 ? end - at : out_size - 1;
  std::memcpy(out, text + at, n);
  out[n] = '\0';
}

// At most 24 characters, "..." standing for the rest.
void shortened(char* out, size_t out_size, const char* text) {
  if (std::strlen(text) <= 24)
    std::snprintf(out, out_size, "%s", text);
  else
    std::snprintf(out, out_size, "%.21s...", text);
}

void add_notice(SETTINGS_NOTICES& notices, const char* text) {
  if (notices.count < SETTINGS_NOTICES_KEPT)
    std::snprintf(notices.line[notices.count], sizeof notices.line[0], "%s", text);
  ++notices.count;
}

void add_line_missing(SETTINGS_NOTICES& notices, UNFIT_KIND kind, int line, int value,
                      const char* holds) {
  if (notices.unfit_count >= int(sizeof notices.unfit / sizeof notices.unfit[0])) return;
  SETTINGS_UNFIT& unfit = notices.unfit[notices.unfit_count++];
  unfit = SETTINGS_UNFIT{};
  unfit.kind = kind;
  unfit.line = line;
  unfit.value = value;
  shortened(unfit.holds, sizeof unfit.holds, holds);
}

}  // namespace

bool fits_setting_form(int value, const char* text) {
  switch (value) {
    case 1: return text[0] != '\0' && !is_answer(text) && !is_number(text) && !is_colour_code(text);
    case 2:
    case 6: return is_answer(text);
    case 3:
    case 4: return is_number(text);
    case 5: return is_dos_name(text);
    case 7:
    case 8: return is_colour_code(text);
    default: return false;
  }
}

bool plainly_setting_form(int value, const char* text) {
  switch (value) {
    case 5: return is_named_file(text);
    case 1: return false;  // a word is a path only for want of another form
    default: return fits_setting_form(value, text);
  }
}

const char* setting_form_words(int value) {
  switch (value) {
    case 1: return "a path such as C:\\TRIBBS";
    case 2:
    case 6: return "Y or N";
    case 3:
    case 4: return "a number";
    case 5: return "a DOS file name such as ANNIV.BBS";
    case 7: return "a colour code such as @X0E";
    case 8: return "a colour code such as @X0B";
    default: return "a value";
  }
}

void judge_setting_forms(const char* text, size_t length,
                         const SETTING_SEEN (&seen)[SETTINGS_VALUES], SETTINGS_NOTICES& notices) {
  int previous_line = 0;
  for (int value = 1; value <= SETTINGS_VALUES; ++value) {
    const SETTING_SEEN& s = seen[value - 1];
    if (s.line == 0) {
      // The file ended: this value and those after it are missing.
      if (previous_line == 0)
        add_line_missing(notices, UNFIT_KIND::no_settings, 1, 1, "");
      else
        add_line_missing(notices, UNFIT_KIND::line_missing, previous_line + 1, value, "");
      return;
    }
    // A value that starts its line is judged by what the line holds; one that
    // took the rest of a line was named by the scan's notice of that line.
    const bool starts_line = s.line != previous_line;
    previous_line = s.line;
    if (!starts_line) continue;
    char holds[SCAN_LINE_CHARS + 1];
    line_text(text, length, s.line, holds, sizeof holds);
    if (value < SETTINGS_VALUES && !fits_setting_form(value, holds) &&
        plainly_setting_form(value + 1, holds)) {
      add_line_missing(notices, UNFIT_KIND::line_missing, s.line, value, holds);
      return;
    }
    const char* outcome = wrong_form_outcome(value);
    if (outcome == nullptr || !s.stored || std::strcmp(holds, s.text) != 0 ||
        fits_setting_form(value, holds))
      continue;
    char shown[40], notice[256];
    shortened(shown, sizeof shown, holds);
    std::snprintf(notice, sizeof notice,
                  "GLIMRA.CFG line %d holds `%s`, where the %s should be %s: %s", s.line, shown,
                  settings_value_name(value), setting_form_words(value), outcome);
    add_notice(notices, notice);
  }
}
