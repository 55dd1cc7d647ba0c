#include "text_index.h"

#include <utility>

#include "compressor_state.h"
#include "flush.h"
#include "md5.h"
#include "reader_model.h"

TextKey text_key(std::string_view text) {
  MD5 digest;
  digest.update(text);
  digest.finalize();
  const std::vector<uint8_t> raw = digest.raw_digest();
  TextKey key{};
  std::memcpy(key.data(), raw.data(), key.size());
  return key;
}

const TextEntry* IndiceTexto::find(const TextKey& key, std::string_view text) const {
  auto range = entries_.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.text == text) return &it->second;
  }
  return nullptr;
}

TextEntry* IndiceTexto::insert(const TextKey& key, TextEntry entry) {
  return &entries_.emplace(key, std::move(entry))->second;
}

const TextEntry* add_text(CompressorState& state) {
  const TextKey key = text_key(state.pending_text);
  const TextEntry* found = state.texts.find(key, state.pending_text);
  if (found == nullptr) {
    flush_pending(state.document, state.cursors, state.output, state.pending_count);
    TextEntry fresh;
    fresh.offset = state.output.offset();
    fresh.text = state.pending_text;
    fresh.ends_clean = text_ends_outside_tags(fresh.text);
    TextEntry* entry = state.texts.insert(key, std::move(fresh));

    DocNode node;
    node.text = entry;
    node.offset = static_cast<int64_t>(entry->offset);
    node.identity = entry->offset;
    node.written = true;
    node.use_text = true;
    state.output.write_new_text(entry->text, entry);
    state.document.add_last_child(state.current_element, std::move(node));
    found = entry;
  } else {
    DocNode node;
    node.text = found;
    node.identity = found->offset;
    node.is_reference = true;
    node.use_text = found->full;
    state.document.add_last_child(state.current_element, std::move(node));
    ++state.pending_count;
  }
  state.pending_text.clear();
  state.pending_after_angle = false;
  return found;
}
