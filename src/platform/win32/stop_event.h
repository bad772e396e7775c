// The event a console stop (Ctrl+C, Ctrl+Break, the window closed) sets, so
// a sleep ends at once and the run reaches its next stop point.
#pragma once

#include <windows.h>

HANDLE stop_event();
