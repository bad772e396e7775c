// The main of every test program: GoogleTest's, except that a program whose
// every test was skipped (a tool or privilege it needs is missing) ends with
// SKIP_EXIT_CODE, which ctest reports as skipped rather than passed. A
// failure still ends with 1, whatever else was skipped.
#include <gtest/gtest.h>

namespace {
constexpr int SKIP_EXIT_CODE = 77;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (result != 0) return result;
  const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
  if (tests.successful_test_count() == 0 && tests.skipped_test_count() > 0) return SKIP_EXIT_CODE;
  return 0;
}
