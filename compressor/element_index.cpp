#include "element_index.h"

#include <cstring>
#include <new>
#include <utility>

#include "quick_hash.h"

namespace {

constexpr size_t FIRST_SLOTS = 1 << 16;
// A block holds BLOCK_UNITS units; a record longer than that has a block of its own.
constexpr size_t UNIT = 8;
constexpr size_t BLOCK_UNITS = size_t{1} << 17;

}  // namespace

ElementIndex::ElementIndex() : slots_(FIRST_SLOTS), recent_(RECENT_SLOTS) {}

uint64_t ElementIndex::hash_of(std::string_view key) { return quick_hash(key); }

bool ElementIndex::holds(const Record* record, uint64_t hash, std::string_view key) {
  if (record == nullptr || record->hash != hash || record->key_length != key.size()) return false;
  const char* bytes = reinterpret_cast<const char*>(record) + sizeof(Record);
  return same_bytes(bytes, key.data(), key.size());
}

const ElementIndex::Record* ElementIndex::record_at(Slot slot) const {
  const uint64_t place = (slot & PLACE_MASK) - 1;
  const char* block = blocks_[place / BLOCK_UNITS].bytes.get();
  return reinterpret_cast<const Record*>(block + place % BLOCK_UNITS * UNIT);
}

const ElementEntry* ElementIndex::find(std::string_view key) const {
  const uint64_t hash = hash_of(key);
  RecentSlot& recent = recent_[hash & (RECENT_SLOTS - 1)];
  if (holds(recent.record, hash, key)) return &recent.record->entry;
  const uint64_t tag = tag_of(hash);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot slot = slots_[i];
    if (slot == 0) return nullptr;
    if ((slot & ~PLACE_MASK) != tag) continue;
    const Record* record = record_at(slot);
    if (holds(record, hash, key)) {
      recent = RecentSlot{hash, record};
      return &record->entry;
    }
  }
}

void ElementIndex::insert(std::string_view key, const ElementEntry& entry) {
  if (2 * (count_ + 1) > slots_.size()) grow();
  const uint64_t hash = hash_of(key);
  place(store(key, hash, entry), hash);
  ++count_;
}

void ElementIndex::place(Slot slot, uint64_t hash) {
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = slot;
}

ElementIndex::Slot ElementIndex::store(std::string_view key, uint64_t hash, const ElementEntry& entry) {
  static_assert(UNIT % alignof(Record) == 0 && sizeof(Record) % UNIT == 0, "records stay aligned");
  const size_t units = (sizeof(Record) + key.size() + UNIT - 1) / UNIT;
  if (blocks_.empty() || units > BLOCK_UNITS - blocks_.back().used) {
    Block block;
    // new[] of char is aligned for any fundamental type, so for a Record.
    block.bytes.reset(new char[(units > BLOCK_UNITS ? units : BLOCK_UNITS) * UNIT]);
    blocks_.push_back(std::move(block));
  }
  Block& block = blocks_.back();
  char* at = block.bytes.get() + block.used * UNIT;
  const uint64_t place = (blocks_.size() - 1) * BLOCK_UNITS + block.used;
  // An oversized record fills its block, so that the next one starts a new block.
  block.used = units > BLOCK_UNITS ? BLOCK_UNITS : block.used + units;
  ::new (static_cast<void*>(at)) Record{entry, hash, key.size()};
  if (!key.empty()) std::memcpy(at + sizeof(Record), key.data(), key.size());
  // Each block holds at least a mebibyte, so the place outgrows its bits only after
  // 8 TiB of records, more memory than the process can have.
  return tag_of(hash) | (place + 1);
}

void ElementIndex::grow() {
  // The records are read in the order they were stored, not in the old table's order,
  // which walks memory straight through.
  std::vector<Slot>(slots_.size() * 2).swap(slots_);
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const char* bytes = blocks_[b].bytes.get();
    for (size_t unit = 0; unit < blocks_[b].used;) {
      const Record* record = reinterpret_cast<const Record*>(bytes + unit * UNIT);
      place(tag_of(record->hash) | (b * BLOCK_UNITS + unit + 1), record->hash);
      unit += (sizeof(Record) + record->key_length + UNIT - 1) / UNIT;
    }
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
