// The users of a sample BBS, decided before anything is written: names,
// towns, dates and levels, and which of them are this month's anniversary
// users. Pure computation: the same seed and date give the same users.
#pragma once

#include <cstdint>

constexpr int SAMPLE_MAX_USERS = 32767;  // the run's user numbers are 16-bit
constexpr int16_t SAMPLE_NEW_LEVEL = 20;  // settings line 4
constexpr int SAMPLE_SPECIAL_COUNT = 11;

struct SAMPLE_PLAN {
  int users;
  uint64_t seed;
  int year, month, day;  // today
  char sysop_name[61];
  int special_at[SAMPLE_SPECIAL_COUNT];  // user number of each fixed case, 0 when none
};

struct SAMPLE_USER {
  char name[61];
  char alias[61];  // empty: no alias
  char town[31];
  char region[31];
  char first_call_date[40];  // room for any numbers; always 7 or 8 characters
  char level_date[40];
  int16_t level;
  int32_t messages_posted;
  uint16_t flags;  // bits 0..9, the ones the BBS uses
};

// sysop_name: the operator's name as the run will send it (GLIMRA_SYSOP).
void plan_sample(SAMPLE_PLAN& plan, int users, uint64_t seed, int year, int month, int day,
                 const char* sysop_name);
void sample_user(const SAMPLE_PLAN& plan, int number, SAMPLE_USER& user);
