#include "app/raised_users.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One program, one store: the users are noted once, then read at each width.
TEST(RaisedUsers, NamesAreCutToTheWidthWithTheRestCounted) {
  EXPECT_EQ(raised_user_count(), 0);
  char text[400];
  raised_names_text(text, sizeof text, 80);
  EXPECT_STREQ(text, "");

  const char* const names[] = {"Ann Smith", "Bo Berg", "Carl Johan Lindqvist", "Di", "Ed Ek"};
  int32_t number = 3;
  for (const char* name : names) note_raised_user(name, number++);
  EXPECT_EQ(raised_user_count(), 5);

  const struct {
    size_t width;
    const char* expected;
  } cases[] = {
      {200, "Ann Smith, Bo Berg, Carl Johan Lindqvist, Di, Ed Ek"},
      // Room for the count of the rest is kept beside the names shown.
      {40, "Ann Smith, Bo Berg and 3 more"},
      {30, "Ann Smith, Bo Berg and 3 more"},
      {28, "Ann Smith and 4 more"},
      // The first name is always shown.
      {3, "Ann Smith and 4 more"},
  };
  for (const auto& c : cases) {
    raised_names_text(text, sizeof text, c.width);
    EXPECT_STREQ(text, c.expected) << c.width;
    EXPECT_LE(std::string(text).size(), std::max<size_t>(c.width, 20)) << c.width;
  }

  // Every name with its number, in parts no wider than asked.
  std::vector<std::string> parts;
  each_raised_part(40, [](const char* part, void* into) {
    static_cast<std::vector<std::string>*>(into)->push_back(part);
  }, &parts);
  const std::vector<std::string> expected = {
      "Ann Smith (user 3), Bo Berg (user 4)", "Carl Johan Lindqvist (user 5)",
      "Di (user 6), Ed Ek (user 7)"};
  EXPECT_EQ(parts, expected);
}

}  // namespace
