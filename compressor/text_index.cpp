#include "text_index.h"

#include <utility>

#include "compressor_state.h"
#include "flush.h"
#include "quick_hash.h"
#include "reader_model.h"

TextKey text_key(std::string_view text) { return quick_hash(text); }

IndiceTexto::IndiceTexto() : recent_(new Recent[RECENT_SLOTS]) {}

IndiceTexto::Search IndiceTexto::search(std::string_view text) {
  const TextKey key = text_key(text);
  Recent& recent = recent_[key & (RECENT_SLOTS - 1)];
  if (recent.entry != nullptr && recent.key == key && recent.entry->text.size() == text.size() &&
      same_bytes(recent.entry->text.data(), text.data(), text.size())) {
    Search found;
    found.entry = recent.entry;
    found.key = key;
    return found;
  }
  Search result = search_by_key(text, key);
  if (result.entry != nullptr) recent = Recent{key, result.entry};
  return result;
}

IndiceTexto::Search IndiceTexto::search_by_key(std::string_view text, const TextKey& key) {
  Search result;
  result.key = key;
  auto range = entries_.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.text == text) {
      result.entry = &it->second;
      break;
    }
  }
  return result;
}

TextEntry* IndiceTexto::insert(const TextKey& key, TextEntry entry) {
  TextEntry* stored = &entries_.emplace(key, std::move(entry))->second;
  recent_[key & (RECENT_SLOTS - 1)] = Recent{key, stored};
  return stored;
}

const TextEntry* add_text(CompressorState& state) {
  const IndiceTexto::Search search = state.texts.search(state.pending_text.view());
  const TextEntry* found = search.entry;
  if (found == nullptr) {
    flush_pending(state.document, state.cursors, state.output, state.pending_count);
    TextEntry fresh;
    fresh.offset = state.output.offset();
    fresh.text = std::string(state.pending_text.view());
    fresh.ends_clean = text_ends_outside_tags(fresh.text);
    fresh.has_angle = fresh.text.find('<') != std::string::npos;
    TextEntry* entry = state.texts.insert(search.key, std::move(fresh));

    // Written at once, and the key of its element takes its identity from the entry:
    // it needs no node.
    state.output.write_new_text(entry->text, entry);
    found = entry;
  } else if (state.pending_count == 0 && state.current_element->written) {
    // Nothing before it waits, and an element that is written can no longer repeat an
    // earlier one: the repeat is written in full now, where a flush would write it.
    state.output.write_repeated_text(*found);
  } else {
    DocNode& node = *state.document.emplace_last_child(state.current_element);
    node.text = found;
    node.identity = found->offset;
    node.is_reference = true;
    node.use_text = found->full;
    ++state.pending_count;
  }
  state.pending_text.clear();
  state.pending_copy = CopyState();
  return found;
}
