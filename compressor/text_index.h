#pragma once
// The text dictionary IndiceTexto, and add_text, which attaches the pending text to the
// innermost open element.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "byte_key_table.h"
#include "text_entry.h"

struct CompressorState;

// The key a text is filed under: its quick_hash. A text is found by its bytes, so the
// key only narrows the search and needs no digest.
using TextKey = uint64_t;

inline TextKey text_key(std::string_view text) { return quick_hash(text); }

// Texts by key. A key only narrows the search: a text is found when its bytes are
// equal, so two texts that share a key stay two entries. Each entry lies with its own
// copy of the text, and entries never move.
class IndiceTexto {
 public:
  // What a search found: the entry of an equal text, or null; and the text's key.
  struct Search {
    const TextEntry* entry = nullptr;
    TextKey key = 0;
  };

  // Looks `text` up: among the texts met recently, then among all.
  Search search(std::string_view text) { return search_by_key(text, text_key(text)); }
  // The same with the key given: compares `text` with each entry of `key`.
  Search search_by_key(std::string_view text, TextKey key) {
    return Search{table_.find(text, key).entry, key};
  }
  // Enters a text that search did not find under `key`, with a copy of its bytes that
  // the entry's `text` views (whatever `entry` held there); the entry stays at its
  // address for the run.
  TextEntry* insert(TextKey key, std::string_view text, const TextEntry& entry) {
    const Table::Stored stored = table_.insert(key, text, entry);
    stored.entry->text = stored.key;
    return stored.entry;
  }
  size_t size() const { return table_.size(); }

 private:
  using Table = ByteKeyTable<TextEntry, 1 << 14>;
  Table table_;
};

// Attaches the pending text (not empty) to the innermost open element and empties it.
// A new text is written at once, after a flush of the pending nodes, and entered; a
// text seen before becomes a pending repeated-text node, or is written at once in full
// when nothing is pending and its element is written. Only pending texts get a node:
// the caller puts the identity of every text into its element's key. Gives the text's
// entry.
const TextEntry* add_text(CompressorState& state);
