#pragma once
// The offsets of the extractions under way, for telling a back-reference that leads
// back into one of them.
#include <cstddef>
#include <cstdint>
#include <vector>

// A set of 32-bit numbers with open addressing: four bytes a slot, at most half the
// slots used, so its memory follows the number held (the nesting depth), not the
// range of the numbers. Insert, erase and lookup cost constant time on average.
class OffsetSet {
 public:
  OffsetSet();
  bool contains(uint32_t offset) const;
  // Adds `offset`; returns false, changing nothing, when it is held already.
  bool insert(uint32_t offset);
  // `offset` must be held.
  void erase(uint32_t offset);

 private:
  // Marks a free slot; the number itself is held in `holds_empty_marker_` instead.
  static constexpr uint32_t FREE = 0xFFFFFFFFu;

  size_t home(uint32_t offset) const;
  void grow();

  std::vector<uint32_t> slots_;  // size a power of two; FREE or a held number
  size_t count_ = 0;             // numbers held in `slots_`
  bool holds_empty_marker_ = false;
};
