// glimra killed (SIGKILL) in its pass while nodes post and change users on
// the same files: before each kind of file change a batch of postings makes,
// at postings spread over the pass and its batches, each time on a fresh copy
// of one sample BBS. Once the nodes are done, every count is its start plus
// what the nodes report plus what glimra's postings added, short by exactly
// what the killed step leaves undone; one plain start then (nodes stopped)
// finishes the month without raising or messaging anybody twice.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>

#include "stress/stress_support.h"

namespace {

using namespace stress;

// Node 1 works on the anniversary users mostly, node 2 on those of the
// postings up to the kill, node 3 on the sysop, whose record every posting
// changes.
constexpr int NODES = 3;
// Before each lock glimra takes: a node's operation fits in the pause.
constexpr long PAUSE_US = 500;

// The most postings glimra makes together: what one kill can leave undone.
constexpr long BATCH = 32;

// A batch's writes in the order glimra makes them: every raise, every text,
// the counter's one write for all their numbers, every header, the journal's
// one write of the marks that the counts were begun, then each posting's
// counts. The number and the marks are the batch's, not one posting's.
// AFTER_LAST is the first file change after the last posting.
enum STEP {
  AT_RAISE, AT_TEXT, AT_NUMBER, AT_HEADER, AT_MARKS, AT_SENDER, AT_RECIPIENT, AT_BBS_COUNT,
  AFTER_LAST
};
const char* const step_names[] = {
    "the raise",          "the text",           "the numbers of the batch",
    "the header",         "the journal marks of the batch",
    "the sender's count", "the recipient's count", "the BBS's count",
    "the first change after the last posting"};

struct KILL_CASE {
  STEP step;
  double posting;  // 0 the first of the pass, 1 the last
};

// Each step in the first batch, and in the second some; postings at a
// batch's start, inside and at its end.
const KILL_CASE kills[] = {
    {AT_RAISE, 0},       {AT_RAISE, 0.5},   {AT_TEXT, 0.1},      {AT_NUMBER, 0.2},
    {AT_HEADER, 0.3},    {AT_MARKS, 0.35},  {AT_SENDER, 0.4},    {AT_RECIPIENT, 0.5},
    {AT_BBS_COUNT, 0.6}, {AT_HEADER, 0.75}, {AT_RAISE, 0.8},     {AT_NUMBER, 0.9},
    {AT_HEADER, 0.95},   {AT_SENDER, 1},    {AFTER_LAST, 1},
};

long count_of(const std::map<int, long>& m, int key) {
  auto found = m.find(key);
  return found == m.end() ? 0 : found->second;
}

// The files accounted against their start and the nodes' reports.
struct STATE {
  std::set<int> raised;                 // anniversary users at the new level
  std::map<std::string, int> messaged;  // glimra's headers by recipient
  std::set<int> unmessaged;             // raised, without a message
  std::set<int> waiting_short;          // messaged, messages_waiting one short
  long headers = 0;                     // glimra's headers
  long number_surplus = 0;              // numbers taken without a header
  long orphan_texts = 0;                // glimra's texts no header points to
  long sender_deficit = 0;              // glimra's headers not counted for the sysop
  long waiting_deficit = 0;             // ... for their recipient (waiting_short)
  long sysdat1_deficit = 0;             // ... in SYSDAT1.DAT
  bool marker = false;                  // GLIMRA.DAT holds this month
};

// Every check that holds whatever the nodes did and wherever glimra stopped:
// nothing but the nodes' work and glimra's is in the files, and of glimra's
// at most one batch is unfinished, its steps done in their order.
STATE account(const RUN_FACTS& facts, const BBS& bbs, const std::vector<INCREMENTS>& nodes,
              const INCREMENTS& all, const SNAPSHOT& now, FAULTS& f, bool finished = false) {
  const SNAPSHOT& before = facts.before;
  const int conference = facts.settings.conference;
  STATE s;
  check_record_files(before, now, f);
  check_message_files(now, f, false);
  if (!f.empty()) return s;

  const std::string glimra_text = facts.body + std::string(1, '\0');
  for (int c = 1; c <= now.conferences(); ++c) {
    const std::string where = "conference " + str(c) + ": ";
    auto file = [c](const std::map<int, std::string>& files) {
      auto found = files.find(c);
      return found == files.end() ? std::string() : found->second;
    };
    const std::string old_txt = file(before.txt), txt = file(now.txt);
    const std::string old_hdr = file(before.hdr), hdr = file(now.hdr);
    if (txt.compare(0, old_txt.size(), old_txt) != 0) f.add(where + "old texts changed");
    if (hdr.compare(0, old_hdr.size(), old_hdr) != 0) f.add(where + "old headers changed");

    const std::vector<HEADER> old_headers = before.headers(c), headers = now.headers(c);
    std::set<std::pair<int, long>> node_messages;
    long glimra = 0;
    for (size_t i = old_headers.size(); i < headers.size(); ++i) {
      const HEADER& h = headers[i];
      const std::string record = where + "record " + str(h.record) + " (\"" + h.subject + "\") ";
      check_header(facts, now, c, h, f);
      if (h.number <= before.last_number(c) || h.number > now.last_number(c))
        f.add(record + "has number " + str(h.number) + " outside the counter's");
      int node = 0;
      long sequence = 0;
      char rest = 0;
      if (facts.is_glimra(h)) {
        if (c != conference) f.add(record + "is glimra's, in another conference");
        ++s.messaged[h.to];
        ++glimra;
      } else if (std::sscanf(h.subject.c_str(), "Node %d message %ld%c", &node, &sequence,
                             &rest) != 2 ||
                 node < 1 || node > int(nodes.size()) || sequence < 1 ||
                 sequence > count_of(nodes[size_t(node - 1)].posts, c) ||
                 !node_messages.insert({node, sequence}).second) {
        f.add(record + "is no message a process posted, or one posted twice");
      }
    }
    if (long(node_messages.size()) != count_of(all.posts, c))
      f.add(where + str(long(node_messages.size())) + " node messages, the nodes posted " +
            str(count_of(all.posts, c)));
    const long surplus = long(now.last_number(c)) - before.last_number(c) -
                         long(headers.size() - old_headers.size());

    // Text bytes after the old ones that no header points to: whole texts of glimra's only.
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const HEADER& h : headers)
      spans.push_back({h.text_offset, uint64_t(h.text_offset) + h.text_length});
    std::sort(spans.begin(), spans.end());
    long orphans = 0;
    auto gap = [&](uint64_t from, uint64_t to) {
      for (; from < to; from += glimra_text.size(), ++orphans)
        if (to - from < glimra_text.size() ||
            txt.compare(from, glimra_text.size(), glimra_text) != 0) {
          f.add(where + "text bytes " + str(long(from)) + " to " + str(long(to)) +
                " have no header and are no text of glimra's");
          return;
        }
    };
    uint64_t at = old_txt.size();
    for (const auto& [from, to] : spans) {
      if (from > at) gap(at, from);
      at = std::max(at, to);
    }
    gap(at, txt.size());

    if (c == conference) {
      s.headers = glimra;
      s.number_surplus = surplus;
      s.orphan_texts = orphans;
    } else if (surplus != 0 || orphans != 0) {
      f.add(where + str(surplus) + " numbers and " + str(orphans) + " texts without a header");
    }
    const size_t mc = size_t(c - 1) * 1024;
    for (size_t b = 0; b < 1024; ++b)
      if ((b < 47 || b >= 51) && before.mconf[mc + b] != now.mconf[mc + b]) {
        f.add(where + "MCONF.DAT byte " + str(long(b)) + " changed");
        break;
      }
  }

