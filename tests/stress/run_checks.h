// Checks of the BBS's files after a run: each fault found is put in words.
#pragma once

#include <cctype>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "stress/bbs_snapshot.h"
#include "stress/node_reports.h"
#include "stress/run_facts.h"
#include "support/support.h"

namespace stress {

// Collects failures in words, and keeps the first ones for the message.
struct FAULTS {
  std::vector<std::string> list;
  long count = 0;
  void add(const std::string& what) {
    // The count rises for each fault but only the first 30 are stored, so a run with 500 faults
    // reports "500 fault(s)" above 30 lines. Deciding by the count keeps the verdict independent
    // of that cap.
    if (++count <= 30) list.push_back(what);
  }
  bool empty() const { return count == 0; }
  std::string str() const {
    std::string s = std::to_string(count) + " fault(s):\n";
    for (const auto& f : list) s += "  " + f + "\n";
    return s;
  }
};

inline std::string str(long v) { return std::to_string(v); }

// Every header file is whole records, numbers are unique and rising in
// header order, every text lies inside its file, ends with its NUL and holds
// none before it, and no two texts overlap. With `no_gaps`, the texts fill
// the file exactly (nothing appended without a header).
inline void check_message_files(const SNAPSHOT& s, FAULTS& f, bool no_gaps) {
  for (int c = 1; c <= s.conferences(); ++c) {
    // A conference with no header file in the snapshot skips the size check here.
    auto h = s.hdr.find(c);
    if (h != s.hdr.end() && h->second.size() % 1024 != 0)
      f.add("conference " + str(c) + ": header file of " + str(long(h->second.size())) +
            " bytes is not whole records");
    std::vector<HEADER> headers = s.headers(c);
    // Stands in for a text file the snapshot lacks. It is declared outside the expression because
    // txt is a reference and needs something that lives as long. Against zero bytes, any header of
    // such a conference is then reported as lying outside the text.
    const std::string empty;
    auto t = s.txt.find(c);
    const std::string& txt = t == s.txt.end() ? empty : t->second;
    // Equal numbers fail as well as falling ones, so two writers that took the same number show up
    // here.
    for (size_t i = 1; i < headers.size(); ++i)
      if (headers[i].number <= headers[i - 1].number)
        f.add("conference " + str(c) + ": record " + str(headers[i].record) + " (\"" +
              headers[i].subject + "\") has number " + str(headers[i].number) + " after " +
              str(headers[i - 1].number) + " (\"" + headers[i - 1].subject + "\")");
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const HEADER& x : headers) {
      // Summed in 64 bits, so a huge offset plus a length cannot wrap round and seem to lie inside
      // the file.
      const uint64_t end = uint64_t(x.text_offset) + x.text_length;
      // A zero length must be caught here too: the checks below read txt[end - 1], which would
      // then be a byte before the text, or before the file for offset 0.
      if (x.text_length == 0 || end > txt.size()) {
        f.add("conference " + str(c) + " record " + str(x.record) + ": text " +
              str(x.text_offset) + "+" + str(x.text_length) + " outside the text file of " +
              str(long(txt.size())));
        continue;
      }
      // The first NUL at or after the text's start has to be its last byte. For offset 100 and
      // length 20, end is 120 and that NUL must be at 119.
      if (txt[end - 1] != '\0')
        f.add("conference " + str(c) + " record " + str(x.record) + ": text not ended by NUL");
      else if (txt.find('\0', x.text_offset) != end - 1)
        f.add("conference " + str(c) + " record " + str(x.record) + ": NUL inside the text");
      spans.push_back({x.text_offset, end});
    }
    // Once sorted by start, comparing neighbours is enough to find that there is an overlap,
    // though not to list every pair: 0-50, 10-20 and 30-40 give one fault, for the first two.
    std::sort(spans.begin(), spans.end());
    uint64_t covered = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
      if (i > 0 && spans[i].first < spans[i - 1].second)
        f.add("conference " + str(c) + ": texts at " + str(long(spans[i - 1].first)) + " and " +
              str(long(spans[i].first)) + " overlap");
      covered += spans[i].second - spans[i].first;
    }
    // The sum equals the file size only if there is no gap, given that overlaps, which count bytes
    // twice, have been reported above. A text skipped as outside the file is not in the sum, so it
    // can bring this fault as well.
    if (no_gaps && covered != txt.size())
      f.add("conference " + str(c) + ": headers cover " + str(long(covered)) + " of the " +
            str(long(txt.size())) + " text bytes");
  }
}

