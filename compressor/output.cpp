/*
 * Passes every piece of output to the reader model first and then to a 64 KiB buffer, so that the
 * model and the running offset stay at the same position. The write methods differ in what they
 * tell the model around those bytes.
 */
#include "output.h"

#include <cstring>

#include "byte_buffer.h"
#include "text_entry.h"

Output::Output(std::FILE* stream, uint64_t first_offset)
    : stream_(stream), offset_(first_offset), buffer_(new char[BUFFER_BYTES]) {}

Output::~Output() {
  finish();
  delete[] buffer_;
}

void Output::emit(std::string_view bytes) {
  // The model needs the offset of the first byte, so it goes before store advances offset_.
  model_.feed(bytes.data(), bytes.size(), offset_);
  store(bytes);
}

void Output::store(std::string_view bytes) {
  offset_ += bytes.size();
  // With 65,000 bytes used, a 600-byte piece drains the buffer and is then buffered; one of 65,536
  // or more goes straight to the stream, after the drain to keep the order.
  if (bytes.size() > BUFFER_BYTES - used_) {
    drain();
    if (bytes.size() >= BUFFER_BYTES) {
      std::fwrite(bytes.data(), 1, bytes.size(), stream_);
      return;
    }
  }
  copy_bytes(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void Output::drain() {
  if (used_ != 0) std::fwrite(buffer_, 1, used_, stream_);
  used_ = 0;
}

void Output::finish() { drain(); }

void Output::write_new_text(std::string_view text, TextEntry* entry) {
  model_.begin_text(entry, offset_);
  emit(text);
  model_.end_text(offset_);
}

void Output::write_text(std::string_view text) { emit(text); }

void Output::write_repeated_text(const TextEntry& entry) {
  if (entry.has_angle) {
    emit(entry.text);
    return;
  }
  model_.feed_without_angle(entry.text.data(), entry.text.size(), offset_);
  store(entry.text);
}

int64_t Output::write_start_tag(std::string_view label, bool track) {
  const size_t close = label.find('>');
  if (!track || close == std::string_view::npos) {
    emit(label);
    return -1;
  }
  // The extractor's start tag ends at the first ">"; the element begins to be followed
  // there, so that a tag completed by the rest of the label counts against it.
  const std::string_view reader_start_tag = label.substr(0, close + 1);
  // For the label <a b="1>2"> this is <a b="1>, and 2"> is fed only once tracking has begun.
  emit(reader_start_tag);
  const int64_t handle = model_.track_element(reader_start_tag);
  if (close + 1 != label.size()) emit(label.substr(close + 1));
  return handle;
}

bool Output::write_end_tag(std::string_view tag, int64_t tracked) {
  if (tracked < 0) {
    emit(tag);
    return false;
  }
  // Must come before emit: feeding the closing ">" settles the element, as exact only if the tag
  // stands at these offsets.
  model_.expect_own_end_tag(tracked, offset_, tag.size());
  emit(tag);
  return model_.finish_element(tracked);
}

void Output::write_reference(std::string_view reference) {
  model_.feed_own_reference(reference.data(), reference.size(), offset_);
  store(reference);
}
