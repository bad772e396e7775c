// The data path SYSDAT2.DAT records, where it could only be a fault: empty, a
// drive's root, or a climb out of the BBS main directory. Unless the BBS's
// SYSDAT1.DAT is really there, the run is refused before it opens or makes
// anything there, and says why; a path that lands back inside the BBS, or a
// root that holds the BBS's data, runs as any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "e2e/e2e_bbs.h"

namespace {

// Everything on drive C: but Glimra's own directory (its reports).
TREE_BYTES bbs_side(const SMALL_BBS& bbs) {
  TREE_BYTES tree = tree_bytes(bbs.tree.root.path);
  std::erase_if(tree, [](const auto& entry) { return entry.first.rfind("/GLIMRA/", 0) == 0; });
  return tree;
}

struct DATA_PATH_CASE {
  const char* name;
  const char* data_path;
  std::function<void(const SMALL_BBS&)> setup;  // may be empty
  bool refused;
  const char* why;  // on standard error, when refused
};

const DATA_PATH_CASE cases[] = {
    {"drive_root", "C:\\", {}, true, "its data path \"C:\\\" names the root of a drive"},
    // A drive alone: the files are named from it as "C:\\SYSDAT1.DAT".
    {"drive_alone", "C:", {}, true, "its data path \"C:\" names the root of a drive"},
    {"current_root", "\\", {}, true, "its data path \"\\\" names the root of a drive"},
    {"empty", "", {}, true, "its data path \"\" is empty"},
    {"parent", "..\\", {}, true, "its data path \"..\\\" names the root of a drive"},
    {"through_the_bbs_to_root", "C:\\TRIBBS\\..\\", {}, true, "names the root of a drive"},
    {"climb_to_a_sibling", "..\\OTHER\\",
     [](const SMALL_BBS& b) { make_dirs(b.tree.root / "OTHER/MWORK"); }, true,
     "its data path \"..\\OTHER\\\" climbs out of the BBS main directory"},
    // Back inside the BBS: the same directory as C:\TRIBBS\.
    {"climb_back_in", "..\\TRIBBS\\", {}, false, ""},
    {"climb_inside", "MWORK\\..\\", {}, false, ""},
    // The BBS's data files really are at the root.
    {"root_holding_the_data", "C:\\",
     [](const SMALL_BBS& b) {
       std::filesystem::rename(b.tree.tribbs + "/SYSDAT1.DAT", b.tree.root / "SYSDAT1.DAT");
       std::filesystem::rename(b.mwork, b.tree.root / "MWORK");
       make_dirs(b.mwork);
     },
     false, ""},
    {"drive_alone_holding_the_data", "C:",
     [](const SMALL_BBS& b) {
       std::filesystem::rename(b.tree.tribbs + "/SYSDAT1.DAT", b.tree.root / "SYSDAT1.DAT");
       std::filesystem::rename(b.mwork, b.tree.root / "MWORK");
       make_dirs(b.mwork);
     },
     false, ""},
};

class DataPath : public ::testing::TestWithParam<DATA_PATH_CASE> {};

TEST_P(DataPath, OutsideTheBbsIsRefusedBeforeAnythingIsMadeThere) {
  const DATA_PATH_CASE& c = GetParam();
  SMALL_BBS bbs;
  set_data_path(bbs, c.data_path);
  if (c.setup) c.setup(bbs);
  const TREE_BYTES before = bbs_side(bbs);
  const RUN_RESULT result = bbs.run();
  if (!c.refused) {
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    return;
  }
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_NE(result.out.find("Possibly Corrupted Data File: C:\\TRIBBS\\SYSDAT2.DAT"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.err.find("glimra: Possibly Corrupted Data File: C:\\TRIBBS\\SYSDAT2.DAT: "),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(c.why), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("nothing was created"), std::string::npos) << result.err;
  EXPECT_TRUE(bbs_side(bbs) == before) << "the run made or changed a file on drive C:";
  EXPECT_FALSE(file_present(bbs.tree.glimra + "/GLIMRA.DAT")) << "the month stays undone";
}

INSTANTIATE_TEST_SUITE_P(Paths, DataPath, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
