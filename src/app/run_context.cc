/*
 * Defines the shared record; the empty braces leave its text fields empty strings.
 */
#include "app/run_context.h"

RunContext run_context{};
