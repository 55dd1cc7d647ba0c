#include "element_index.h"

#include <cstring>
#include <new>

#include "quick_hash.h"

namespace {

constexpr size_t FIRST_SLOTS = 1 << 16;
constexpr size_t BLOCK_BYTES = 1 << 20;

}  // namespace

ElementIndex::ElementIndex() : slots_(FIRST_SLOTS), recent_(RECENT_SLOTS) {}

uint64_t ElementIndex::hash_of(std::string_view key) { return quick_hash(key); }

bool ElementIndex::holds(const Slot& slot, uint64_t hash, std::string_view key) {
  if (slot.record == nullptr || slot.hash != hash || slot.record->key_length != key.size()) return false;
  const char* bytes = reinterpret_cast<const char*>(slot.record) + sizeof(Record);
  return same_bytes(bytes, key.data(), key.size());
}

const ElementEntry* ElementIndex::find(std::string_view key) const {
  const uint64_t hash = hash_of(key);
  Slot& recent = recent_[hash & (RECENT_SLOTS - 1)];
  if (holds(recent, hash, key)) return &recent.record->entry;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.record == nullptr) return nullptr;
    if (holds(slot, hash, key)) {
      recent = slot;
      return &slot.record->entry;
    }
  }
}

void ElementIndex::insert(std::string_view key, const ElementEntry& entry) {
  if (2 * (count_ + 1) > slots_.size()) grow();
  const uint64_t hash = hash_of(key);
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].record != nullptr) i = (i + 1) & mask;
  slots_[i] = Slot{hash, store(key, entry)};
  ++count_;
}

const ElementIndex::Record* ElementIndex::store(std::string_view key, const ElementEntry& entry) {
  // Records stay aligned for their head: each takes a whole number of heads' alignment.
  constexpr size_t ALIGN = alignof(Record);
  const size_t bytes = (sizeof(Record) + key.size() + ALIGN - 1) / ALIGN * ALIGN;
  if (blocks_.empty() || bytes > block_size_ - block_used_) {
    block_size_ = bytes > BLOCK_BYTES ? bytes : BLOCK_BYTES;
    // new[] of char is aligned for any fundamental type, so for a Record.
    blocks_.emplace_back(new char[block_size_]);
    block_used_ = 0;
  }
  char* at = blocks_.back().get() + block_used_;
  block_used_ += bytes;
  Record* record = ::new (static_cast<void*>(at)) Record{entry, key.size()};
  if (!key.empty()) std::memcpy(at + sizeof(Record), key.data(), key.size());
  return record;
}

void ElementIndex::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.record == nullptr) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].record != nullptr) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

bool is_reader_end_tag(std::string_view label, std::string_view end_tag) {
  size_t name_end = 1;
  while (name_end < label.size() && label[name_end] != ' ' && label[name_end] != '>') ++name_end;
  const size_t name_length = name_end - 1;
  return end_tag.size() == name_length + 3 && end_tag.compare(0, 2, "</") == 0 &&
         end_tag.compare(2, name_length, label.substr(1, name_length)) == 0 &&
         end_tag.back() == '>';
}

void element_key(DocPosition element, const DocTree& document, std::string_view end_tag,
                 std::string& key) {
  const std::string_view label = element->label;
  key.clear();
  open_element_key(label, key);
  for (DocPosition child = document.first_child_position(element); child.node != nullptr;
       document.sibling_after(child)) {
    append_child_identity(child->identity, key);
  }
  close_element_key(is_reader_end_tag(label, end_tag), end_tag, key);
}
