#include "compressor.h"

void compress_document(std::FILE*, std::FILE*) {}
