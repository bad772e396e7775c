// Pauses. A scheduled run or a test sets GLIMRA_PAUSE_SCALE=0 and must then
// make no sleeping call and read no clock: under a frozen fake clock a wait
// for a deadline would never end.
#include "platform/pause.h"

#include <cstdlib>
#include <cstring>

#include "platform/env_notices.h"
#include "platform/host.h"
#include "platform/host_clock.h"
#include "platform/stop_signals.h"

namespace {

// Beyond this a pause is surely a mistake; it also keeps the sums finite.
constexpr double MAX_SCALE = 1e6;
constexpr double MAX_MILLISECONDS = 86400.0 * 1000.0;

double scale = 1;
bool scale_read = false;

void warn_bad_scale(const char* text) {
  // The value is outside input: shown with its control bytes made harmless.
  char line[160] = "GLIMRA_PAUSE_SCALE=\"";
  size_t used = strlen(line);
  for (size_t i = 0; text[i] != '\0' && i < 40; ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    line[used++] = (byte >= 32 && byte < 127) ? static_cast<char>(byte) : '?';
  }
  line[used] = '\0';
  strcat(line, "\" is not a non-negative number; pauses keep their full length");
  env_notice(line);
}

// `cut_by_stop`: a wait for another program, which a stop ends at once even
// while stops are held; a console pause keeps its length.
void sleep_milliseconds(double milliseconds, bool cut_by_stop) {
  if (!(milliseconds > 0)) return;
  if (milliseconds > MAX_MILLISECONDS) milliseconds = MAX_MILLISECONDS;
  int64_t nanoseconds = static_cast<int64_t>(milliseconds * 1e6);
  if (nanoseconds <= 0) return;
  // A relative wait that resumes with what is left after a signal, unless
  // the signal stops the run.
  while (host_sleep(nanoseconds) == SLEEP::interrupted) {
    stop_point();
    if (cut_by_stop && stop_cuts_waits()) return;
  }
}

}  // namespace

bool parse_pause_scale(const char* text, double* result) {
  if (text == nullptr) return false;
  double value = 0;
  double place = 0;  // 0 before the point, then 0.1, 0.01, ...
  bool digits = false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits = true;
      if (place == 0) {
        value = value * 10 + (*p - '0');
        if (value > MAX_SCALE) return false;
      } else {
        value += (*p - '0') * place;
        place /= 10;
      }
    } else if (*p == '.' && place == 0) {
      place = 0.1;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  *result = value;
  return true;
}

double pause_scale() {
  if (!scale_read) {
    scale_read = true;
    const char* text = env_text("GLIMRA_PAUSE_SCALE");
    double value = 1;
    if (text != nullptr && text[0] != '\0') {
      if (parse_pause_scale(text, &value)) {
        scale = value;
      } else {
        warn_bad_scale(text);
      }
    }
  }
  return scale;
}

void scaled_pause(int milliseconds) {
  stop_point();
  if (milliseconds <= 0) return;
  double factor = pause_scale();
  if (factor == 0) return;
  sleep_milliseconds(milliseconds * factor, false);
}

void plain_sleep(int milliseconds) {
  stop_point();
  if (milliseconds <= 0 || stop_cuts_waits()) return;
  sleep_milliseconds(milliseconds, true);
}