  for (size_t b = 0; b < before.sysdat1.size(); ++b)
    if ((b < 1431 || b >= 1433) && before.sysdat1[b] != now.sysdat1[b]) {
      f.add("SYSDAT1.DAT byte " + str(long(b)) + " changed");
      break;
    }
  s.sysdat1_deficit =
      int16_t(before.messages_posted() + all.sysdat1 + s.headers - now.messages_posted());

  std::map<std::string, int> anniversary_by_name;
  for (int u : facts.anniversary) anniversary_by_name[facts.users[size_t(u - 1)].name] = u;
  const std::vector<USER> users = now.user_list();
  for (const USER& u : facts.users) {
    const USER& a = users[size_t(u.number - 1)];
    const std::string who = "user " + str(u.number) + " (" + u.name + "): ";
    const size_t at = size_t(u.number - 1) * 1024;
    for (size_t b = 0; b < 1024; ++b)
      if (!user_byte_may_change(b) && before.users[at + b] != now.users[at + b]) {
        f.add(who + "byte " + str(long(b)) + " changed");
        break;
      }
    if (facts.anniversary.count(u.number)) {
      if (a.level == facts.settings.new_level && a.level_date == facts.calendar.next_month_date)
        s.raised.insert(u.number);
      else if (a.level != u.level || a.level_date != u.level_date)
        f.add(who + "level " + str(a.level) + " " + a.level_date +
              ": neither as before nor raised");
    } else if (a.level != int16_t(u.level + count_of(all.level, u.number)) ||
               a.level_date != u.level_date) {
      f.add(who + "level " + str(a.level) + " " + a.level_date + ", the nodes added " +
            str(count_of(all.level, u.number)) + " to " + str(u.level));
    }
    const uint32_t posted = u.posted + uint32_t(count_of(all.posted, u.number));
    if (u.number == facts.sysop_number)
      s.sender_deficit = int32_t(posted + uint32_t(s.headers) - a.posted);
    else if (a.posted != posted)
      f.add(who + "messages_posted " + str(long(a.posted)) + ", expected " + str(long(posted)));
  }

