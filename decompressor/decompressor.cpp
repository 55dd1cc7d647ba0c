#include "decompressor.h"

#include <cstring>
#include <string>
#include <string_view>

#include "byte_io.h"
#include "digit_text.h"
#include "extractor.h"
#include "file_reader.h"
#include "reference_cache.h"
#include "transformed_input.h"

namespace {

// An expansion longer than this is written as it grows and is not cached.
constexpr size_t HOLD_BYTES = size_t{4} << 20;
// Bytes that reference_cache may hold before it takes no new entries.
constexpr size_t CACHE_BUDGET = size_t{512} << 20;
// Larger stream buffers than the default halve the calls into the system.
constexpr size_t STREAM_BUFFER = size_t{1} << 18;

// Writes an expansion as a NUL-terminated text: up to, not including, its first NUL
// byte, whether it comes whole or in parts. Past that NUL, or once the output has
// failed, nothing more of it can reach the output, so no more is asked for.
class ExpansionWriter final : public ExpansionSink {
 public:
  explicit ExpansionWriter(std::FILE* output) : output_(output) {}
  bool take(std::string_view bytes) override {
    if (ended_) return false;
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    if (nul != nullptr) {
      bytes = bytes.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()));
      ended_ = true;
    }
    write_bytes(bytes.data(), bytes.size(), output_);
    if (std::ferror(output_)) ended_ = true;
    return !ended_;
  }

 private:
  std::FILE* output_;
  bool ended_ = false;
};

std::string_view up_to_nul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

class Restorer {
 public:
  Restorer(std::FILE* output, FileReader& file) : output_(output), extractor_(file) {}

  void copy(std::FILE* input);
  void report_unreported_cuts() const { extractor_.report_unreported_cuts(); }

 private:
  void expand(uint32_t number);

  std::FILE* output_;
  Extractor extractor_;
  ReferenceCache reference_cache_{CACHE_BUDGET};
  DigitText digits_;
  std::string expansion_;  // reused for every extraction
};

// The three states are three loops, so that `copying`, which sees almost every byte,
// tests each byte once and keeps nothing in memory between bytes.
void Restorer::copy(std::FILE* input) {
  for (;;) {
    // copying
    int byte;
    while ((byte = read_byte(input)) != '<') {
      if (byte == EOF) return;
      write_byte(byte, output_);
    }
    // after_angle
    byte = read_byte(input);
    if (byte != '@') {
      write_byte('<', output_);
      if (byte == EOF) return;
      // The byte after "<" is written unexamined: "<<@5>" stays as it is.
      write_byte(byte, output_);
      continue;
    }
    // in_reference
    digits_.clear();
    while ((byte = read_byte(input)) != '>') {
      // An unfinished back-reference writes nothing.
      if (byte == EOF) return;
      digits_.push(static_cast<char>(byte));
    }
    expand(digits_.decode());
  }
}

void Restorer::expand(uint32_t number) {
  // A failed output takes nothing more; the run still ends as a failure.
  if (std::ferror(output_)) return;
  if (const std::string* cached = reference_cache_.find(number)) {
    write_bytes(cached->data(), cached->size(), output_);
    return;
  }
  ExpansionWriter writer(output_);
  expansion_.clear();
  bool whole = extractor_.extract(number, expansion_, &writer, HOLD_BYTES);
  if (whole) reference_cache_.store(number, up_to_nul(expansion_));
  writer.take(expansion_);
  // A long expansion would otherwise keep its capacity for the rest of the run.
  if (expansion_.capacity() > HOLD_BYTES * 2) std::string().swap(expansion_);
}

}  // namespace

bool restore_document(const Options& options) {
  static char input_buffer[STREAM_BUFFER];
  static char output_buffer[STREAM_BUFFER];
  std::setvbuf(options.output, output_buffer, _IOFBF, sizeof output_buffer);

  TransformedInput input;
  if (!open_transformed_input(options, &input)) return false;
  if (input.stream == options.input) {
    std::setvbuf(options.input, input_buffer, _IOFBF, sizeof input_buffer);
  }
  bool read_well;
  {
    FileReader file(input.descriptor, input.base, options.input_name);
    Restorer restorer(options.output, file);
    restorer.copy(input.stream);
    restorer.report_unreported_cuts();
    read_well = !file.failed();
  }
  return close_transformed_input(&input, options.input_name) && read_well;
}
