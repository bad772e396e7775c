// The one check of what a run (or a failed run and its rerun) did to a BBS:
// every record of every BBS file compared with the tree before. Only the
// fields a run may change have changed, and only as the runs' lines say:
// raised users with one message each, the counts of each message but those a
// line names as left unmade, the conference's counter, new headers and texts.
#pragma once

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "stress/run_checks.h"

namespace stress {

// Every file under TRIBBS but those a run writes, by its path below TRIBBS.
inline std::map<std::string, std::string> untouched_files(const BBS& bbs) {
  static const std::set<std::string> written = {"SYSDAT1.DAT", "MWORK/USERS.DAT",
                                                "MWORK/USERS.SPM", "MWORK/MCONF.DAT"};
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(bbs.tribbs)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().string().substr(bbs.tribbs.size() + 1);
    if (written.count(name) || name.rfind("DISPLAY/", 0) == 0) continue;
    if (std::regex_match(name, std::regex("MWORK/M[0-9]{4}\\.(HDR|TXT)"))) continue;
    files[name] = read_file(entry.path().string());
  }
  return files;
}

// What the lines on standard error say a failed run left undone, user by
// user: a batch's failure names each user it concerns on a line of his own
// (one alone is named in the last line), and the counts left may be any
// posting's, not only the last one's.
enum LEFT_COUNT : unsigned { LEFT_POSTED = 1, LEFT_WAITING = 2, LEFT_TOTAL = 4 };
constexpr unsigned LEFT_ALL = LEFT_POSTED | LEFT_WAITING | LEFT_TOTAL;
struct LEFT_UNDONE {
  std::map<int, unsigned> by_hand;  // user number: the counts of his message left by hand
  std::set<int> deferred;           // users whose counts the next start makes
  std::set<int> maybe_raised;
};

inline LEFT_UNDONE read_left_undone(const std::string& err, const std::string& sysop) {
  LEFT_UNDONE left;
  static const std::regex counts(
      "\\(user ([0-9]+)\\) was raised and sent the message, but it was not counted in: "
      "([^\\n]*?); add 1");
  for (std::sregex_iterator m(err.begin(), err.end(), counts), end; m != end; ++m) {
    const std::string list = (*m)[2];
    unsigned bits = 0;
    if (list.find("the messages posted of " + sysop) != std::string::npos) bits |= LEFT_POSTED;
    if (list.find("the messages waiting of ") != std::string::npos) bits |= LEFT_WAITING;
    if (list.find("the BBS's messages posted") != std::string::npos) bits |= LEFT_TOTAL;
    left.by_hand[std::stoi((*m)[1])] |= bits;
  }
  static const std::regex deferred(
      "\\(user ([0-9]+)\\) was raised and sent the message; its counts were not made yet: "
      "the next start makes them");
  for (std::sregex_iterator m(err.begin(), err.end(), deferred), end; m != end; ++m)
    left.deferred.insert(std::stoi((*m)[1]));
  static const std::regex maybe("\\(user ([0-9]+)\\) may be left at level");
  for (std::sregex_iterator m(err.begin(), err.end(), maybe), end; m != end; ++m)
    left.maybe_raised.insert(std::stoi((*m)[1]));
  return left;
}

// The counts a sequence of runs left unmade, made concrete: the records the
// lines named (each a message's), found from the messages themselves.
struct UNMADE {
  long posted = 0, total = 0;
  std::map<long, long> waiting;  // USERS.SPM record: counts not made
  std::set<int> maybe_raised;
};

// Glimra's new headers in the run's conference, in record order.
inline std::vector<HEADER> new_glimra_headers(const RUN_FACTS& facts, const SNAPSHOT& after) {
  const int c = facts.settings.conference;
  const size_t old = facts.before.headers(c).size();
  std::vector<HEADER> all = after.headers(c), added;
  for (size_t i = old; i < all.size(); ++i) added.push_back(all[i]);
  return added;
}

inline int user_named(const RUN_FACTS& facts, const std::string& name) {
  for (const USER& u : facts.users)
    if (u.name == name) return u.number;
  return 0;
}

