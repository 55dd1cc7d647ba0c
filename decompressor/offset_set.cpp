#include "offset_set.h"

namespace {

constexpr size_t INITIAL_SLOTS = 64;

}  // namespace

OffsetSet::OffsetSet() : slots_(INITIAL_SLOTS, FREE) {}

size_t OffsetSet::home(uint32_t offset) const {
  // Fibonacci hashing spreads the nearby offsets of nested elements over the table.
  uint64_t mixed = static_cast<uint64_t>(offset) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(mixed >> 32) & (slots_.size() - 1);
}

bool OffsetSet::contains(uint32_t offset) const {
  if (offset == FREE) return holds_empty_marker_;
  size_t mask = slots_.size() - 1;
  for (size_t i = home(offset);; i = (i + 1) & mask) {
    if (slots_[i] == offset) return true;
    if (slots_[i] == FREE) return false;
  }
}

bool OffsetSet::insert(uint32_t offset) {
  if (offset == FREE) {
    bool added = !holds_empty_marker_;
    holds_empty_marker_ = true;
    return added;
  }
  if (2 * (count_ + 1) > slots_.size()) grow();
  size_t mask = slots_.size() - 1;
  size_t i = home(offset);
  for (; slots_[i] != FREE; i = (i + 1) & mask) {
    if (slots_[i] == offset) return false;
  }
  slots_[i] = offset;
  ++count_;
  return true;
}

void OffsetSet::erase(uint32_t offset) {
  if (offset == FREE) {
    holds_empty_marker_ = false;
    return;
  }
  size_t mask = slots_.size() - 1;
  size_t hole = home(offset);
  while (slots_[hole] != offset) hole = (hole + 1) & mask;
  // Backward shift: pull later members of the run into the hole when the hole lies
  // on their way from their home slot, so no lookup stops early at a free slot.
  for (size_t next = (hole + 1) & mask; slots_[next] != FREE; next = (next + 1) & mask) {
    size_t wanted = home(slots_[next]);
    bool hole_on_path = ((next - wanted) & mask) >= ((next - hole) & mask);
    if (hole_on_path) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = FREE;
  --count_;
}

void OffsetSet::grow() {
  std::vector<uint32_t> old;
  old.swap(slots_);
  slots_.assign(old.size() * 2, FREE);
  size_t mask = slots_.size() - 1;
  for (uint32_t offset : old) {
    if (offset == FREE) continue;
    size_t i = home(offset);
    while (slots_[i] != FREE) i = (i + 1) & mask;
    slots_[i] = offset;
  }
}
