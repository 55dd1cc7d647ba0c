#pragma once
// ElementIndex, which finds an element's first occurrence by its key, and element_key.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doc_node.h"

struct ElementEntry {
  uint64_t offset = 0;       // the "<" of the start tag of the first occurrence
  bool extractable = false;  // the extractor gives back exactly that occurrence there
};

// Element keys to their first occurrences. Keys are internal and never written, so it
// is a hash table: open addressing over slots that each name a record, and the records,
// each an entry with its key bytes after it, in a store that only grows. A slot is 8
// bytes, a few bits of the hash and where its record lies, so that the table stays dense
// in the cache: a key seen for the first time probes little memory. A hit reads the slot
// and one record. Entries never change once entered.
class ElementIndex {
 public:
  ElementIndex();

  // The entry of `key`, or null. The entry stays at its address for the run.
  const ElementEntry* find(std::string_view key) const;
  // Enters a key that find did not give.
  void insert(std::string_view key, const ElementEntry& entry);
  size_t size() const { return count_; }

 private:
  // What a record begins with; the key bytes follow it.
  struct Record {
    ElementEntry entry;
    uint64_t hash = 0;  // of the key, for the table to be rebuilt without the bytes
    size_t key_length = 0;
  };
  // The low bits are where the record lies, in units of UNIT bytes of the store, plus 1;
  // the high bits are the top bits of the key's hash. 0 is an empty slot.
  using Slot = uint64_t;
  struct RecentSlot {
    uint64_t hash = 0;
    const Record* record = nullptr;  // null for an empty slot
  };
  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t used = 0;
  };

  static constexpr size_t RECENT_SLOTS = 1 << 12;
  static constexpr int PLACE_BITS = 40;
  static constexpr uint64_t PLACE_MASK = (uint64_t{1} << PLACE_BITS) - 1;

  static uint64_t hash_of(std::string_view key);
  static bool holds(const Record* record, uint64_t hash, std::string_view key);
  static uint64_t tag_of(uint64_t hash) { return hash >> PLACE_BITS << PLACE_BITS; }
  const Record* record_at(Slot slot) const;
  Slot store(std::string_view key, uint64_t hash, const ElementEntry& entry);
  void place(Slot slot, uint64_t hash);
  void grow();

  std::vector<Slot> slots_;  // a power of two, at most half full
  // Slots found lately, by hash: the few keys that repeat most are found in a small
  // table instead of a large one scattered over many pages.
  mutable std::vector<RecentSlot> recent_;
  size_t count_ = 0;
  // The records, in blocks that never move, each of a whole number of units.
  std::vector<Block> blocks_;
};

// Writes the base-62 numeral of `number`, as encode62 writes it for 32-bit numbers and
// with more digits beyond, ending just before `end`; gives where it begins. 11 bytes
// before `end` are enough for any number.
inline char* numeral_before(char* end, uint64_t number) {
  constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  do {
    *--end = DIGITS[number % 62];
    number /= 62;
  } while (number != 0);
  return end;
}

// Writes the back-reference to `target` ("<@", its numeral, ">") into `buffer`; gives
// the bytes written.
inline std::string_view back_reference(uint64_t target, char (&buffer)[14]) {
  char* const end = buffer + sizeof buffer;
  end[-1] = '>';
  char* first = numeral_before(end - 1, target);
  *--first = '@';
  *--first = '<';
  return std::string_view(first, static_cast<size_t>(end - first));
}

// Whether `end_tag` is "</", the extractor's name of the start tag `label`, then ">".
bool is_reader_end_tag(std::string_view label, std::string_view end_tag);

// An element key is internal: it is hashed and compared, never written. So it holds
// binary numbers instead of numerals, and is built as the element is read:
//   the length of the start tag less its first and last byte, then those bytes;
//   each child's identity, first to last;
//   a 0 byte when the end tag is the one the extractor looks for ("</" + name + ">"),
//   else the end tag, its length and a 1 byte.
// A number takes 4 bytes below 2^32 - 1; otherwise 4 bytes of ones and 8 bytes.
// Read from the front, the length gives the start tag; read from the back, the last
// byte says what comes before it; what lies between is the identities, one after the
// other. So two keys are equal exactly when start tags, children and end tags agree.
// `key` is a std::string or a ByteBuffer.
template <typename Key>
void append_wide_key_number(uint64_t number, Key& key) {
  constexpr uint32_t WIDE = UINT32_MAX;
  char bytes[12];
  std::memcpy(bytes, &WIDE, 4);
  std::memcpy(bytes + 4, &number, 8);
  key.append(bytes, 12);
}

template <typename Key>
inline void append_key_number(uint64_t number, Key& key) {
  if (number >= UINT32_MAX) {
    append_wide_key_number(number, key);
    return;
  }
  const uint32_t narrow = static_cast<uint32_t>(number);
  char bytes[4];
  std::memcpy(bytes, &narrow, 4);
  key.append(bytes, 4);
}

template <typename Key>
void open_element_key(std::string_view label, Key& key) {
  append_key_number(label.size() - 2, key);
  key.append(label.data() + 1, label.size() - 2);
}

template <typename Key>
void append_child_identity(uint64_t identity, Key& key) {
  append_key_number(identity, key);
}

// `own_end_tag` is is_reader_end_tag(label, end_tag), which the caller may know cheaper.
template <typename Key>
void close_element_key(bool own_end_tag, std::string_view end_tag, Key& key) {
  if (own_end_tag) {
    key.push_back('\0');
    return;
  }
  key.append(end_tag.data(), end_tag.size());
  append_key_number(end_tag.size(), key);
  key.push_back('\1');
}

// Builds into `key` the key of the element at `element`, closed by `end_tag`, from its
// label and its children's identities (see above). Reads the children once; reuses the
// capacity of `key`.
void element_key(DocPosition element, const DocTree& document, std::string_view end_tag,
                 std::string& key);

