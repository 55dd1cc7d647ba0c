#pragma once
#include "options.h"

// Copies the transformed text from options.input to options.output, replacing every
// back-reference by its expansion; the streams stay open for the caller to close.
// Returns false, after a message on standard error, when the transformed text could
// not be read in full for the expansions (a failed read of the file by position, or
// no temporary copy of an input that is not a regular file), so that the run does
// not end as complete; a failed read of options.input itself stays in its error flag.
bool restore_document(const Options& options);
