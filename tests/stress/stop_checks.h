// What a stopped run must leave, and a node holding what the user in hand
// needs, for the stop tests of both builds.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

#include "msgbase/anniversary_post.h"
#include "stress/stress_support.h"

namespace stress {

inline constexpr int STOP_SAMPLE_USERS = 120;

inline const char* stop_name(int signal_number) {
  switch (signal_number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGALRM: return "SIGALRM";
    default: return "?";
  }
}

struct STOP_SAMPLE {
  TEMP_DIR dir;
  BBS bbs{dir.path};
  std::string made = make_sample(dir.path, STOP_SAMPLE_USERS, 2, 3);
};

// The conference's message text as an empty file, for a node to lock in
// before the first message makes it (the run's first open finds it so).
struct TEXT_SAMPLE : STOP_SAMPLE {
  bool made_text = [this] {
    const std::string text = bbs.txt(read_settings(bbs).conference);
    if (!file_present(text)) write_file(text, "");
    return true;
  }();
};

// The users raised, as the files show them.
inline std::set<int> raised_users(const RUN_FACTS& facts, const SNAPSHOT& after) {
  std::set<int> raised;
  const std::vector<USER> now = after.user_list();
  for (int u : facts.anniversary)
    if (now[size_t(u - 1)].level == facts.settings.new_level) raised.insert(u);
  return raised;
}

// The plain report is in Glimra's directory and its total counts `raised`.
inline void expect_plain_report_total(const BBS& bbs, size_t raised) {
  bool plain_found = false;
  for (const auto& entry : std::filesystem::directory_iterator(bbs.glimra)) {
    const std::string name = entry.path().filename().string();
    if (name.find('.') != name.size() - 3 || !isdigit(name.back())) continue;
    plain_found = true;
    EXPECT_NE(read_file(entry.path().string())
                  .find("T O T A L  A N N I V E R S A R Y S  !  --->   " + str(long(raised))),
              std::string::npos)
        << name;
  }
  EXPECT_TRUE(plain_found);
}

// What every stopped run must leave, whenever the stop came: each user
// raised has his level date, one message and his waiting count; everyone
// else is as before; the BBS's total and the sender's count add up; the
// reports list the raised users and no one else. The raised users.
inline std::set<int> expect_nobody_half_done(const RUN_FACTS& facts, const BBS& bbs, bool reports_done) {
  const SNAPSHOT after = snapshot(bbs);
  FAULTS faults;
  check_record_files(facts.before, after, faults);
  check_message_files(after, faults, true);
  EXPECT_TRUE(faults.empty()) << faults.str();
  if (!faults.empty()) return {};

  const std::set<int> raised = raised_users(facts, after);
  const std::vector<USER> now = after.user_list();
  std::map<std::string, int> messaged = glimra_messages(facts, after);
  const int conference = facts.settings.conference;
  for (const USER& u : facts.users) {
    const USER& a = now[size_t(u.number - 1)];
    const bool is_raised = raised.count(u.number) != 0;
    const std::string who = "user " + str(u.number) + " (" + u.name + ")";
    EXPECT_EQ(a.level_date, is_raised ? facts.calendar.next_month_date : u.level_date) << who;
    if (!is_raised) {
      EXPECT_EQ(a.level, u.level) << who;
    }
    EXPECT_EQ(messaged[u.name], is_raised ? 1 : 0) << who << " raised " << is_raised;
    const long spm = facts.spm_record(u.number, conference);
    EXPECT_EQ(after.waiting(spm), facts.before.waiting(spm) + (is_raised ? 1 : 0)) << who;
  }
  EXPECT_EQ(after.messages_posted(), facts.before.messages_posted() + int(raised.size()));
  if (facts.sysop_number != 0) {
    EXPECT_EQ(now[size_t(facts.sysop_number - 1)].posted,
              facts.users[size_t(facts.sysop_number - 1)].posted + raised.size());
  }
  if (!reports_done) return raised;

  EXPECT_EQ(listed_users(facts, bbs), raised);
  // After the pass the display report may have been moved already.
  const std::string display = file_present(bbs.glimra + "/ANNIV.BBS")
                                  ? read_file(bbs.glimra + "/ANNIV.BBS")
                                  : read_file(bbs.tribbs + "/DISPLAY/ANNIV.BBS");
  EXPECT_NE(display.find("@PAUSE@"), std::string::npos) << "no footer:\n" << display;
  size_t display_rows = 0;
  for (int u : raised)
    if (display.find(facts.users[size_t(u - 1)].name) != std::string::npos) ++display_rows;
  EXPECT_EQ(display_rows, raised.size()) << display;
  expect_plain_report_total(bbs, raised.size());
  return raised;
}

// What the node holds while the signals come.
enum class HOLD {
  next_text,    // the end of the message text where the second user's text goes
  next_record,  // the second anniversary user's record, before he is in hand
  later_record, // the last anniversary user's record, taken once the pass is under way
};

struct HELD_BBS {
  TEXT_SAMPLE sample;
  RUN_FACTS facts{sample.bbs};
  int first = 0, second = 0;  // the first two anniversary users
  int last = 0;               // the last anniversary user
  // The users whose messages are posted together first.
  std::vector<int> batch = [this] {
    std::vector<int> b(facts.anniversary.begin(), facts.anniversary.end());
    if (b.size() > size_t(POSTINGS_PER_SYNC)) b.resize(size_t(POSTINGS_PER_SYNC));
    return b;
  }();
  // The message text's length once the first text is in.
  long after_first = 0;
  CHILD node;