  // The pass goes up the user file: those raised are the first ones.
  std::set<int> first;
  for (int u : facts.anniversary)
    if (first.size() < s.raised.size()) first.insert(u);
  if (first != s.raised) f.add("the users raised are not the first of the pass");
  std::map<long, long> waiting = all.waiting;
  s.unmessaged = s.raised;
  std::map<long, int> recipient;  // USERS.SPM record -> user glimra messaged
  for (const auto& [name, count] : s.messaged) {
    auto u = anniversary_by_name.find(name);
    if (u == anniversary_by_name.end() || !s.raised.count(u->second)) {
      f.add("a message to " + name + ", who was not raised");
      continue;
    }
    if (count > 1) f.add(str(count) + " messages to " + name);
    const long r = facts.spm_record(u->second, conference);
    waiting[r] += count;
    recipient[r] = u->second;
    s.unmessaged.erase(u->second);
  }

  for (long r = 1; r * 13 <= long(now.spm.size()); ++r) {
    const long d =
        int16_t(now.waiting(r) - before.waiting(r) - (waiting.count(r) ? waiting.at(r) : 0));
    if (d == -1 && recipient.count(r)) s.waiting_short.insert(recipient.at(r));
    else if (d != 0)
      f.add("USERS.SPM record " + str(r) + ": messages_waiting " + str(d) +
            " off its start and increments");
    const size_t at = size_t(r - 1) * 13;
    if (before.spm.compare(at, 8, now.spm, at, 8) != 0 ||
        before.spm.compare(at + 10, 2, now.spm, at + 10, 2) != 0 ||
        (now.spm[at + 12] != before.spm[at + 12] && now.spm[at + 12] != (before.spm[at + 12] & 3)))
      f.add("USERS.SPM record " + str(r) + ": bytes outside messages_waiting changed");
  }

