// The run's heap allocations do not grow with the user file or with the
// messages it posts: whole runs with the allocation counter preloaded, on two
// BBSs that differ only in their extra users, half of them anniversary users.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_bbs.h"

#if defined(__SANITIZE_ADDRESS__)
#define GLIMRA_OWN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define GLIMRA_OWN_MALLOC 1
#endif
#endif

namespace {

// The people of e2e_bbs.h and `extra` more: names longer than a short
// string's inline buffer, every other one an anniversary user this month.
std::vector<USER_ROW> rows_with(int extra, std::vector<std::string>& names) {
  std::vector<USER_ROW> rows(std::begin(people), std::end(people));
  names.resize(size_t(extra));
  for (int i = 0; i < extra; ++i) {
    names[size_t(i)] = "Anniversary Person Number " + std::to_string(i + 1);
    const bool selected = i % 2 == 0;
    rows.push_back({names[size_t(i)].c_str(), "A Town Of Some Length", "Far Region",
                    selected ? "05/11/91" : "07/11/91", 10, true});
  }
  return rows;
}

struct RUN_COUNT {
  RUN_RESULT result;
  long allocations = -1;  // -1: the counter wrote nothing
};

// Renames the BBS's MWORK directory in lower case when `lower_mwork`, so that
// every open of a file there misses as spelled and is looked up in the
// directory listing.
RUN_COUNT counted_run(int extra, bool lower_mwork) {
  std::vector<std::string> names;
  const std::vector<USER_ROW> rows = rows_with(extra, names);
  SMALL_BBS bbs(rows);
  if (lower_mwork) {
    EXPECT_EQ(rename(bbs.mwork.c_str(), (bbs.tree.tribbs + "/mwork").c_str()), 0);
  }
  const std::string count_file = bbs.tree.root / "allocations";
  RUN_COUNT run;
  run.result = run_glimra(bbs.tree.root.path, bbs.tree.glimra, "1996-05-15 10:00:00", {},
                          {{"GLIMRA_SYSOP", "  sysop PERSON "},
                           {"GLIMRA_BBS", "Test BBS"},
                           {"LD_PRELOAD", GLIMRA_ALLOC_COUNT_LIB},
                           {"GLIMRA_ALLOC_COUNT", count_file}});
  // One line per process: faketime's own comes after glimra's.
  std::istringstream lines(read_file(count_file));
  std::string program;
  long count = 0;
  while (lines >> program >> count)
    if (program == "glimra") run.allocations = count;
  return run;
}

struct PLACE_CASE {
  const char* name;
  bool lower_mwork;
};

void PrintTo(const PLACE_CASE& c, std::ostream* out) { *out << c.name; }

class Allocations : public ::testing::TestWithParam<PLACE_CASE> {};

TEST_P(Allocations, DoNotGrowWithRecordsOrPostings) {
#ifdef GLIMRA_OWN_MALLOC
  GTEST_SKIP() << "a sanitizer build's runtime owns malloc; the allocation counter cannot stand in front of it";
#endif
  {
    TEMP_DIR probe;
    RUN_RESULT r = run_program({"/bin/true"}, probe.path,
                               {{"LD_PRELOAD", GLIMRA_ALLOC_COUNT_LIB},
                                {"GLIMRA_ALLOC_COUNT", probe / "count"}});
    if (r.exit_code != 0 || read_file(probe / "count").empty())
      GTEST_SKIP() << "a preloaded library does not load into programs here (LD_PRELOAD): " << r.err;
  }
  const PLACE_CASE& c = GetParam();
  // 3 of the 7 people are anniversary users; 40 more users bring 20 more.
  const RUN_COUNT few = counted_run(0, c.lower_mwork);
  const RUN_COUNT many = counted_run(40, c.lower_mwork);
  ASSERT_EQ(few.result.exit_code, 0) << few.result.out << few.result.err;
  ASSERT_EQ(many.result.exit_code, 0) << many.result.out << many.result.err;
  EXPECT_EQ(screen_row(many.result.out, 17), std::string(17, ' ') + "23" + std::string(40, ' ') + "23")
      << many.result.out;
  ASSERT_GT(few.allocations, 0) << "the counter wrote no count for glimra";
  ASSERT_GT(many.allocations, 0) << "the counter wrote no count for glimra";
  // GLIMRA_ALLOC_TRACE=FILE (alloc_count.cc) shows where each one is made.
  EXPECT_EQ(many.allocations, few.allocations)
      << "40 more records and 20 more postings made " << many.allocations - few.allocations
      << " more heap allocations";
}

INSTANTIATE_TEST_SUITE_P(Places, Allocations,
                         ::testing::Values(PLACE_CASE{"names_as_spelled", false},
                                           PLACE_CASE{"directory_in_other_case", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