// Adds the counts `bits` of user `number`'s message as unmade; `after` is the
// BBS just after the run, which must hold that message.
inline void add_unmade_counts(const RUN_FACTS& facts, const SNAPSHOT& after, int number, unsigned bits,
                              UNMADE& unmade, FAULTS& f) {
  if (bits == 0) return;
  const std::string who = "user " + str(number);
  const USER* user = nullptr;
  for (const USER& u : facts.users)
    if (u.number == number) user = &u;
  if (user == nullptr) {
    f.add("a line names counts left unmade of " + who + ", who is not in USERS.DAT");
    return;
  }
  int messages = 0;
  for (const HEADER& h : new_glimra_headers(facts, after)) messages += h.to == user->name ? 1 : 0;
  if (messages != 1) {
    f.add("a line names counts left unmade of " + who + "'s message, but he has " + str(messages));
    return;
  }
  if (bits & LEFT_POSTED) ++unmade.posted;
  if (bits & LEFT_TOTAL) ++unmade.total;
  if (bits & LEFT_WAITING) ++unmade.waiting[facts.spm_record(number, facts.settings.conference)];
}

// Adds what one run's lines say it left undone by hand (the deferred counts
// are the caller's: they are unmade only until the next start).
inline void add_unmade(const RUN_FACTS& facts, const SNAPSHOT& after, const LEFT_UNDONE& left,
                       UNMADE& unmade, FAULTS& f) {
  unmade.maybe_raised.insert(left.maybe_raised.begin(), left.maybe_raised.end());
  for (const auto& [number, bits] : left.by_hand) {
    if (left.deferred.count(number)) f.add("user " + str(number) + "'s counts are named both by hand and deferred");
    add_unmade_counts(facts, after, number, bits, unmade, f);
  }
}

// Adds the counts the lines leave to the next start: every count of each
// deferred user's message (the sender's only when he is a user).
inline void add_deferred(const RUN_FACTS& facts, const SNAPSHOT& after, const LEFT_UNDONE& left,
                         UNMADE& unmade, FAULTS& f) {
  const unsigned all = facts.sysop_number != 0 ? LEFT_ALL : LEFT_WAITING | LEFT_TOTAL;
  for (int number : left.deferred) add_unmade_counts(facts, after, number, all, unmade, f);
}

