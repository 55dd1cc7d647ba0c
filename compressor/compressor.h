#pragma once
#include <cstdint>
#include <cstdio>

struct CompressorSettings {
  // The offset counted for the first byte written. Always 0 in the program; tests start
  // it near 2^32 to reach the largest offset a back-reference can hold.
  uint64_t first_offset = 0;
};

// Transforms the document read from `input` into the transformed text on `output`,
// replacing repeated elements, and a repeated trailing text, by back-references.
// Reports content problems and every byte the transformed text cannot carry on
// standard error; never stops on them. Write failures stay in `output`'s error state.
// Reads through the tokenizer, so one run at a time per process.
void compress_document(std::FILE* input, std::FILE* output, const CompressorSettings& settings = {});
