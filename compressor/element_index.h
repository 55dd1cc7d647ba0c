#pragma once
// ElementIndex, which finds an element's first occurrence by its key, and element_key.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "byte_key_table.h"
#include "doc_node.h"
#include "quick_hash.h"

struct ElementEntry {
  uint64_t offset = 0;       // the "<" of the start tag of the first occurrence
  bool extractable = false;  // the extractor gives back exactly that occurrence there
};

// Element keys to their first occurrences. Keys are internal and never written, so it
// is a hash table.
using ElementIndex = ByteKeyTable<ElementEntry, 1 << 12>;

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

// The hash an element key is filed under, made piece by piece as the key is built, so
// that at the end tag only the last child and the end are left to mix in: quick_hash of
// the start tag's bytes, then each identity and the end, mixed in as quick_hash mixes
// a word. Equal keys are made of equal pieces (see above), so they get equal hashes. It
// is not quick_hash of the key's bytes: every look-up and insertion of these keys
// passes it.
inline uint64_t start_key_hash(std::string_view label) {
  return quick_hash(std::string_view(label.data() + 1, label.size() - 2));
}

inline uint64_t key_hash_with_identity(uint64_t hash, uint64_t identity) {
  return fold_multiply(identity ^ QUICK_HASH_KEY.word_key, hash ^ QUICK_HASH_KEY.state_key);
}

// `own_end_tag` as for close_element_key.
inline uint64_t closed_key_hash(uint64_t hash, bool own_end_tag, std::string_view end_tag) {
  if (own_end_tag) return key_hash_with_identity(hash, 0);
  return key_hash_with_identity(key_hash_with_identity(hash, quick_hash(end_tag)), 1);
}

// Builds into `key` the key of the element at `element`, closed by `end_tag`, from its
// label and its children's identities (see above). Reads the children once; reuses the
// capacity of `key`.
void element_key(DocPosition element, const DocTree& document, std::string_view end_tag,
                 std::string& key);
// The hash of that key, made piece by piece as the driver makes it.
uint64_t element_key_hash(DocPosition element, const DocTree& document, std::string_view end_tag);

