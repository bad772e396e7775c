#include "sample_people.h"

#include <cstdio>
#include <cstring>

#include "sample_random.h"

namespace {

const char* const first_names[] = {
    "Anna",   "Bjorn",  "Carla",  "David",   "Elena",  "Frank",  "Greta",  "Henry",
    "Ingrid", "Jack",   "Karin",  "Leo",     "Maria",  "Nils",   "Olga",   "Paul",
    "Quinn",  "Rosa",   "Sam",    "Tilda",   "Ulf",    "Vera",   "Walter", "Xenia",
    "Yusuf",  "Zoe",    "Arne",   "Beth",    "Colin",  "Dora",   "Erik",   "Fiona",
    "Gus",    "Hanna",  "Ivan",   "Julia",   "Kurt",   "Linda",  "Mike",   "Nora",
};
const char* const last_names[] = {
    "Andersen", "Baker",   "Carlsson", "Dalton",  "Eklund",  "Fischer", "Garcia",  "Holm",
    "Irving",   "Jensen",  "Keller",   "Lindqvist", "Moreau", "Nyberg", "Olsen",   "Parker",
    "Quist",    "Richter", "Svensson", "Turner",  "Ulrich",  "Vance",   "Walsh",   "Young",
    "Zimmer",   "Berg",    "Cole",     "Dahl",    "Ellis",   "Ford",    "Gray",    "Hart",
    "Isaksen",  "Jones",   "Knight",   "Larsen",  "Mills",   "North",   "Ortiz",   "Price",
};
constexpr int first_count = sizeof first_names / sizeof first_names[0];
constexpr int last_count = sizeof last_names / sizeof last_names[0];

struct PLACE {
  const char* town;
  const char* region;
};
const PLACE places[] = {
    {"Portland", "OR"},      {"Austin", "TX"},        {"Boise", "ID"},
    {"Duluth", "MN"},        {"Tucson", "AZ"},        {"Albany", "NY"},
    {"Savannah", "GA"},      {"Fargo", "ND"},         {"Reno", "NV"},
    {"Mobile", "AL"},        {"Halifax", "NS"},       {"Winnipeg", "MB"},
    {"Bergen", "Norway"},    {"Uppsala", "Sweden"},   {"Aarhus", "Denmark"},
    {"Tampere", "Finland"},  {"Leeds", "England"},    {"Cork", "Ireland"},
    {"Graz", "Austria"},     {"Ghent", "Belgium"},    {"Kingston", "Jamaica"},
    {"Perth", "WA"},         {"Dunedin", "NZ"},       {"Springfield", "IL"},
    {"Burlington", "VT"},    {"Santa Fe", "NM"},      {"Green Bay", "WI"},
};
constexpr int place_count = sizeof places / sizeof places[0];

const char* const handles[] = {
    "Night Owl",  "Modem Wizard", "Byte Rider", "Pixel",     "Doc Ansi",  "Zmodem Kid",
    "Red Baron",  "Sysop Junior", "Phreak",     "Lurker",    "Old Timer", "Data Dragon",
    "Blue Box",   "Captain Baud", "Ghost",      "Echo",      "Starfox",   "Wanderer",
};
constexpr int handle_count = sizeof handles / sizeof handles[0];

const int16_t random_levels[] = {5, 10, 10, 10, 15, 15, 20, 20, 30, 50, 100};
constexpr int random_level_count = sizeof random_levels / sizeof random_levels[0];

// The fixed cases, in the order of SAMPLE_PLAN's special_at. Months are
// relative to this month (0 = this month), years relative to this year.
enum class DATE_STYLE { two_digit, one_digit_month, day_is_this_month };
struct SPECIAL {
  int16_t level;
  int month_shift;
  int years_ago;
  DATE_STYLE style;
};
const SPECIAL specials[SAMPLE_SPECIAL_COUNT] = {
    {10, 0, 3, DATE_STYLE::two_digit},          // anniversary
    {0, 0, 1, DATE_STYLE::two_digit},           // anniversary, level 0
    {19, 0, 7, DATE_STYLE::two_digit},          // anniversary, one below the new level
    {5, 0, 2, DATE_STYLE::one_digit_month},     // anniversary, "5/14/94" style
    {10, 0, 0, DATE_STYLE::two_digit},          // first called this very month
    {20, 0, 4, DATE_STYLE::two_digit},          // at the new level: left alone
    {100, 0, 5, DATE_STYLE::two_digit},         // above it: left alone
    {10, -1, 2, DATE_STYLE::two_digit},         // last month: not yet
    {10, 1, 6, DATE_STYLE::two_digit},          // next month: not yet
    {10, 0, 8, DATE_STYLE::day_is_this_month},  // "1/05/88": another month
    {15, 0, 9, DATE_STYLE::two_digit},          // anniversary
};

int wrap_month(int month) { return ((month - 1) % 12 + 12) % 12 + 1; }

void format_date(char* out, int month, int day, int year) {
  std::snprintf(out, 40, "%02d/%02d/%02d", month, day, year % 100);
}

// Every user but the sysop gets a name of its own: the user's index is sent
// through a permutation of all possible names, so no two users share one.
void make_name(const SAMPLE_PLAN& plan, int index, char* out) {
  const bool with_initial = plan.users - 1 > first_count * last_count;
  // 64 bits on every host: a 32-bit long overflows multiplier * index, and
  // the names would then differ by build, or index outside the tables.
  const int64_t space = int64_t(first_count) * last_count * (with_initial ? 26 : 1);
  // Multipliers share no factor with either space (2^6 * 5^2, 2^7 * 5^2 * 13).
  static const int64_t multipliers[] = {7919, 104729, 1299709, 15485863};
  const int64_t multiplier = multipliers[plan.seed % 4];
  int64_t k = (multiplier * int64_t(index) + int64_t(plan.seed % uint64_t(space))) % space;
  const char* first = first_names[k % first_count];
  k /= first_count;
  const char* last = last_names[k % last_count];
  k /= last_count;
  if (with_initial)
    std::snprintf(out, 61, "%s %c. %s", first, char('A' + k), last);
  else
    std::snprintf(out, 61, "%s %s", first, last);
}

}  // namespace