  s.waiting_deficit = long(s.waiting_short.size());
  const long unposted = long(s.unmessaged.size());
  for (long v : {unposted, s.number_surplus, s.orphan_texts, s.sender_deficit, s.waiting_deficit,
                 s.sysdat1_deficit})
    if (v < 0 || v > BATCH) f.add("a count is " + str(v) + " off, more than the batch in flight");
  // The numbers are taken after every text of the batch is in.
  if (s.number_surplus > s.orphan_texts) f.add("a number taken before its text was written");
  // Before the start that finishes the month, a text no header points at
  // belongs to the batch the kill cut short.
  if (!finished && s.orphan_texts > unposted)
    f.add("a text without header, but every user has a message");
  // The users without a message and those whose counts are short are the
  // batch in flight: one run of the pass's users, the last raised (until a
  // start finishes the month).
  std::set<int> in_flight = s.unmessaged;
  in_flight.insert(s.waiting_short.begin(), s.waiting_short.end());
  if (unposted + s.sysdat1_deficit > BATCH)
    f.add(str(unposted) + " users without a message and " + str(s.sysdat1_deficit) +
          " counts short: more than one batch (a count lost?)");
  if (!in_flight.empty()) {
    auto from = facts.anniversary.find(*in_flight.begin());
    for (int u : in_flight) {
      if (from == facts.anniversary.end() || *from != u) {
        f.add("the users in flight are no run of the pass's users (a count lost?)");
        break;
      }
      ++from;
    }
    if (!finished && !s.raised.empty() && *in_flight.rbegin() != *s.raised.rbegin())
      f.add("users of an earlier batch left without a message or a count");
  }
  // What a kill leaves undone is the end of sender, recipient, BBS: one
  // posting's at most apart.
  if (s.sender_deficit > s.waiting_deficit || s.waiting_deficit > s.sysdat1_deficit ||
      s.sysdat1_deficit > s.sender_deficit + 1)
    f.add("counts short out of order (one lost?): sender " + str(s.sender_deficit) +
          ", recipient " + str(s.waiting_deficit) + ", BBS " + str(s.sysdat1_deficit) + " short");
  s.marker = read_file(bbs.glimra + "/GLIMRA.DAT") == str(facts.calendar.month);
  return s;
}

// One batch's writes, by their index in the trace.
struct BATCH_WRITES {
  int first = 0, last = 0;  // its postings (from 1)
  long number = -1, marks = -1;
  // Each posting's: raise, text, header, sender, recipient, BBS count.
  std::vector<std::array<long, 6>> postings;
  long at(STEP step, int p) const {
    const std::array<long, 6>& w = postings[size_t(p - first)];
    switch (step) {
      case AT_RAISE: return w[0];
      case AT_TEXT: return w[1];
      case AT_NUMBER: return number;
      case AT_HEADER: return w[2];
      case AT_MARKS: return marks;
      case AT_SENDER: return w[3];
      case AT_RECIPIENT: return w[4];
      default: return w[5];
    }
  }
};

// What a kill before `step` of posting p (in `batch`) leaves, by the
// batch's order; the postings before the batch are done.
struct EXPECTED {
  long raised, headers, orphan_texts, number_surplus;
  long sender_deficit, waiting_deficit, sysdat1_deficit;
  int unmessaged_from, unmessaged_to;        // postings [from, to] without a message
  int waiting_short_from, waiting_short_to;  // ... whose recipient's count is short
};

EXPECTED expected_left(STEP step, int p, const BATCH_WRITES& batch, int postings) {
  const int first = batch.first, last = batch.last, done = first - 1;
  const long n = last - done;
  switch (step) {
    case AT_RAISE: return {p - 1, done, 0, 0, 0, 0, 0, first, p - 1, 1, 0};
    case AT_TEXT: return {last, done, p - first, 0, 0, 0, 0, first, last, 1, 0};
    case AT_NUMBER: return {last, done, n, 0, 0, 0, 0, first, last, 1, 0};
    // The headers go in one write: none of the batch's is in, its numbers taken.
    case AT_HEADER: return {last, done, n, n, 0, 0, 0, first, last, 1, 0};
    case AT_MARKS: return {last, last, 0, 0, n, n, n, 1, 0, first, last};
    // The counts begun: those before posting p made.
    case AT_SENDER:
      return {last, last, 0, 0, last - p + 1, last - p + 1, last - p + 1, 1, 0, p, last};
    case AT_RECIPIENT:
      return {last, last, 0, 0, last - p, last - p + 1, last - p + 1, 1, 0, p, last};
    case AT_BBS_COUNT:
      return {last, last, 0, 0, last - p, last - p, last - p + 1, 1, 0, p + 1, last};
    default: return {postings, postings, 0, 0, 0, 0, 0, 1, 0, 1, 0};
  }
}

