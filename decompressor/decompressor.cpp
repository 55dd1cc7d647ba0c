#include "decompressor.h"

void restore_document(const Options&) {}
