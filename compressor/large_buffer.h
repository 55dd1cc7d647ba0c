#pragma once
// LargeBuffer: memory for the compressor's tables, which grow to many mebibytes and are
// read at random. A buffer of 2 MiB or more is aligned to 2 MiB and offered to the
// system for huge pages where it has them: a look-up then rarely misses in the address
// translation as well as in the cache. Memory comes from the C++ heap, and a failed
// allocation ends the run as any other does.
#include <cstddef>

class LargeBuffer {
 public:
  LargeBuffer() = default;
  // `bytes` bytes, not initialised.
  explicit LargeBuffer(size_t bytes);
  ~LargeBuffer() { release(); }
  LargeBuffer(LargeBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void release();

  char* data_ = nullptr;
  size_t size_ = 0;
};
