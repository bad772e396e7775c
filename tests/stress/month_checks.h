// Whether the month is complete, exactly once, after a start that followed a
// stop: every anniversary user raised once with exactly one message that
// points at its text, no number given twice, the counts never ahead of the
// messages, both reports listing the whole month, nothing left unfinished.
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "stress/bbs_snapshot.h"
#include "stress/run_checks.h"
#include "stress/run_facts.h"
#include "support/support.h"

namespace stress {

// What a complete month may still lack: counts behind the messages, which a
// stop may leave (never ahead, which would count a message nobody can read).
struct SHORTFALL {
  long bbs_total = 0, sender = 0, waiting = 0;
  bool any() const { return bbs_total || sender || waiting; }
};

// How many lines of a report list the user: his name at the line's start
// (after the display report's colour codes) and his number as a word.
inline int lines_listing(const std::string& report, const USER& u) {
  std::istringstream lines(report);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    size_t at = 0;
    while (line.compare(at, 2, "@X") == 0 && line.size() >= at + 4) at += 4;
    if (line.compare(at, u.name.size() + 1, u.name + " ") != 0) continue;
    if ((line + " ").find(" " + str(u.number) + " ", at + u.name.size()) != std::string::npos) ++count;
  }
  return count;
}

// The settings' display file name (line 5 of GLIMRA.CFG).
inline std::string display_file_name(const BBS& bbs) {
  std::istringstream in(read_file(bbs.glimra + "/GLIMRA.CFG"));
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n != 5) continue;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line.substr(line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' '));
  }
  return "";
}

