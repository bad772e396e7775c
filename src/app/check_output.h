// glimra --check's two forms of one report: plain UTF-8 text, one section a
// step, and one JSON object (docs/glimra-check.schema.json; "schema" says which).
#pragma once

#include <string>

#include "app/check_report.h"

// Whether the check ends with exit code 0: no problem, and with --strict no
// warning either.
bool check_passed(const CHECK_REPORT& report);

std::string check_text(const CHECK_REPORT& report);
std::string check_json(const CHECK_REPORT& report);

// The BBS's text (CP437) as UTF-8, control bytes as '?'.
std::string cp437_to_utf8(const std::string& text);
