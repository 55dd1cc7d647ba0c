#include "text_index.h"

#include "compressor_state.h"
#include "flush.h"
#include "reader_model.h"

const TextEntry* add_text(CompressorState& state) {
  const IndiceTexto::Search search = state.texts.search(state.pending_text.view());
  const TextEntry* found = search.entry;
  if (found == nullptr) {
    flush_pending(state.document, state.cursors, state.output, state.pending_count);
    const std::string_view text = state.pending_text.view();
    TextEntry fresh;
    fresh.offset = state.output.offset();
    fresh.ends_clean = text_ends_outside_tags(text);
    fresh.has_angle = text.find('<') != std::string_view::npos;
    TextEntry* entry = state.texts.insert(search.key, text, fresh);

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