// Sizes of the record files stay whole records, and those nothing appends
// to keep their size.
inline void check_record_files(const SNAPSHOT& before, const SNAPSHOT& after, FAULTS& f) {
  // In each row a is the file before the run, b the file after it, and size the length of one
  // record.
  struct { const char* name; const std::string *a, *b; size_t size; } files[] = {
      {"USERS.DAT", &before.users, &after.users, 1024},
      {"USERS.SPM", &before.spm, &after.spm, 13},
      {"SYSDAT1.DAT", &before.sysdat1, &after.sysdat1, 4096},
      {"MCONF.DAT", &before.mconf, &after.mconf, 1024},
  };
  for (const auto& file : files) {
    if (file.b->size() != file.a->size())
      f.add(std::string(file.name) + " changed size from " + str(long(file.a->size())) + " to " +
            str(long(file.b->size())));
    if (file.b->size() % file.size != 0)
      f.add(std::string(file.name) + " is not whole records");
  }
}

// Bytes of a user record that a run or a node may change: level_date,
// level, messages_posted.
inline bool user_byte_may_change(size_t at) {
  // The ranges are half-open: bytes 382 to 390, 408 to 409 and 448 to 451.
  return (at >= 382 && at < 391) || (at >= 408 && at < 410) || (at >= 448 && at < 452);
}

// The anniversary users listed in the plain report (MONTH.YY) of the last run.
inline std::set<int> listed_users(const RUN_FACTS& facts, const BBS& bbs) {
  std::set<int> listed;
  for (const auto& entry : std::filesystem::directory_iterator(bbs.glimra)) {
    const std::string name = entry.path().filename().string();
    const size_t dot = name.find('.');
    // Keeps names with exactly two characters after the first dot, the first of them a digit:
    // MAY.96 has its dot at 3 and a size of 6, while GLIMRA.CFG is one character too long. Every
    // file that fits is read, so the result joins the users of all of them.
    if (dot == std::string::npos || name.size() != dot + 3 || !isdigit(name[dot + 1])) continue;
    std::istringstream lines(read_file(entry.path().string()));
    std::string line;
    while (std::getline(lines, line))
      for (int u : facts.anniversary) {
        const std::string& user = facts.users[size_t(u - 1)].name;
        // The name must open the line and the number must stand between spaces, so user 12 is not
        // taken for listed by a line that holds 112.
        if (line.rfind(user + " ", 0) == 0 &&
            line.find(" " + str(u) + " ") != std::string::npos)
          listed.insert(u);
      }
  }
  return listed;
}

// The headers glimra posted, by recipient.
inline std::map<std::string, int> glimra_messages(const RUN_FACTS& facts, const SNAPSHOT& after) {
  // Only the conference in the settings is searched. A recipient without a message has no entry,
  // so callers test count() before at().
  std::map<std::string, int> to;
  for (const HEADER& h : after.headers(facts.settings.conference))
    if (facts.is_glimra(h)) ++to[h.to];
  return to;
}

