// The crash-state model on a handful of changes: which are durable where,
// and what a state keeps when some are lost. A model that kept too much
// would let the crash-state test pass on states no disk would leave.
#include <gtest/gtest.h>

#include "stress/crash_model.h"
#include "support/support.h"

namespace {

using namespace stress;

FS_OP op(FS_KIND kind, const std::string& path, const std::string& data = "", uint64_t offset = 0,
         const std::string& to = "") {
  FS_OP o;
  o.kind = kind;
  o.path = path;
  o.data = data;
  o.offset = offset;
  o.to = to;
  return o;
}

// D/OLD is "abc" before; a new file is written, synced, renamed, its
// directory synced; OLD is written before and after that.
std::vector<FS_OP> changes() {
  return {op(FS_KIND::CREATE, "D/NEW"),          // 0
          op(FS_KIND::WRITE, "D/NEW", "xyz"),    // 1
          op(FS_KIND::SYNC_FILE, "D/NEW"),       // 2
          op(FS_KIND::WRITE, "D/OLD", "Q", 1),   // 3
          op(FS_KIND::RENAME, "D/NEW", "", 0, "D/REN"),  // 4
          op(FS_KIND::SYNC_DIR, "D"),            // 5
          op(FS_KIND::WRITE, "D/OLD", "Z", 0),   // 6
          op(FS_KIND::TRUNCATE, "D/OLD", "", 2)};  // 7
}

struct CASE {
  const char* name;
  long point;
  std::vector<size_t> pending;  // expected
  std::vector<size_t> lost;
  std::map<std::string, std::string> files;  // expected; "" for absent
};

const CASE cases[] = {
    {"everything_kept", 8, {3, 6, 7}, {}, {{"D/OLD", "ZQ"}, {"D/REN", "xyz"}, {"D/NEW", ""}}},
    {"unsynced_writes_lost", 8, {3, 6, 7}, {3, 6, 7}, {{"D/OLD", "abc"}, {"D/REN", "xyz"}}},
    {"one_write_lost_alone", 8, {3, 6, 7}, {6}, {{"D/OLD", "aQ"}}},
    // The name is not durable: its synced bytes go with it.
    {"created_name_lost", 4, {0, 3}, {0}, {{"D/NEW", ""}, {"D/OLD", "aQc"}}},
    {"created_name_kept", 4, {0, 3}, {3}, {{"D/NEW", "xyz"}, {"D/OLD", "abc"}}},
    // The rename lost: the file keeps its old name and its bytes.
    {"rename_lost", 5, {0, 3, 4}, {4}, {{"D/NEW", "xyz"}, {"D/REN", ""}}},
    {"killed_before_anything", 0, {}, {}, {{"D/OLD", "abc"}, {"D/NEW", ""}}},
};

class CrashModelCases : public ::testing::TestWithParam<CASE> {};

TEST_P(CrashModelCases, PendingChangesAndWhatAStateHolds) {
  const CASE& c = GetParam();
  TEMP_DIR dir;
  make_dirs(dir / "base/D");
  write_file(dir / "base/D/OLD", "abc");
  const CRASH_MODEL model(dir / "base", changes());
  EXPECT_EQ(model.pending(c.point), c.pending);

  CRASH_STATE state{c.point, std::vector<bool>(changes().size(), true), c.name};
  for (size_t i : c.lost) state.kept[i] = false;
  const std::string made = dir / "state";
  model.make(model.tree_of(state), made);
  for (const auto& [path, bytes] : c.files) {
    EXPECT_EQ(file_present(made + "/" + path), !bytes.empty()) << path;
    if (!bytes.empty()) {
      EXPECT_EQ(read_file(made + "/" + path), bytes) << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(States, CrashModelCases, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
