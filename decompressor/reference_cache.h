#pragma once
// The expansions of the back-references met in the copied text, by number.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// Entries are added, never changed or removed. A new entry is taken only while the
// bytes held (with a fixed allowance per entry for the map itself) stay within the
// budget; past it the caller extracts again at each use, so that a hostile file
// cannot fill memory with cached expansions.
class ReferenceCache {
 public:
  explicit ReferenceCache(size_t budget) : budget_(budget) {}

  // The text held under `number`, or null. The pointer stays valid for the run.
  const std::string* find(uint32_t number) const {
    auto found = entries_.find(number);
    return found == entries_.end() ? nullptr : &found->second;
  }
  // Keeps a copy of `text` under `number`, which must not be held yet, when the
  // budget allows. Returns whether it was kept.
  bool store(uint32_t number, std::string_view text) {
    size_t cost = text.size() + ENTRY_OVERHEAD;
    if (cost > budget_ - held_) return false;
    entries_.emplace(number, std::string(text));
    held_ += cost;
    return true;
  }
  size_t held() const { return held_; }

 private:
  static constexpr size_t ENTRY_OVERHEAD = 64;

  std::map<uint32_t, std::string> entries_;  // ordered by number, ascending
  size_t budget_;
  size_t held_ = 0;  // text bytes plus the allowance per entry; never above budget_
};
