#pragma once
// ByteKeyTable: entries filed under byte strings, for the text dictionary and the element
// index. Open addressing over slots that each name a record; the records, each an entry
// with its key bytes right after it, lie in a store that only grows. A slot is 8 bytes,
// a few bits of the hash and where its record lies, so that the table stays dense in the
// cache: a key seen for the first time probes little memory. A small table of records
// found lately, by hash, serves the keys that repeat most without the large one. A hit
// reads a slot and one record, whose entry and key bytes share a cache line when short;
// a key the table lacks is mostly told so by a small filter, without a read of a slot.
// Entries never move and are never removed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "key_filter.h"
#include "large_buffer.h"
#include "quick_hash.h"

template <typename Entry, size_t RECENT_SLOTS>
class ByteKeyTable {
  static_assert((RECENT_SLOTS & (RECENT_SLOTS - 1)) == 0, "a power of two");
  // Records are given up with their blocks, never destroyed one by one.
  static_assert(std::is_trivially_destructible<Entry>::value, "entries need no destructor");

 public:
  // What a look-up found: the entry of an equal key or null, and the key's hash, which
  // the insertion of a key not found takes.
  struct Found {
    Entry* entry = nullptr;
    uint64_t hash = 0;
  };
  // A stored entry and the table's own copy of its key, valid for the table's life.
  struct Stored {
    Entry* entry = nullptr;
    std::string_view key;
  };

  ByteKeyTable() : recent_(new RecentSlot[RECENT_SLOTS]) { make_slots(FIRST_SLOTS); }
  ByteKeyTable(const ByteKeyTable&) = delete;
  ByteKeyTable& operator=(const ByteKeyTable&) = delete;

  // The entry of `key`, under `hash`; keys are told apart by their bytes whatever it is.
  // The caller hashes: a table takes one kind of hash for all its look-ups and
  // insertions, so there is no second way to hash a key here.
  Found find(std::string_view key, uint64_t hash) {
    RecentSlot& recent = recent_[hash & (RECENT_SLOTS - 1)];
    // The hash in the slot tells most strangers apart without a read of their record.
    if (recent.hash == hash && holds(recent.record, hash, key)) {
      return Found{&recent.record->entry, hash};
    }
    const Slot* slots = this->slots();
    const size_t mask = slot_count_ - 1;
    if (!filter_.may_hold(hash)) {
      // A key found absent is mostly entered next: its slot is fetched meanwhile.
      __builtin_prefetch(&slots[hash & mask], 1);
      return Found{nullptr, hash};
    }
    const uint64_t tag = tag_of(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot slot = slots[i];
      if (slot == 0) return Found{nullptr, hash};
      if ((slot & ~PLACE_MASK) != tag) continue;
      Record* record = record_at(slot);
      if (holds(record, hash, key)) {
        recent = RecentSlot{hash, record};
        return Found{&record->entry, hash};
      }
    }
  }

  // Enters a key that find did not give, under the hash find gave with it. Copies the
  // key; the entry stays at its address for the table's life.
  Stored insert(uint64_t hash, std::string_view key, const Entry& entry) {
    if (2 * (count_ + 1) > slot_count_) grow();
    Record* record = nullptr;
    place(store(key, hash, entry, record), hash);
    ++count_;
    return Stored{&record->entry, std::string_view(key_bytes(record), key.size())};
  }

  size_t size() const { return count_; }

 private:
  // What a record begins with; the key bytes follow it.
  struct Record {
    Entry entry;
    uint64_t hash;  // of the key, for the table to be rebuilt without the bytes
    size_t key_length;
  };
  // The low bits are where the record lies, in units of UNIT bytes of the store, plus 1;
  // the high bits are the top bits of the key's hash. 0 is an empty slot.
  using Slot = uint64_t;
  struct RecentSlot {
    uint64_t hash = 0;
    Record* record = nullptr;  // null for an empty slot
  };
  struct Block {
    LargeBuffer bytes;
    size_t used = 0;  // in units
  };

