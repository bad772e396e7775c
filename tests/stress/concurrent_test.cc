// glimra's monthly run on a BBS whose nodes are busy with the same files:
// afterwards every count is its start plus what every process added, and the
// message base is whole.
#include <gtest/gtest.h>

#include "stress/stress_support.h"

namespace {

using namespace stress;

struct NODE_LOAD {
  const char* name;
  int nodes;
  long ops;
  const char* post_weight;
  const char* user_weight;
  const char* focus;      // percent of users taken from those glimra changes
  const char* hold;       // percent of operations that keep their lock a while
  const char* hold_ms;
  const char* gap_us;
  const char* conferences;
  int header_locker_seconds;  // a node keeping conference 1's next header locked
};

// Nodes that hold locks make glimra wait and retry; nodes that never pause
// make the smallest window between one of glimra's reads and its write show.
const NODE_LOAD loads[] = {
    {"holding_nodes", 4, 300, "2", "3", "60", "4", "50-200", "1000-6000", "1,1,1,2,3", 0},
    {"hammering_nodes", 5, 6000, "1", "2", "90", "0", "0-0", "0-400", "1,1,1,1,4", 0},
    // glimra finds the next header record locked after it took its number:
    // the nodes' messages must not overtake it in the header file.
    {"header_locked", 2, 1500, "1", "0", "0", "0", "0-0", "2000-4000", "1", 5},
};

class ConcurrentRun : public ::testing::TestWithParam<NODE_LOAD> {};

TEST_P(ConcurrentRun, EveryCountIsItsStartPlusEveryIncrement) {
  const NODE_LOAD& load = GetParam();
  TEMP_DIR root;
  const std::string made = make_sample(root.path, 3000, 4, 11);
  ASSERT_EQ(made, "");
  BBS bbs(root.path);
  RUN_FACTS facts(bbs);
  ASSERT_GT(facts.sysop_number, 0) << "the sample has no user named " << facts.sysop;
  ASSERT_GE(facts.anniversary.size(), 50u) << "too few anniversary users for a stress run";

  std::vector<CHILD> nodes;
  for (int k = 1; k <= load.nodes; ++k) {
    nodes.push_back(spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "work", "--ops", str(load.ops),
                           "--seed", str(1000 + k), "--node", str(k), "--month",
                           str(facts.calendar.month), "--new-level",
                           str(facts.settings.new_level), "--post", load.post_weight, "--user",
                           load.user_weight, "--focus", load.focus, "--hold", load.hold,
                           "--hold-ms", load.hold_ms, "--gap-us", load.gap_us, "--conferences",
                           load.conferences},
                          {}));
  }
  if (load.header_locker_seconds > 0)
    nodes.push_back(spawn({GLIMRA_NODE_SIM_BIN, bbs.tribbs, "hold-end", "MWORK/M0001.HDR",
                           "1024", "20", "20", str(load.header_locker_seconds)},
                          {}));
  for (CHILD& node : nodes) ASSERT_TRUE(wait_for_line(node, "ready", 30)) << node.err;

  SPAWN_OPTIONS options;
  options.cwd = bbs.glimra;
  options.env = glimra_env(bbs);
  const double start = now_seconds();
  CHILD glimra = spawn({GLIMRA_BIN}, options);
  finish(glimra, 120);
  const double glimra_seconds = now_seconds() - start;
  int nodes_still_running = 0;
  for (CHILD& node : nodes) {
    int status = 0;
    if (waitpid(node.pid, &status, WNOHANG) == 0) ++nodes_still_running;
    else reap(node, status);
  }

  INCREMENTS added;
  for (CHILD& node : nodes) {
    const bool reaped = node.done;
    if (!reaped) finish(node, 120);
    else finish(node, 5);  // collects what is left in its pipes
    EXPECT_EQ(node.exit_code, 0) << node.err;
    EXPECT_TRUE(added.add_report(node.out)) << node.out;
  }
  ASSERT_EQ(glimra.exit_code, 0) << glimra.out << glimra.err;

  long node_posts = 0;
  for (const auto& [c, n] : added.posts) node_posts += n;
  std::printf("[ figures  ] %s: %d nodes, %ld operations (%ld posts, %ld held locks); glimra "
              "raised and messaged %zu users in %.1f s; %d node(s) still working when it "
              "ended\n",
              load.name, load.nodes, added.ops, node_posts, added.holds,
              facts.anniversary.size(), glimra_seconds, nodes_still_running);

  FAULTS faults;
  check_complete_run(facts, snapshot(bbs), added, faults);
  EXPECT_TRUE(faults.empty()) << faults.str();
}

INSTANTIATE_TEST_SUITE_P(Loads, ConcurrentRun, ::testing::ValuesIn(loads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
