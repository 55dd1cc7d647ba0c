#pragma once
// LabelStore: the start tags of the open elements, kept one after another in blocks that
// never move, so that an element's node can view its label while the element is open
// without a string of its own. Labels go last in, first out, as elements close.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "byte_buffer.h"

class LabelStore {
 public:
  // A place to go back to: everything stored after it is released together.
  struct Mark {
    size_t block = 0;
    size_t used = 0;
  };

  LabelStore() = default;
  LabelStore(const LabelStore&) = delete;
  LabelStore& operator=(const LabelStore&) = delete;

  Mark mark() const { return Mark{block_, used_}; }

  // Copies `bytes` in; the view stays valid until a release to a mark taken before it.
  // Allocates only when the blocks in hand have no room: a block is kept once made.
  std::string_view store(std::string_view bytes) {
    if (blocks_.empty() || bytes.size() > sizes_[block_] - used_) next_block(bytes.size());
    char* at = blocks_[block_].get() + used_;
    copy_bytes(at, bytes.data(), bytes.size());
    used_ += bytes.size();
    return std::string_view(at, bytes.size());
  }

  // Releases everything stored since `mark` was taken.
  void release_to(Mark mark) {
    block_ = mark.block;
    used_ = mark.used;
  }

 private:
  static constexpr size_t BLOCK_BYTES = 1 << 16;

  // Moves on to a block with room for `bytes`, making or replacing it as needed.
  void next_block(size_t bytes) {
    const size_t next = blocks_.empty() ? 0 : block_ + 1;
    const size_t size = bytes > BLOCK_BYTES ? bytes : BLOCK_BYTES;
    if (next == blocks_.size()) {
      blocks_.emplace_back(new char[size]);
      sizes_.push_back(size);
    } else if (sizes_[next] < bytes) {
      // Only labels stored after a mark before this block used it, and they are released.
      blocks_[next].reset(new char[size]);
      sizes_[next] = size;
    }
    block_ = next;
    used_ = 0;
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<size_t> sizes_;
  size_t block_ = 0;  // the block being filled
  size_t used_ = 0;   // its bytes in use
};