  // The node holds what the second (or last) anniversary user will need.
  bool hold(HOLD what) {
    if (facts.anniversary.size() < 3) return false;
    first = *facts.anniversary.begin();
    second = *std::next(facts.anniversary.begin());
    last = *facts.anniversary.rbegin();
    const BBS& bbs = sample.bbs;
    const int c = facts.settings.conference;
    const long end = long(facts.before.txt.count(c) ? facts.before.txt.at(c).size() : 0);
    after_first = end + long(facts.body.size()) + 1;
    if (what == HOLD::next_record || what == HOLD::later_record) {
      node = spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "hold", "MWORK/USERS.DAT", "1024",
                    str(what == HOLD::next_record ? second : last), "600000"},
                   {});
    } else {
      // The first text goes at the end as it is now; the byte after it is
      // the first of the second text.
      node = spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "hold", "MWORK/" + BBS::name_of(c, "TXT"),
                    "1", str(after_first + 1), "600000"},
                   {});
    }
    return wait_for_line(node, "held", 30);
  }

  void let_go() {
    if (node.pid <= 0) return;
    kill(node.pid, SIGKILL);
    finish(node, 10);
  }

  // A put-back user's sentence, as the run's lines say it.
  std::string put_back(int user) const {
    const USER& u = facts.users[size_t(user - 1)];
    return u.name + " (user " + str(user) + ") was put back to level " + str(u.level) +
           " and has no message";
  }
};

// Waits (bounded) until `user` is raised and, for a text hold, messaged.
inline bool wait_for_user_done(const HELD_BBS& held, int user, CHILD* child) {
  const double end = now_seconds() + 60;
  while (now_seconds() < end) {
    const SNAPSHOT now = snapshot(held.sample.bbs);
    if (raised_users(held.facts, now).count(user) &&
        glimra_messages(held.facts, now)[held.facts.users[size_t(user - 1)].name] == 1)
      return true;
    if (child != nullptr) pump(*child, 10);
    else usleep(10 * 1000);
  }
  return false;
}

// Waits (bounded) until the run is at the held text: every user of the
// batch raised and the first text in. The batch's messages wait for its
// texts, so nobody has a message yet.
inline bool wait_for_held_text(const HELD_BBS& held, CHILD* child) {
  const std::string text = held.sample.bbs.txt(held.facts.settings.conference);
  const double end = now_seconds() + 60;
  while (now_seconds() < end) {
    const std::set<int> raised = raised_users(held.facts, snapshot(held.sample.bbs));
    bool all = true;
    for (int u : held.batch) all = all && raised.count(u) != 0;
    std::error_code e;
    if (all && long(std::filesystem::file_size(text, e)) >= held.after_first && !e) return true;
    if (child != nullptr) pump(*child, 10);
    else usleep(10 * 1000);
  }
  return false;
}

// Lets the run reach the node's hold and wait in it a while.
inline void settle(CHILD* child, double seconds) {
  for (const double until = now_seconds() + seconds; now_seconds() < until;) {
    if (child != nullptr) pump(*child, 50);
    else usleep(50 * 1000);
  }
}

}  // namespace stress
