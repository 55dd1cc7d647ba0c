#pragma once
#include <cstdio>

// Transforms the document read from `input` into the transformed text on `output`.
// Reports content problems on standard error; never stops on them.
void compress_document(std::FILE* input, std::FILE* output);
