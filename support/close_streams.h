#pragma once
#include "options.h"

// Ends a run: closes the input, then the output (standard streams included).
// Returns 1, the status of a complete run; when the input could not be read to its
// end or the output could not be written or closed, says so on standard error and
// returns -1 instead, so that a lost byte never passes for success.
int close_streams(const Options& options);
