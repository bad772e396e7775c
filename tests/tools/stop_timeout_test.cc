// systemd sends SIGKILL when a stop outlasts TimeoutStopSec: the unit must
// give the finish after a stop as long as the program counts on, and the
// guide must say what each stop signal does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/stop_signals.h"
#include "tools/examples.h"

namespace {

// systemd's time span in seconds, for the forms a unit would use here
// ("60", "60s", "2min", "1min 30s"); -1 for anything else.
long seconds_of(const std::string& span) {
  long total = 0;
  size_t at = 0;
  bool any = false;
  while (at < span.size()) {
    while (at < span.size() && span[at] == ' ') ++at;
    if (at == span.size()) break;
    char* end = nullptr;
    const long number = std::strtol(span.c_str() + at, &end, 10);
    if (end == span.c_str() + at) return -1;
    at = size_t(end - span.c_str());
    std::string unit;
    while (at < span.size() && std::isalpha(static_cast<unsigned char>(span[at]))) unit += span[at++];
    if (unit.empty() || unit == "s" || unit == "sec") total += number;
    else if (unit == "min" || unit == "m") total += number * 60;
    else return -1;
    any = true;
  }
  return any ? total : -1;
}

TEST(StopTimeout, TheServiceUnitCoversTheFinish) {
  EXPECT_EQ(seconds_of("1min 30s"), 90);  // the reader itself
  const std::string unit = source_file("packaging/glimra.service.in");
  const std::string timeout = unit_value(unit, "TimeoutStopSec");
  ASSERT_NE(timeout, "") << "no TimeoutStopSec: systemd's 90 s default is not the program's";
  EXPECT_GE(seconds_of(timeout), STOP_FINISH_SECONDS) << timeout;
  // glimra(1) shows the unit and names the figure.
  const std::string page = source_file("docs/glimra.1");
  EXPECT_NE(roff_block(page, "unit: glimra.service").find("TimeoutStopSec=" + timeout),
            std::string::npos);
  EXPECT_NE(page.find("given " + std::to_string(STOP_FINISH_SECONDS) + " seconds"),
            std::string::npos);
}

TEST(StopTimeout, TheManPageSaysEachSignalsEffect) {
  const std::string page = source_file("docs/glimra.1");
  const size_t section = page.find(".SH SIGNALS");
  ASSERT_NE(section, std::string::npos);
  const std::string text = page.substr(section, page.find(".SH", section + 1) - section);
  for (const char* name : {"SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT", "SIGALRM", "Ctrl+Break"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
}

}  // namespace
