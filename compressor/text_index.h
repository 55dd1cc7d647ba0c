#pragma once
// The text dictionary IndiceTexto, and add_text, which attaches the pending text to the
// innermost open element.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "text_entry.h"

struct CompressorState;

// The MD5 digest of a text, as its 16 bytes.
using TextKey = std::array<uint8_t, 16>;

TextKey text_key(std::string_view text);

// Texts by digest. A digest only narrows the search: a text is found when its bytes are
// equal, so two texts that share a digest stay two entries. Entries never move. A small
// table of texts met recently, checked byte for byte, spares the digest of most repeats.
class IndiceTexto {
 public:
  // What a search found: the entry of an equal text, or null with the text's digest.
  struct Search {
    const TextEntry* entry = nullptr;
    TextKey key{};
  };

  IndiceTexto();

  // Looks `text` up; digests it only when it is not among the texts met recently.
  Search search(std::string_view text);
  // The same with the digest given: compares `text` with each entry of `key`.
  Search search_by_key(std::string_view text, const TextKey& key);
  // Enters a text that search did not find under `key`; the entry stays at its address
  // for the run.
  TextEntry* insert(const TextKey& key, TextEntry entry);
  size_t size() const { return entries_.size(); }

 private:
  struct KeyHash {
    size_t operator()(const TextKey& key) const {
      size_t h;
      std::memcpy(&h, key.data(), sizeof h);
      return h;
    }
  };
  struct Recent {
    uint64_t hash = 0;  // quick_hash of the entry's text
    const TextEntry* entry = nullptr;
  };
  static constexpr size_t RECENT_SLOTS = 1 << 14;

  std::unordered_multimap<TextKey, TextEntry, KeyHash> entries_;
  std::unique_ptr<Recent[]> recent_;  // by a quick hash of the text
};

// Attaches the pending text (not empty) to the innermost open element and empties it.
// A new text is written at once, after a flush of the pending nodes, and entered; a
// text seen before becomes a pending repeated-text node, or is written at once in full
// when nothing is pending and its element is written. Only pending texts get a node:
// the caller puts the identity of every text into its element's key. Gives the text's
// entry.
const TextEntry* add_text(CompressorState& state);
