#pragma once
// The extraction and the copy written the plain way: recursive, on bytes in memory,
// one fresh state per call. The decompressor is checked against them on many short
// files. A back-reference to the offset of a call under way expands to nothing, as in
// the decompressor; nothing else is bounded, so they suit short inputs only.
#include <cstdint>
#include <string>
#include <string_view>

std::string oracle_extract(std::string_view file, uint32_t offset);
std::string oracle_restore(std::string_view file);
