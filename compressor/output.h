#pragma once
// Output: the one place that writes the transformed text. It counts offsets in 64 bits,
// buffers the bytes for the stream, and keeps the reader model in step with them.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "reader_model.h"

struct TextEntry;

class Output {
 public:
  // Writes to `stream`; the first byte written counts as offset `first_offset` (0 for a
  // real run; tests start near 2^32 to reach the limit of back-reference numbers).
  Output(std::FILE* stream, uint64_t first_offset);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // The offset the next byte will have.
  uint64_t offset() const { return offset_; }

  // A text seen for the first time: its entry learns whether the extractor can cut it
  // out again exactly.
  void write_new_text(std::string_view text, TextEntry* entry);
  // Any other text: a repeated text, or the trailing text in full.
  void write_text(std::string_view text);
  // A text seen before, written in full again.
  void write_repeated_text(const TextEntry& entry);
  // A start tag. With `track`, the element is followed until its end tag; gives the
  // handle for write_end_tag, or -1 when the element can never be cut out.
  int64_t write_start_tag(std::string_view label, bool track);
  // An end tag; `tracked` is the start tag's handle or -1. True when the extractor,
  // started at the element's offset, gives back exactly the element.
  bool write_end_tag(std::string_view tag, int64_t tracked);
  // A back-reference the writer means ("<@", numeral, ">").
  void write_reference(std::string_view reference);
  // A back-reference written now would be read as one.
  bool reference_fits_here() const { return model_.reference_fits_here(); }

  // Hands every buffered byte to the stream. A failed write is left in the stream's
  // error indicator, for the caller that closes it to report.
  void finish();

 private:
  void emit(std::string_view bytes);
  // Counts and buffers bytes the model has followed.
  void store(std::string_view bytes);
  void drain();

  static constexpr size_t BUFFER_BYTES = 1 << 16;

  std::FILE* stream_;
  uint64_t offset_;
  ReaderModel model_;
  char* buffer_;
  size_t used_ = 0;
};
