#pragma once
// ByteBuffer: a growable run of bytes whose appends are inline, for the short pieces that
// the compressor adds once or twice per token (texts being gathered, element keys being
// built). Grows by doubling and never shrinks; holds no terminating NUL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

// Copies `length` bytes. Most pieces are a few bytes long: two overlapping fixed-size
// moves copy them inline, where a call of memcpy would cost more than the copy.
inline void copy_bytes(char* to, const char* from, size_t length) {
  if (length >= 8) {
    if (length > 16) {
      std::memcpy(to, from, length);
      return;
    }
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + length - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + length - 8, &tail, 8);
  } else if (length >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + length - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + length - 4, &tail, 4);
  } else if (length != 0) {
    to[0] = from[0];
    to[length / 2] = from[length / 2];
    to[length - 1] = from[length - 1];
  }
}

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  void append(const char* bytes, size_t length) {
    // The fields are read once: the byte stores of the copy could alias them.
    const size_t size = size_;
    if (length > capacity_ - size) grow(length);
    copy_bytes(data_.get() + size, bytes, length);
    size_ = size + length;
  }
  void push_back(char c) {
    if (size_ == capacity_) grow(1);
    data_[size_++] = c;
  }
  // Drops the last byte; the buffer is not empty.
  void pop_back() { --size_; }
  // Keeps the first `size` bytes; `size` is at most size().
  void truncate(size_t size) { size_ = size; }
  void clear() { size_ = 0; }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return data_.get(); }
  std::string_view view() const { return std::string_view(data_.get(), size_); }

 private:
  // Makes room for `more` bytes beyond size().
  void grow(size_t more) {
    size_t capacity = capacity_ < 64 ? 64 : capacity_ * 2;
    if (capacity - size_ < more) capacity = size_ + more;
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