// The month's plain report: MONTH.YY in Glimra's directory.
inline std::string plain_report_path(const BBS& bbs, const CALENDAR& calendar) {
  static const char* const names[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE",
                                      "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  char yy[8];
  std::snprintf(yy, sizeof yy, "%02d", calendar.year % 100);
  return bbs.glimra + "/" + names[calendar.month - 1] + "." + yy;
}

inline void check_report(const RUN_FACTS& facts, const std::string& what, const std::string& path,
                         FAULTS& f) {
  if (!file_present(path)) {
    f.add(what + " is missing");
    return;
  }
  const std::string report = read_file(path);
  const size_t total = report.find("--->");
  std::string figure = total == std::string::npos ? "" : report.substr(total + 4, 12);
  while (figure.compare(0, 2, "@X") == 0 || (!figure.empty() && figure[0] == ' '))
    figure.erase(0, figure[0] == ' ' ? 1 : 4);
  if (std::atol(figure.c_str()) != long(facts.anniversary.size()))
    f.add(what + " gives the total \"" + figure.substr(0, figure.find('\r')) + "\", not " +
          str(long(facts.anniversary.size())));
  for (const USER& u : facts.users) {
    const int n = lines_listing(report, u);
    const int want = facts.anniversary.count(u.number) ? 1 : 0;
    if (n != want)
      f.add(what + " lists user " + str(u.number) + " (" + u.name + ") " + str(n) + " time(s), expected " +
            str(want));
  }
}

// The month after a start on what a stop left: faults in `f`, what the counts
// lack in the result.
inline SHORTFALL check_month_done(const RUN_FACTS& facts, const BBS& bbs, FAULTS& f) {
  SHORTFALL shortfall;
  const SNAPSHOT now = snapshot(bbs);
  const SNAPSHOT& before = facts.before;
  const int conference = facts.settings.conference;
  check_record_files(before, now, f);
  check_message_files(now, f, false);
  if (!f.empty()) return shortfall;

  // Messages: the ones there before kept, glimra's after them, one a user.
  const std::vector<HEADER> old_headers = before.headers(conference), headers = now.headers(conference);
  long posted = 0;
  std::map<std::string, int> messaged;
  int32_t highest = before.last_number(conference);
  for (size_t i = 0; i < headers.size(); ++i) {
    const HEADER& h = headers[i];
    highest = std::max(highest, h.number);
    if (i < old_headers.size()) {
      if (h.number != old_headers[i].number || h.subject != old_headers[i].subject)
        f.add("conference " + str(conference) + " record " + str(h.record) + " is no longer the message it was");
      continue;
    }
    if (!facts.is_glimra(h)) {
      f.add("conference " + str(conference) + " record " + str(h.record) + " (\"" + h.subject +
            "\") is not glimra's");
      continue;
    }
    check_header(facts, now, conference, h, f);
    ++messaged[h.to];
    ++posted;
  }
  if (now.last_number(conference) < highest)
    f.add("conference " + str(conference) + ": last_message_number " + str(now.last_number(conference)) +
          " is behind message number " + str(highest) + ": the next message would take a number again");
  for (int c = 1; c <= now.conferences(); ++c)
    if (c != conference && (now.hdr.count(c) != before.hdr.count(c) || (now.hdr.count(c) && now.hdr.at(c) != before.hdr.at(c))))
      f.add("conference " + str(c) + ": its headers changed");

  // Users: the anniversary ones raised with one message each, nobody else changed.
  const std::vector<USER> users = now.user_list();
  for (const USER& u : facts.users) {
    const USER& a = users[size_t(u.number - 1)];
    const std::string who = "user " + str(u.number) + " (" + u.name + "): ";
    const bool selected = facts.anniversary.count(u.number) != 0;
    const int want_level = selected ? facts.settings.new_level : u.level;
    const std::string want_date = selected ? facts.calendar.next_month_date : u.level_date;
    if (a.level != want_level || a.level_date != want_date)
      f.add(who + "level " + str(a.level) + " " + a.level_date + ", expected " + str(want_level) + " " + want_date);
    const int messages = messaged.count(u.name) ? messaged.at(u.name) : 0;
    if (messages != (selected ? 1 : 0))
      f.add(who + str(messages) + " message(s) from glimra, expected " + str(selected ? 1 : 0));
    const size_t at = size_t(u.number - 1) * 1024;
    for (size_t b = 0; b < 1024; ++b)
      if (!user_byte_may_change(b) && before.users[at + b] != now.users[at + b]) {
        f.add(who + "byte " + str(long(b)) + " changed");
        break;
      }
    if (u.number == facts.sysop_number) {
      const long added = long(a.posted) - long(u.posted);
      if (added > posted || added < 0)
        f.add(who + "messages_posted grew by " + str(added) + " for " + str(posted) + " message(s)");
      else shortfall.sender = posted - added;
    } else if (a.posted != u.posted) {
      f.add(who + "messages_posted changed");
    }
  }

  const long total_added = long(now.messages_posted()) - long(before.messages_posted());
  if (total_added > posted || total_added < 0)
    f.add("SYSDAT1.DAT messages_posted grew by " + str(total_added) + " for " + str(posted) + " message(s)");
  else shortfall.bbs_total = posted - total_added;
  for (long r = 1; r * 13 <= long(now.spm.size()); ++r) {
    const long d = long(now.waiting(r)) - long(before.waiting(r));
    const int u = int((r - 1) / facts.conference_count + 1);
    const bool his = (r - 1) % facts.conference_count + 1 == conference && facts.anniversary.count(u);
    if (d < 0 || d > (his ? 1 : 0))
      f.add("USERS.SPM record " + str(r) + " (user " + str(u) + "): messages_waiting changed by " + str(d));
    else if (his && d == 0)
      ++shortfall.waiting;
  }

  check_report(facts, "the plain report", plain_report_path(bbs, facts.calendar), f);
  const std::string display = display_file_name(bbs);
  check_report(facts, "the display report DISPLAY/" + display, bbs.tribbs + "/DISPLAY/" + display, f);
  if (file_present(bbs.glimra + "/" + display))
    f.add("the display report is still in Glimra's directory, not moved");
  if (read_file(bbs.glimra + "/GLIMRA.DAT") != str(facts.calendar.month))
    f.add("GLIMRA.DAT holds \"" + read_file(bbs.glimra + "/GLIMRA.DAT") + "\", not this month");
  if (file_present(bbs.glimra + "/GLIMRA.JNL")) f.add("the journal GLIMRA.JNL is still there");
  return shortfall;
}

}  // namespace stress