// A header and its text as glimra writes them, or as a node did.
inline void check_header(const RUN_FACTS& facts, const SNAPSHOT& after, int c, const HEADER& h,
                         FAULTS& f) {
  const std::string where = "conference " + str(c) + " record " + str(h.record) + ": ";
  auto t = after.txt.find(c);
  // Without the whole text there is nothing to compare. check_message_files reports such a header,
  // so this returns without a second fault.
  if (t == after.txt.end() || uint64_t(h.text_offset) + h.text_length > t->second.size()) return;
  const std::string stored = t->second.substr(h.text_offset, h.text_length);
  if (h.from_hash != name_hash(h.from) || h.to_hash != name_hash(h.to))
    f.add(where + "name hashes do not match the names");
  if (facts.is_glimra(h)) {
    if (h.from != facts.sysop) f.add(where + "glimra's message is from \"" + h.from + "\"");
    // The NUL is appended as a one-character string because a "\0" literal would count as empty
    // and add nothing.
    if (stored != facts.body + std::string(1, '\0'))
      f.add(where + "glimra's text differs from GLIMRA.TXT");
    // The low bit comes from byte 53 of the conference's 1024-byte record as it was before the
    // run, and private messages add 4: a set bit with private messages on gives 5.
    const uint8_t conf_bit = uint8_t(facts.before.mconf[size_t(c - 1) * 1024 + 53] & 1);
    const uint8_t want = uint8_t(conf_bit | (facts.settings.private_messages ? 4 : 0));
    if (h.flags != want) f.add(where + "flags " + str(h.flags) + ", not " + str(want));
    // Checks the length and the separators only, as in "05/15/96 10:00"; the digits are not looked
    // at.
    if (h.date_time.size() != 14 || h.date_time[2] != '/' || h.date_time[5] != '/' ||
        h.date_time[8] != ' ' || h.date_time[11] != ':')
      f.add(where + "date and time \"" + h.date_time + "\"");
  } else if (h.subject.rfind("Node ", 0) == 0) {
    // A node's text opens with its own subject and a carriage return, so a header that points at
    // another message's text is noticed.
    if (stored.rfind(h.subject + "\r", 0) != 0)
      f.add(where + "the text is not the one node posted (\"" + stored.substr(0, 30) + "\")");
  }
}

