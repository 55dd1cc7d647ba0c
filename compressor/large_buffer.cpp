#include "large_buffer.h"

#include <sys/mman.h>

#include <new>

namespace {

constexpr size_t HUGE_PAGE = size_t{2} << 20;

bool is_large(size_t bytes) { return bytes >= HUGE_PAGE; }

}  // namespace

LargeBuffer::LargeBuffer(size_t bytes) : size_(bytes) {
  if (!is_large(bytes)) {
    data_ = static_cast<char*>(::operator new(bytes));
    return;
  }
  data_ = static_cast<char*>(::operator new(bytes, std::align_val_t{HUGE_PAGE}));
#ifdef MADV_HUGEPAGE
  // Only advice: where the system declines, the buffer is served in small pages.
  // Given before the first touch, so that the pages are made huge from the start.
  const size_t whole = bytes / HUGE_PAGE * HUGE_PAGE;
  madvise(data_, whole, MADV_HUGEPAGE);
#endif
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void LargeBuffer::release() {
  if (data_ == nullptr) return;
  if (is_large(size_)) {
    ::operator delete(data_, std::align_val_t{HUGE_PAGE});
  } else {
    ::operator delete(data_);
  }
  data_ = nullptr;
  size_ = 0;
}
