#pragma once
#include "options.h"

// Copies the transformed text from options.input to options.output, expanding every
// back-reference.
void restore_document(const Options& options);