  static constexpr size_t FIRST_SLOTS = 1 << 16;
  static constexpr int PLACE_BITS = 40;
  static constexpr uint64_t PLACE_MASK = (uint64_t{1} << PLACE_BITS) - 1;
  // A block holds BLOCK_UNITS units, 2 MiB; a record longer than that has a block of its own.
  static constexpr size_t UNIT = 8;
  static constexpr size_t BLOCK_UNITS = size_t{1} << 18;
  static_assert(UNIT % alignof(Record) == 0 && sizeof(Record) % UNIT == 0, "records stay aligned");

  static uint64_t tag_of(uint64_t hash) { return hash >> PLACE_BITS << PLACE_BITS; }
  static size_t units_of(size_t key_length) { return (sizeof(Record) + key_length + UNIT - 1) / UNIT; }
  static const char* key_bytes(const Record* record) {
    return reinterpret_cast<const char*>(record) + sizeof(Record);
  }

  static bool holds(const Record* record, uint64_t hash, std::string_view key) {
    return record != nullptr && record->hash == hash && record->key_length == key.size() &&
           same_bytes(key_bytes(record), key.data(), key.size());
  }

  Slot* slots() const { return reinterpret_cast<Slot*>(slot_bytes_.data()); }

  // A table of `count` empty slots in place of the one in hand.
  void make_slots(size_t count) {
    slot_bytes_ = LargeBuffer(count * sizeof(Slot));
    std::memset(slot_bytes_.data(), 0, slot_bytes_.size());
    slot_count_ = count;
    filter_.reset(count);
  }

  Record* record_at(Slot slot) const {
    const uint64_t place = (slot & PLACE_MASK) - 1;
    char* block = blocks_[place / BLOCK_UNITS].bytes.data();
    return reinterpret_cast<Record*>(block + place % BLOCK_UNITS * UNIT);
  }

  void place(Slot slot, uint64_t hash) {
    Slot* slots = this->slots();
    const size_t mask = slot_count_ - 1;
    size_t i = hash & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = slot;
    filter_.add(hash);
  }

  // Copies the record in; gives its slot, and the record through `stored`.
  Slot store(std::string_view key, uint64_t hash, const Entry& entry, Record*& stored) {
    const size_t units = units_of(key.size());
    if (blocks_.empty() || units > BLOCK_UNITS - blocks_.back().used) {
      Block block;
      // The heap's memory is aligned for any fundamental type, so for a Record.
      block.bytes = LargeBuffer((units > BLOCK_UNITS ? units : BLOCK_UNITS) * UNIT);
      blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    char* at = block.bytes.data() + block.used * UNIT;
    const uint64_t place = (blocks_.size() - 1) * BLOCK_UNITS + block.used;
    // An oversized record fills its block, so that the next one starts a new block.
    block.used = units > BLOCK_UNITS ? BLOCK_UNITS : block.used + units;
    stored = ::new (static_cast<void*>(at)) Record{entry, hash, key.size()};
    if (!key.empty()) std::memcpy(at + sizeof(Record), key.data(), key.size());
    // Each block holds at least 2 MiB, so the place outgrows its bits only after
    // 8 TiB of records, more memory than the process can have.
    return tag_of(hash) | (place + 1);
  }

  void grow() {
    // The records are read in the order they were stored, not in the old table's order,
    // which walks memory straight through.
    make_slots(slot_count_ * 2);
    for (size_t b = 0; b < blocks_.size(); ++b) {
      const char* bytes = blocks_[b].bytes.data();
      for (size_t unit = 0; unit < blocks_[b].used;) {
        const Record* record = reinterpret_cast<const Record*>(bytes + unit * UNIT);
        place(tag_of(record->hash) | (b * BLOCK_UNITS + unit + 1), record->hash);
        unit += units_of(record->key_length);
      }
    }
  }

  LargeBuffer slot_bytes_;  // the slots
  size_t slot_count_ = 0;   // a power of two, at most half of them in use
  KeyFilter filter_;        // of the hashes in the slots
  std::unique_ptr<RecentSlot[]> recent_;
  size_t count_ = 0;
  // The records, in blocks that never move, each of a whole number of units.
  std::vector<Block> blocks_;
};