TEST(KilledAmongNodes, CountsAddUpAndASecondRunFinishesTheMonth) {
  TEMP_DIR work;
  const std::string sample = work / "sample";
  // More anniversary users than one batch holds.
  make_dirs(sample);
  ASSERT_EQ(make_sample(sample, 1000, 3, 5), "");
  RUN_FACTS facts{BBS(sample)};
  const int conference = facts.settings.conference;
  const int postings = int(facts.anniversary.size());
  ASSERT_GT(postings, BATCH);
  ASSERT_GT(facts.sysop_number, 0);
  ASSERT_GE(facts.conference_count, 2);

  // glimra with short lock retries: a lock a node has just taken costs
  // 100 ms, not a second, and the nodes never hold one long.
  TRACE_LOG log;
  {
    const std::string root = work / "reference";
    copy_tree(sample, root);
    CHILD glimra = spawn({GLIMRA_SHORT_RETRY_BIN}, traced_in(BBS(root)));
    run_traced(glimra, -1, &log);
    if (glimra.exit_code == 124) GTEST_SKIP() << "ptrace is not permitted on this host";
    ASSERT_EQ(glimra.exit_code, 0) << glimra.out << glimra.err;
  }

  // Each posting's writes in the run without nodes.
  const std::string text_file = BBS::name_of(conference, "TXT");
  const std::string header_file = BBS::name_of(conference, "HDR");
  auto is = [&](size_t i, const std::string& file) {
    return log.writes[i] && strcasecmp(log.targets[i].c_str(), file.c_str()) == 0;
  };
  auto next_write = [&](long from, const std::string& file) {
    for (size_t i = size_t(std::max(from, 0L)); i < log.targets.size(); ++i)
      if (is(i, file)) return long(i);
    return -1L;
  };
  std::vector<BATCH_WRITES> batches;
  std::vector<int> batch_of(size_t(postings) + 1, -1);  // by posting
  long after_last = -1;
  for (long from = 0;;) {
    const long first_text = next_write(from, text_file);
    if (first_text < 0) break;
    BATCH_WRITES b;
    b.first = batches.empty() ? 1 : batches.back().last + 1;
    b.number = next_write(first_text, "MCONF.DAT");
    std::vector<long> raises, texts;
    for (long i = from; i < first_text; ++i)
      if (is(size_t(i), "USERS.DAT")) raises.push_back(i);
    for (long i = first_text; i >= 0 && i < b.number; i = next_write(i + 1, text_file))
      texts.push_back(i);
    const size_t n = texts.size();
    ASSERT_TRUE(b.number > 0 && raises.size() == n && n <= size_t(BATCH))
        << "batch " << batches.size() + 1 << ": " << raises.size() << " raises, " << n
        << " texts before the counter's write";
    // The batch's headers in one write.
    long at = next_write(b.number + 1, header_file);
    const std::vector<long> headers(n, at);
    b.marks = next_write(at + 1, "GLIMRA.JNL");
    at = b.marks;
    for (size_t k = 0; k < n; ++k) {
      const long sender = next_write(at + 1, "USERS.DAT");
      const long recipient = next_write(sender + 1, "USERS.SPM");
      const long bbs_count = next_write(recipient + 1, "SYSDAT1.DAT");
      ASSERT_TRUE(headers[k] >= 0 && b.marks >= 0 && sender >= 0 && recipient >= 0 &&
                  bbs_count >= 0)
          << "batch " << batches.size() + 1 << " does not write raises, texts, counter, "
          << "headers, journal marks, then sender, recipient and BBS count of each, in that order";
      b.postings.push_back({raises[k], texts[k], headers[k], sender, recipient, bbs_count});
      at = bbs_count;
    }
    b.last = b.first + int(n) - 1;
    ASSERT_LE(b.last, postings);
    for (int p = b.first; p <= b.last; ++p) batch_of[size_t(p)] = int(batches.size());
    batches.push_back(b);
    from = after_last = at + 1;
  }
  ASSERT_FALSE(batches.empty());
  ASSERT_EQ(batches.back().last, postings);
  ASSERT_GE(batches.size(), 2u);
  for (size_t b = 0; b + 1 < batches.size(); ++b)
    EXPECT_EQ(batches[b].last - batches[b].first + 1, BATCH) << "batch " << b + 1 << " not full";
  ASSERT_LT(size_t(after_last), log.targets.size());

  long node_ops = 0, node_posts = 0, posts_at_kill = 0, interleaved = 0;
  int killed = 0;
  for (size_t k = 0; k < std::size(kills); ++k) {
    const KILL_CASE& kill_case = kills[k];
    const STEP step = kill_case.step;
    const int p = 1 + int(std::lround(kill_case.posting * (postings - 1)));
    const BATCH_WRITES& batch = batches[size_t(batch_of[size_t(p)])];
    const long index = step == AFTER_LAST ? after_last : batch.at(step, p);
    CHANGE_PLAN before{log.targets[size_t(index)], log.writes[size_t(index)], 0, PAUSE_US};
    for (long i = 0; i < index; ++i)
      if (log.writes[size_t(i)] == before.write &&
          strcasecmp(log.targets[size_t(i)].c_str(), before.file.c_str()) == 0)
        ++before.occurrence;
    SCOPED_TRACE("kill " + str(long(k)) + ": before " + step_names[step] +
                 (step == AFTER_LAST ? "" : " of posting " + str(p) + " of " + str(postings)) +
                 " (call " + str(before.occurrence) + " on " + before.file + ")");

    std::string near_kill;
    for (int q = std::max(1, p - 3); q <= std::min(p, postings); ++q)
      near_kill += (near_kill.empty() ? "" : ",") +
                   str(*std::next(facts.anniversary.begin(), q - 1));
    const std::string root = work / ("kill" + str(long(k)));
    copy_tree(sample, root);
    BBS bbs(root);
    const std::string stop = root + "/nodes-stop";
    const std::string other = str(conference % facts.conference_count + 1);
    const std::string c = str(conference);
    std::vector<CHILD> nodes;
    for (int n = 1; n <= NODES; ++n) {
      std::vector<std::string> argv = {
          GLIMRA_NODE_SIM_BIN, bbs.tribbs, "work", "--ops", "200000", "--seed",
          str(long(100 * k) + n), "--node", str(n), "--month", str(facts.calendar.month),
          "--new-level", str(facts.settings.new_level), "--post", "2", "--user", "1", "--focus",
          "70", "--conferences", c + "," + c + "," + c + "," + other, "--gap-us", "100-1000",
          "--until", stop, "--tail", "30"};
      if (n == 2) argv.insert(argv.end(), {"--hot", near_kill});
      if (n == 3) argv.insert(argv.end(), {"--hot", str(facts.sysop_number)});
      nodes.push_back(spawn(argv, {}));
    }
    for (CHILD& node : nodes) ASSERT_TRUE(wait_for_line(node, "ready", 30)) << node.err;

    CHILD glimra = spawn({GLIMRA_SHORT_RETRY_BIN}, traced_in(bbs));
    TRACE_LOG killed_log;
    run_traced(glimra, -1, &killed_log, -1, before);
    for (const HEADER& h : snapshot(bbs).headers(conference))
      posts_at_kill += h.subject.rfind("Node ", 0) == 0;
    write_file(stop, "");
    std::vector<INCREMENTS> reports(NODES);
    INCREMENTS all;
    for (int n = 0; n < NODES; ++n) {
      finish(nodes[size_t(n)], 60);
      EXPECT_EQ(nodes[size_t(n)].exit_code, 0) << nodes[size_t(n)].err;
      EXPECT_TRUE(reports[size_t(n)].add_report(nodes[size_t(n)].out)) << nodes[size_t(n)].out;
      EXPECT_TRUE(all.add_report(nodes[size_t(n)].out));
    }
    ASSERT_EQ(glimra.signal, SIGKILL) << "exit " << glimra.exit_code << glimra.out;
    ASSERT_EQ(killed_log.killed, before.file);
    ++killed;
    node_ops += all.ops;
    for (const auto& [conf, n] : all.posts) node_posts += n;

    FAULTS faults;
    const STATE left = account(facts, bbs, reports, all, snapshot(bbs), faults);
    ASSERT_TRUE(faults.empty()) << "after the kill: " << faults.str();
    {
      // Node messages between glimra's: the nodes posted during the pass.
      const std::vector<HEADER> headers = snapshot(bbs).headers(conference);
      long nodes_since = -1;  // since glimra's last, once there was one
      for (const HEADER& h : headers) {
        if (facts.is_glimra(h)) interleaved += std::max(nodes_since, 0L), nodes_since = 0;
        else if (nodes_since >= 0) ++nodes_since;
      }
    }
    // Exactly what the killed step leaves undone: the slack is this batch's.
    const EXPECTED e = expected_left(step, p, batch, postings);
    auto users_of = [&](int from, int to) {
      std::set<int> users;
      for (int q = from; q <= to; ++q) users.insert(*std::next(facts.anniversary.begin(), q - 1));
      return users;
    };
    EXPECT_EQ(long(left.raised.size()), e.raised);
    EXPECT_EQ(left.headers, e.headers);
    EXPECT_EQ(left.orphan_texts, e.orphan_texts);
    EXPECT_EQ(left.number_surplus, e.number_surplus);
    EXPECT_EQ(left.sender_deficit, e.sender_deficit);
    EXPECT_EQ(left.waiting_deficit, e.waiting_deficit);
    EXPECT_EQ(left.sysdat1_deficit, e.sysdat1_deficit);
    EXPECT_TRUE(left.marker);
    EXPECT_EQ(left.unmessaged, users_of(e.unmessaged_from, e.unmessaged_to));
    EXPECT_EQ(left.waiting_short, users_of(e.waiting_short_from, e.waiting_short_to));

    // One plain start finishes the month, the nodes at rest.
    SPAWN_OPTIONS options;
    options.cwd = bbs.glimra;
    options.env = glimra_env(bbs);
    CHILD again = spawn({GLIMRA_BIN}, options);
    finish(again, 60);
    ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
    FAULTS rerun;
    const STATE done = account(facts, bbs, reports, all, snapshot(bbs), rerun, true);
    ASSERT_TRUE(rerun.empty()) << "after the second run: " << rerun.str();

    EXPECT_EQ(done.raised, facts.anniversary);
    for (const auto& [name, count] : left.messaged)
      EXPECT_EQ(done.messaged.at(name), count) << name << " was messaged again";
    // The users the kill caught without a message have one now. Counts of
    // messages in whose journal marks were not yet set are made by the start;
    // counts begun before the kill are not made again, so what they lack
    // stays lacking.
    const bool begun = step > AT_MARKS && step != AFTER_LAST;
    EXPECT_EQ(done.unmessaged, std::set<int>{});
    EXPECT_EQ(done.waiting_short, begun ? left.waiting_short : std::set<int>{});
    EXPECT_EQ(listed_users(facts, bbs), facts.anniversary);
    EXPECT_EQ(done.number_surplus, left.number_surplus);
    EXPECT_EQ(done.orphan_texts, left.orphan_texts);
    EXPECT_EQ(done.sender_deficit, begun ? left.sender_deficit : 0);
    EXPECT_EQ(done.waiting_deficit, begun ? left.waiting_deficit : 0);
    EXPECT_EQ(done.sysdat1_deficit, begun ? left.sysdat1_deficit : 0);
    std::filesystem::remove_all(root);
  }

  std::printf("[ figures  ] %d kills among %d nodes, %d postings a pass; the nodes made %ld "
              "operations (%ld posts; in glimra's conference %ld before the kill, %ld of them "
              "between two of glimra's)\n",
              killed, NODES, postings, node_ops, node_posts, posts_at_kill, interleaved);
}

}  // namespace