// The BBS after the runs, against the tree before them (`facts`, `others`).
// With `complete`, every anniversary user must have been raised.
inline void check_changes(const RUN_FACTS& facts, const std::map<std::string, std::string>& others,
                          const BBS& bbs, const UNMADE& unmade, bool complete, FAULTS& f) {
  const SNAPSHOT after = snapshot(bbs);
  const SNAPSHOT& before = facts.before;
  for (const auto& [name, bytes] : untouched_files(bbs)) {
    auto was = others.find(name);
    if (was == others.end()) f.add(name + " was made");
    else if (was->second != bytes) f.add(name + " changed");
  }
  for (const auto& [name, bytes] : others)
    if (!file_present(bbs.tribbs + "/" + name)) f.add(name + " is gone");
  check_record_files(before, after, f);
  check_message_files(after, f, false);
  if (!f.empty()) return;  // the rest reads records at offsets that must exist

  // The message files: what was there stays; only Glimra's are added, only
  // to the run's conference; each number taken once, some skipped at most
  // once a run (a header that failed after its number was taken).
  const int conference = facts.settings.conference;
  for (int c = 1; c <= after.conferences(); ++c) {
    const std::string old_hdr = before.hdr.count(c) ? before.hdr.at(c) : "";
    const std::string old_txt = before.txt.count(c) ? before.txt.at(c) : "";
    const std::string new_hdr = after.hdr.count(c) ? after.hdr.at(c) : "";
    const std::string new_txt = after.txt.count(c) ? after.txt.at(c) : "";
    if (new_hdr.compare(0, old_hdr.size(), old_hdr) != 0 || new_hdr.size() < old_hdr.size())
      f.add("conference " + str(c) + ": an old header changed");
    if (new_txt.compare(0, old_txt.size(), old_txt) != 0 || new_txt.size() < old_txt.size())
      f.add("conference " + str(c) + ": an old text changed");
    if (c != conference && (new_hdr != old_hdr || new_txt != old_txt))
      f.add("conference " + str(c) + " is not the run's, and its messages changed");
    const size_t mc = size_t(c - 1) * 1024;
    for (size_t b = 0; b < 1024; ++b)
      if ((c != conference || b < 47 || b >= 51) && before.mconf[mc + b] != after.mconf[mc + b]) {
        f.add("conference " + str(c) + ": MCONF.DAT byte " + str(long(b)) + " changed");
        break;
      }
  }
  const std::vector<HEADER> added = new_glimra_headers(facts, after);
  for (const HEADER& h : added) {
    if (!facts.is_glimra(h)) f.add("record " + str(h.record) + " is a header not of Glimra's");
    check_header(facts, after, conference, h, f);
    if (h.number <= before.last_number(conference) || h.number > after.last_number(conference))
      f.add("record " + str(h.record) + " has number " + str(h.number) + " outside the counter's");
  }
  const long numbers_taken = long(after.last_number(conference)) - before.last_number(conference);
  if (numbers_taken < long(added.size()))
    f.add("the counter moved " + str(numbers_taken) + " for " + str(long(added.size())) +
          " messages");

  // The users: raised only with a message, by the run's rule.
  std::map<std::string, int> messaged;
  for (const HEADER& h : added) ++messaged[h.to];
  const std::vector<USER> now = after.user_list();
  long messages = long(added.size());
  for (const USER& u : facts.users) {
    const USER& a = now[size_t(u.number - 1)];
    const std::string who = "user " + str(u.number) + " (" + u.name + "): ";
    const bool raised = a.level != u.level || a.level_date != u.level_date;
    const int got = messaged.count(u.name) ? messaged.at(u.name) : 0;
    if (raised && !facts.anniversary.count(u.number)) f.add(who + "raised, not an anniversary user");
    if (raised && (a.level != facts.settings.new_level ||
                   a.level_date != facts.calendar.next_month_date))
      f.add(who + "half raised: level " + str(a.level) + ", date " + a.level_date);
    if (got > 1) f.add(who + str(got) + " messages");
    if (got == 1 && !raised) f.add(who + "a message without the raise");
    if (raised && got == 0 && !unmade.maybe_raised.count(u.number))
      f.add(who + "raised without a message, and no line says so");
    if (complete && facts.anniversary.count(u.number) && !raised) f.add(who + "not raised");
    const size_t at = size_t(u.number - 1) * 1024;
    for (size_t b = 0; b < 1024; ++b)
      if (!user_byte_may_change(b) && before.users[at + b] != after.users[at + b]) {
        f.add(who + "byte " + str(long(b)) + " changed");
        break;
      }
    const long posted_want =
        long(u.posted) + (u.number == facts.sysop_number ? messages - unmade.posted : 0);
    if (long(a.posted) != posted_want)
      f.add(who + "messages_posted " + str(long(a.posted)) + ", expected " + str(posted_want));
  }

  std::map<long, long> waiting_added;
  for (const HEADER& h : added) {
    const int to = user_named(facts, h.to);
    if (to > 0) ++waiting_added[facts.spm_record(to, conference)];
  }
  for (const auto& [record, left] : unmade.waiting) waiting_added[record] -= left;
  for (long r = 1; r * 13 <= long(after.spm.size()); ++r) {
    const long add = waiting_added.count(r) ? waiting_added.at(r) : 0;
    const int16_t want = int16_t(before.waiting(r) + add);
    if (after.waiting(r) != want)
      f.add("USERS.SPM record " + str(r) + ": messages_waiting " + str(after.waiting(r)) +
            ", expected " + str(want));
    const size_t at = size_t(r - 1) * 13;
    // The flags byte loses only its unused bits (normalise).
    if (before.spm.compare(at, 8, after.spm, at, 8) != 0 ||
        before.spm.compare(at + 10, 2, after.spm, at + 10, 2) != 0 ||
        (after.spm[at + 12] != before.spm[at + 12] && after.spm[at + 12] != (before.spm[at + 12] & 3)))
      f.add("USERS.SPM record " + str(r) + ": bytes outside messages_waiting changed");
  }
  const int16_t total_want = int16_t(before.messages_posted() + messages - unmade.total);
  if (after.messages_posted() != total_want)
    f.add("SYSDAT1.DAT messages_posted " + str(after.messages_posted()) + ", expected " +
          str(total_want));
  for (size_t b = 0; b < before.sysdat1.size(); ++b)
    if ((b < 1431 || b >= 1433) && before.sysdat1[b] != after.sysdat1[b]) {
      f.add("SYSDAT1.DAT byte " + str(long(b)) + " changed");
      break;
    }
}

}  // namespace stress
