// The run's last line on standard error, after the screen and every other
// line, so a log (journald, a cron mail) ends with what the month did: the
// date, the conference, how many were raised and posted, and who.
#pragma once

// Said by the run when it ends well; the summary tells such a run from one
// that raised users and then failed.
void note_month_went_through();

// The end step that writes the line: after a run that went through, or one
// that changed users before it failed (which names them). A run that ended
// before any user changed writes none: its cause line said so.
void say_run_summary();
