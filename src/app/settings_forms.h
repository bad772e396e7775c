// What each line of GLIMRA.CFG should hold, and the judging of a whole file
// against it: a value of the wrong form is a notice; a file whose values
// moved up a line, because one is missing, is unfit to run on.
#pragma once

#include <cstddef>

#include "app/settings.h"
#include "app/text_scan.h"

// True when text has the form of value n's line (1 to 8). Line 1's form is
// any word that has none of the other lines' forms.
bool fits_setting_form(int value, const char* text);
// True when text has, beyond doubt, the form of value n's line: a lone Y or
// N, a number, a DOS name with its extension, a colour code such as @X0E.
// A bare word is beyond doubt nothing.
bool plainly_setting_form(int value, const char* text);
// "Y or N", "a number", ..., as a notice names the form.
const char* setting_form_words(int value);

// What one scan met: where, and what it took.
struct SETTING_SEEN {
  int line = 0;         // line of the value, or of the text a number was not
                        // found in; 0: the file had ended
  bool stored = false;  // the scan took a value (a number beyond 16 bits too)
  char text[SCAN_LINE_CHARS + 1] = {};  // what it took
};

// Adds to notices what the values' forms say: a notice for each value of the
// wrong form, and one unfit entry when the file is evidently short of a line
// (it ends before the last value, or a line holds, beyond doubt, the next
// line's form instead of its own). `text` is the settings text the scans
// read; lines end as the scanner ends them.
void judge_setting_forms(const char* text, size_t length,
                         const SETTING_SEEN (&seen)[SETTINGS_VALUES], SETTINGS_NOTICES& notices);