void plan_sample(SAMPLE_PLAN& plan, int users, uint64_t seed, int year, int month, int day,
                 const char* sysop_name) {
  plan.users = users;
  plan.seed = seed;
  plan.year = year;
  plan.month = month;
  plan.day = day;
  std::snprintf(plan.sysop_name, sizeof plan.sysop_name, "%s", sysop_name);
  // Spread the fixed cases through the file when there is room, so they are
  // not all neighbours; otherwise they follow the sysop.
  const int others = users - 1;
  const int step = others >= 2 * SAMPLE_SPECIAL_COUNT ? others / SAMPLE_SPECIAL_COUNT : 1;
  for (int k = 0; k < SAMPLE_SPECIAL_COUNT; ++k) {
    int number = 2 + k * step;
    plan.special_at[k] = number <= users ? number : 0;
  }
}

void sample_user(const SAMPLE_PLAN& plan, int number, SAMPLE_USER& user) {
  std::memset(&user, 0, sizeof user);
  SAMPLE_RANDOM random = random_for(plan.seed, uint64_t(number));
  const PLACE& place = places[random_below(random, place_count)];
  std::snprintf(user.town, sizeof user.town, "%s", place.town);
  std::snprintf(user.region, sizeof user.region, "%s", place.region);
  user.messages_posted = random_below(random, 400);
  user.flags = uint16_t(random_below(random, 1024));

  int special = -1;
  for (int k = 0; k < SAMPLE_SPECIAL_COUNT; ++k)
    if (plan.special_at[k] == number) special = k;

  int month, day, year;
  if (number == 1) {
    // The sysop first called in this month too, but is far above the new level.
    std::snprintf(user.name, sizeof user.name, "%s", plan.sysop_name);
    std::snprintf(user.alias, sizeof user.alias, "Sysop");
    user.level = 255;
    month = plan.month;
    day = 1;
    year = plan.year - 10;
  } else {
    make_name(plan, number - 2, user.name);
    if (number % 4 == 0) {
      int k = number / 4 - 1;
      if (k < handle_count)
        std::snprintf(user.alias, sizeof user.alias, "%s", handles[k]);
      else
        std::snprintf(user.alias, sizeof user.alias, "%s %d", handles[k % handle_count],
                      k / handle_count + 1);
    }
    if (special >= 0) {
      const SPECIAL& s = specials[special];
      user.level = s.level;
      month = wrap_month(plan.month + s.month_shift);
      year = plan.year - s.years_ago;
      day = s.years_ago == 0 ? 1 : 1 + random_below(random, 28);
    } else {
      user.level = random_levels[random_below(random, random_level_count)];
      month = 1 + random_below(random, 12);
      year = plan.year - 1 - random_below(random, 10);
      day = 1 + random_below(random, 28);
    }
  }

  DATE_STYLE style = special >= 0 ? specials[special].style : DATE_STYLE::two_digit;
  if (style == DATE_STYLE::one_digit_month && month <= 9) {
    std::snprintf(user.first_call_date, sizeof user.first_call_date, "%d/%02d/%02d", month, day,
                  year % 100);
  } else if (style == DATE_STYLE::day_is_this_month) {
    // The current month stands where the day goes; the month is another one.
    int other = plan.month == 1 ? 2 : 1;
    std::snprintf(user.first_call_date, sizeof user.first_call_date, "%d/%02d/%02d", other,
                  plan.month, year % 100);
  } else {
    format_date(user.first_call_date, month, day, year);
  }

  // The level was last set some time between the first call and today.
  int level_year = year + random_below(random, plan.year - year + 1);
  int level_month = level_year == plan.year ? 1 + random_below(random, plan.month)
                                            : 1 + random_below(random, 12);
  int level_day = 1 + random_below(random, 28);
  if (level_year == year && level_month <= month) {
    level_month = month;
    if (level_day < day) level_day = day;
  }
  if (level_year == plan.year && level_month == plan.month && level_day > plan.day)
    level_day = plan.day;
  format_date(user.level_date, level_month, level_day, level_year);
}
