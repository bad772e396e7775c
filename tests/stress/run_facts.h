// What a run is checked against: the settings, the message text and the month
// as the BBS's own files give them, and the BBS before the run.
#pragma once

#include <strings.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "stress/bbs_snapshot.h"

namespace stress {

struct SETTINGS {
  int conference = 0, new_level = 0;
  bool private_messages = false;
};

inline SETTINGS read_settings(const BBS& bbs) {
  std::istringstream in(read_file(bbs.glimra + "/GLIMRA.CFG"));
  std::vector<std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) values.push_back(line.substr(start));
  }
  SETTINGS s;
  if (values.size() >= 4) {
    s.private_messages = values[1] == "Y" || values[1] == "y";
    s.conference = std::atoi(values[2].c_str());
    s.new_level = std::atoi(values[3].c_str());
  }
  return s;
}

// The message text as it is stored: each line of GLIMRA.TXT and a CR.
inline std::string stored_body(const BBS& bbs) {
  std::string file = read_file(bbs.glimra + "/GLIMRA.TXT");
  size_t eof = file.find('\x1a');
  if (eof != std::string::npos) file.resize(eof);
  std::string body, line;
  int lines = 0;
  auto add = [&](std::string l) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty()) l = " ";
    body += l + "\r";
    ++lines;
  };
  std::istringstream in(file);
  while (std::getline(in, line) && lines < 200) add(line);
  return body;
}

struct CALENDAR {
  int month = 0;
  int year = 0;  // four digits
  std::string next_month_date;  // MM/01/YY
};

// The month of a local time (of a clock faked for the child, say).
inline CALENDAR calendar_at(time_t t) {
  struct tm local;
  localtime_r(&t, &local);
  CALENDAR c;
  c.month = local.tm_mon + 1;
  c.year = local.tm_year + 1900;
  int next = c.month == 12 ? 1 : c.month + 1;
  int year = (local.tm_year + 1900 + (c.month == 12 ? 1 : 0)) % 100;
  char text[32];
  std::snprintf(text, sizeof text, "%02d/01/%02d", next % 100, year % 100);
  c.next_month_date = text;
  return c;
}

inline CALENDAR calendar_now() { return calendar_at(time(nullptr)); }

// What a run is checked against: the BBS before it, its settings and month.
struct RUN_FACTS {
  SNAPSHOT before;
  SETTINGS settings;
  CALENDAR calendar;
  std::string sysop = "Joe Sysop";
  std::string subject = "Happy Anniversary From:---> Unnamed BBS";
  std::string body;                  // the stored text, without its NUL
  std::vector<USER> users;           // as before the run
  std::set<int> anniversary;         // user numbers
  int sysop_number = 0;
  int conference_count = 0;

  explicit RUN_FACTS(const BBS& bbs) : RUN_FACTS(bbs, calendar_now()) {}
  // For runs under a faked clock: the month they run in.
  RUN_FACTS(const BBS& bbs, const CALENDAR& month)
      : before(snapshot(bbs)), settings(read_settings(bbs)), calendar(month),
        body(stored_body(bbs)) {
    users = before.user_list();
    conference_count = before.conferences();
    for (const USER& u : users) {
      if (u.level < settings.new_level && first_call_month(u.first_call) == calendar.month)
        anniversary.insert(u.number);
      if (sysop_number == 0 && strcasecmp(u.name.c_str(), sysop.c_str()) == 0)
        sysop_number = u.number;
    }
  }
  long spm_record(int user, int conference) const {
    return long(user - 1) * conference_count + conference;
  }
  bool is_glimra(const HEADER& h) const { return h.subject == subject; }
};

}  // namespace stress