// After a complete run among nodes: every count is its start plus what every
// process added, every anniversary user was raised once and messaged once,
// nobody else was changed but by the nodes.
inline void check_complete_run(const RUN_FACTS& facts, const SNAPSHOT& after,
                               const INCREMENTS& nodes, FAULTS& f) {
  const SNAPSHOT& before = facts.before;
  const int conference = facts.settings.conference;
  const long anniversaries = long(facts.anniversary.size());
  check_record_files(before, after, f);
  // Gaps count as faults here because the run was complete: text without a header would be a
  // posting left half done.
  check_message_files(after, f, true);
  if (!f.empty()) return;  // the rest reads records at offsets that must exist

  for (int c = 1; c <= after.conferences(); ++c) {
    const long added = (nodes.posts.count(c) ? nodes.posts.at(c) : 0) +
                       (c == conference ? anniversaries : 0);
    const long want_last = long(before.last_number(c)) + added;
    if (after.last_number(c) != want_last)
      f.add("conference " + str(c) + ": last_message_number " + str(after.last_number(c)) +
            ", expected " + str(want_last));
    std::vector<HEADER> old_headers = before.headers(c), headers = after.headers(c);
    if (long(headers.size()) != long(old_headers.size()) + added)
      f.add("conference " + str(c) + ": " + str(long(headers.size())) + " headers, expected " +
            str(long(old_headers.size()) + added));
    for (size_t i = old_headers.size(); i < headers.size(); ++i) {
      // The number follows from the position: if the last one before the run was 120, the first
      // new header must have 121 and the second 122. The loop stops at the first mismatch, since
      // one slip would shift all that follow.
      const int32_t want = before.last_number(c) + int32_t(i - old_headers.size()) + 1;
      if (headers[i].number != want) {
        f.add("conference " + str(c) + ": record " + str(headers[i].record) + " has number " +
              str(headers[i].number) + ", expected " + str(want));
        break;
      }
    }
    for (const HEADER& h : headers) check_header(facts, after, c, h, f);
    const size_t mc = size_t(c - 1) * 1024;
    // Bytes 47 to 50 are exempt; the rest of the record must be as it was. One fault per
    // conference is enough to show the damage.
    for (size_t b = 0; b < 1024; ++b)
      if ((b < 47 || b >= 51) && before.mconf[mc + b] != after.mconf[mc + b]) {
        f.add("conference " + str(c) + ": MCONF.DAT byte " + str(long(b)) + " changed");
        break;
      }
  }

  // Narrowed to 16 bits like the stored count, so the expectation wraps with it: 32760 plus 10
  // postings is expected as -32766.
  const int16_t want_posted =
      int16_t(before.messages_posted() + nodes.sysdat1 + anniversaries);
  if (after.messages_posted() != want_posted)
    f.add("SYSDAT1.DAT messages_posted " + str(after.messages_posted()) + ", expected " +
          str(want_posted) + " (start " + str(before.messages_posted()) + ", nodes " +
          str(nodes.sysdat1) + ", glimra " + str(anniversaries) + ")");
  for (size_t b = 0; b < before.sysdat1.size(); ++b)
    if ((b < 1431 || b >= 1433) && before.sysdat1[b] != after.sysdat1[b]) {
      f.add("SYSDAT1.DAT byte " + str(long(b)) + " changed");
      break;
    }

  std::map<std::string, int> messaged = glimra_messages(facts, after);
  std::vector<USER> now = after.user_list();
  for (const USER& u : facts.users) {
    const USER& a = now[size_t(u.number - 1)];
    const bool raised = facts.anniversary.count(u.number) != 0;
    const std::string who = "user " + str(u.number) + " (" + u.name + "): ";
    // The sysop is the sender of glimra's messages, so his count also grows by one for each
    // anniversary user, on top of what he posted through nodes.
    uint32_t want_posted_by = u.posted + uint32_t(nodes.posted.count(u.number) ? nodes.posted.at(u.number) : 0);
    if (u.number == facts.sysop_number) want_posted_by += uint32_t(anniversaries);
    if (a.posted != want_posted_by)
      f.add(who + "messages_posted " + str(long(a.posted)) + ", expected " + str(long(want_posted_by)));
    // A raised user must hold exactly the new level, whatever nodes added to his; for the others
    // the nodes' changes are added to the starting level, in 16 bits.
    const int want_level = raised ? facts.settings.new_level
                                  : int(int16_t(u.level + (nodes.level.count(u.number) ? nodes.level.at(u.number) : 0)));
    if (a.level != want_level)
      f.add(who + "level " + str(a.level) + ", expected " + str(want_level));
    const std::string want_date = raised ? facts.calendar.next_month_date : u.level_date;
    if (a.level_date != want_date)
      f.add(who + "level date " + a.level_date + ", expected " + want_date);
    const int messages = messaged.count(u.name) ? messaged.at(u.name) : 0;
    if (messages != (raised ? 1 : 0))
      f.add(who + str(messages) + " message(s) from glimra, expected " + str(raised ? 1 : 0));
    const size_t at = size_t(u.number - 1) * 1024;
    for (size_t b = 0; b < 1024; ++b)
      if (!user_byte_may_change(b) && before.users[at + b] != after.users[at + b]) {
        f.add(who + "byte " + str(long(b)) + " changed");
        break;
      }
  }

  // Starts from what the nodes added and gives each anniversary user one more waiting message in
  // the run's conference. Records absent from the map are expected unchanged.
  std::map<long, long> waiting_added = nodes.waiting;
  for (int u : facts.anniversary) ++waiting_added[facts.spm_record(u, conference)];
  // Records count from 1 and run through all conferences of a user before the next user: with 3
  // conferences, record 5 is user 2, conference 2.
  for (long r = 1; r * 13 <= long(after.spm.size()); ++r) {
    const long added = waiting_added.count(r) ? waiting_added.at(r) : 0;
    const int16_t want = int16_t(before.waiting(r) + added);
    if (after.waiting(r) != want)
      f.add("USERS.SPM record " + str(r) + " (user " + str((r - 1) / facts.conference_count + 1) +
            ", conference " + str((r - 1) % facts.conference_count + 1) + "): messages_waiting " +
            str(after.waiting(r)) + ", expected " + str(want));
    const size_t at = size_t(r - 1) * 13;
    // Bytes 8 and 9 are the waiting count, compared above. Byte 12 may stay or lose all but its
    // two lowest bits: 7 may become 3, but not 5.
    if (before.spm.compare(at, 8, after.spm, at, 8) != 0 ||
        before.spm.compare(at + 10, 2, after.spm, at + 10, 2) != 0 ||
        (after.spm[at + 12] != before.spm[at + 12] && after.spm[at + 12] != (before.spm[at + 12] & 3)))
      f.add("USERS.SPM record " + str(r) + ": bytes outside messages_waiting changed");
  }
}

}  // namespace stress
