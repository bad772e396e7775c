// Today's date as MM/DD/YY and the month strings of the run.
#pragma once

#include "app/run_context.h"
#include "platform/host.h"

// today := MM/DD/YY of now; month := the number its first two characters form.
void set_today(RunContext& run, const LOCAL_TIME& now);

// next_month_date, month_name and year2 from month and today.
void build_calendar(RunContext& run);
