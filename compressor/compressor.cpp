#include "compressor.h"

#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compressor_state.h"
#include "flush.h"
#include "intake.h"
#include "reader_model.h"
#include "scanner.h"
#include "tag_name.h"

namespace {

// Content diagnostics go through the standard library's error stream, a line each,
// flushed at once.
void report_line(std::string_view text) { std::cerr << text << std::endl; }

// Appends "byte 17" or "bytes 3-5, 9": the offsets, in runs.
void append_offsets(std::string& out, const std::vector<uint64_t>& offsets) {
  out += offsets.size() == 1 ? "byte " : "bytes ";
  for (size_t i = 0; i < offsets.size();) {
    size_t last = i;
    while (last + 1 < offsets.size() && offsets[last + 1] == offsets[last] + 1) ++last;
    if (i != 0) out += ", ";
    out += std::to_string(offsets[i]);
    if (last != i) out += "-" + std::to_string(offsets[last]);
    i = last + 1;
  }
}

// One line for each kind of loss in a token, with the input offsets of the bytes lost.
void report_losses(uint32_t line, const IntakeLosses& losses) {
  std::string text;
  if (!losses.nul_bytes.empty()) {
    const size_t n = losses.nul_bytes.size();
    text = "line " + std::to_string(line) + ": ";
    if (n != 1) text += std::to_string(n) + " ";
    text += n == 1 ? "NUL byte dropped at input " : "NUL bytes dropped at input ";
    append_offsets(text, losses.nul_bytes);
    text += n == 1 ? "; the transformed text cannot carry it" : "; the transformed text cannot carry them";
    report_line(text);
  }
  if (!losses.angles.empty()) {
    const size_t n = losses.angles.size();
    text = "line " + std::to_string(line) + ": ";
    if (n != 1) text += std::to_string(n) + " ";
    text += "\"<\" dropped before \"@\" at input ";
    append_offsets(text, losses.angles);
    text += "; the transformed text cannot carry \"<@\" other than as a back-reference";
    report_line(text);
  }
}

class Driver {
 public:
  Driver(std::FILE* output, uint64_t first_offset) : state_(output, first_offset) {
    DocPosition after_head = state_.document.head_position();
    state_.document.sibling_after(after_head);
    DocNode root;
    root.written = true;
    const DocPosition top = state_.document.insert_before(after_head, std::move(root));
    state_.cursors.top = top;
    state_.cursors.last_written = top;
    state_.current_element = top;
  }

  void run() {
    // Kept here rather than in the driver, so that it stays in a register across tokens.
    uint64_t input_offset = 0;  // input bytes read so far
    for (;;) {
      const int kind = next_token();
      if (kind == TOKEN_END) break;
      const size_t length = token_length < 0 ? 0 : static_cast<size_t>(token_length);
      token_at_ = input_offset;
      input_offset += length;
      switch (kind) {
        case TOKEN_NEWLINE:
          ++state_.line;
          take_plain_text(token_text, length);
          break;
        case TOKEN_WORD:
          // A word holds neither NUL nor "<"; a comment or processing instruction may.
          if (token_text[0] != '<') {
            take_plain_text(token_text, length);
          } else {
            take_text(token_text, length);
          }
          break;
        case TOKEN_START_TAG:
          start_tag(token_text, length);
          break;
        case TOKEN_END_TAG:
          end_tag(token_text, length);
          break;
        case TOKEN_REFERENCE:
          // unvorn would read a marker of the input as a back-reference: it is dropped.
          std::cerr << "Conflicto con la etiqueta " << std::string_view(token_text, length)
                    << " - Omitida." << std::endl;
          break;
        default:  // words, separators, empty-element tags, comments, processing instructions
          take_text(token_text, length);
          break;
      }
    }
    end_of_input();
  }

 private:
  // A token that cannot hold NUL or "<", and begins with no "@": the copy reads its
  // first byte as plain even after a "<".
  void take_plain_text(const char* bytes, size_t length) {
    state_.pending_text.append(bytes, length);
    state_.pending_copy.after_angle = false;
  }

  void take_text(const char* bytes, size_t length) {
    // Most texts are carried as they stand; one that does not end in "<" leaves the copy
    // at rest.
    if (bytes[length - 1] != '<' && carried_whole(bytes, length, state_.pending_copy.after_angle)) {
      take_plain_text(bytes, length);
      return;
    }
    take_carried(state_.pending_text, bytes, length, state_.pending_copy);
  }

  // Appends a token to `out` as the transformed text can carry it, reporting any loss.
  template <typename Out>
  void take_carried(Out& out, const char* bytes, size_t length, CopyState& copy) {
    losses_.clear();
    append_carried(out, bytes, length, token_at_, copy, losses_);
    if (!losses_.empty()) report_losses(state_.line, losses_);
  }

  void start_tag(const char* bytes, size_t length) {
    // A back-reference may stand right after the text only if it would be read as one.
    const bool reference_fits = state_.pending_text.empty() || attach_text()->ends_clean;
    state_.current_element = state_.document.emplace_last_child(state_.current_element);
    DocNode& node = *state_.current_element;
    node.reference_fits = reference_fits;
    // Made in its place: a copy of a record filled field by field would wait for those
    // stores.
    OpenTag& open = state_.open_tags.emplace_back();
    open.label_mark = state_.labels.mark();
    // A start tag begins with "<" and a name byte: carried whole when the rest holds no
    // NUL and no "<" (and in the rare other cases that carried_whole finds).
    std::string_view carried(bytes, length);
    const bool plain = length >= 2 && bytes[1] != '@' && intake_detail::next_special(bytes, 1, length) == length;
    if (!plain && !carried_whole(bytes, length, false)) {
      CopyState rest;
      carried_label_.clear();
      take_carried(carried_label_, bytes, length, rest);
      carried = carried_label_;
    }
    // The label keeps its place until the element is closed, when the entry goes. Both
    // records take it from here, not one from the other, whose fields are stores in flight.
    const std::string_view label = state_.labels.store(carried);
    node.label = label;
    ++state_.pending_count;
    open.label = label;
    open.line = state_.line;
    open.key_start = keys_.size();
    // The rest reads the carried bytes where they were, not the copy just stored, whose
    // bytes a load of another width would have to wait for.
    open.key_hash = start_key_hash(carried);
    open.reader_name_end = plain_reader_name_end(carried);
    open_element_key(carried, keys_);
  }

  // See OpenTag::reader_name_end. Reads a word at a time: the high bit of each byte that
  // is " ", ">" or "<" is set, exactly so for the first of them.
  static size_t plain_reader_name_end(std::string_view label) {
    using namespace intake_detail;
    const auto marks = [](uint64_t word) {
      const auto zeros = [](uint64_t x) { return (x - ONES) & ~x & HIGHS; };
      return zeros(word ^ (ONES * ' ')) | zeros(word ^ (ONES * '>')) | zeros(word ^ (ONES * '<'));
    };
    for (size_t i = 1; i < label.size(); i += 8) {
      const size_t n = label.size() - i;
      uint64_t word;
      uint64_t bits;
      if (n >= 8) {
        std::memcpy(&word, label.data() + i, 8);
        bits = marks(word);
      } else {
        bits = marks(load_short(label.data() + i, n)) & ((uint64_t{1} << (8 * n)) - 1);
      }
      if (bits != 0) {
        const size_t at = i + first_marked(bits);
        return label[at] == '<' ? 0 : at;
      }
    }
    return 0;
  }

  // Whether the end tag is "</", the open element's reader name, ">", by a quick test
  // that may miss it only when reader_name_end is 0.
  static bool is_plain_own_end_tag(const OpenTag& open, const char* bytes, size_t length) {
    const size_t name_length = open.reader_name_end - 1;
    if (open.reader_name_end == 0 || length != name_length + 3 || bytes[1] != '/' ||
        bytes[length - 1] != '>') {
      return false;
    }
    const char* name = open.label.data() + 1;
    if (name_length == 0) return true;
    if (name_length < 8) {
      return intake_detail::load_short(bytes + 2, name_length) ==
             intake_detail::load_short(name, name_length);
    }
    return std::memcmp(bytes + 2, name, name_length) == 0;
  }

  // add_text, and the text's identity into the key of the element it belongs to.
  const TextEntry* attach_text() {
    const TextEntry* entry = add_text(state_);
    if (state_.current_element != state_.cursors.top) add_child_identity(entry->offset);
    return entry;
  }

  // Into the key of the innermost open element, and its hash.
  void add_child_identity(uint64_t identity) {
    append_child_identity(identity, keys_);
    OpenTag& open = state_.open_tags.back();
    open.key_hash = key_hash_with_identity(open.key_hash, identity);
  }

  void end_tag(const char* bytes, size_t length) {
    if (state_.open_tags.empty()) {
      stray_end_tag(bytes, length);
      return;
    }
    const OpenTag& open = state_.open_tags.back();
    std::string_view end_token(bytes, length);
    // Nearly every end tag is the open element's own: then its bytes are carried whole,
    // its name matches, and the token's own bytes serve until the next one.
    bool own_end_tag = is_plain_own_end_tag(open, bytes, length);
    if (!own_end_tag) {
      if (!carried_whole(bytes, length, false)) {
        CopyState rest;
        end_token_.clear();
        take_carried(end_token_, bytes, length, rest);
        end_token = end_token_;
      }
      const std::string_view open_name = tag_name(open.label);
      if (!tag_has_name(end_token, open_name)) {
        const std::string_view name = tag_name(end_token);
        report_line("Error mal formado!");
        std::cerr << open.line << ": " << open_name << " (inicio)" << std::endl;
        std::cerr << state_.line << ": " << name << " (cierre)" << std::endl;
      }
      own_end_tag = is_reader_end_tag(open.label, end_token);
    }
    if (!state_.pending_text.empty()) attach_text();
    const size_t key_start = open.key_start;
    const LabelStore::Mark label_mark = open.label_mark;
    const uint64_t key_hash = closed_key_hash(open.key_hash, own_end_tag, end_token);
    state_.open_tags.pop_back();

    const DocPosition element = state_.current_element;
    close_element_key(own_end_tag, end_token, keys_);
    const std::string_view key(keys_.data() + key_start, keys_.size() - key_start);
    const ElementIndex::Found found = state_.elements.find(key, key_hash);
    if (found.entry != nullptr) {
      repeat(element, *found.entry, end_token);
    } else {
      flush_pending(state_.document, state_.cursors, state_.output, state_.pending_count);
      DocNode& node = *element;
      const bool extractable = state_.output.write_end_tag(end_token, node.tracked);
      node.identity = static_cast<uint64_t>(node.offset);
      state_.elements.insert(found.hash, key, ElementEntry{node.identity, extractable});
      // Everything inside is written and the key holds what the parent needs of it:
      // the subtree can go, which keeps the tree to the open elements and their children,
      // and so can the start tag, which nothing reads again.
      state_.document.remove_children(element);
      node.label = std::string_view();
      state_.cursors.last_written = element;
      // The siblings before it are written too, and the parent's key holds what it needs
      // of them: they go as well, so an element of many parts keeps no trail of them.
      const DocPosition parent = state_.document.parent_of(element);
      for (DocPosition s = state_.document.first_child_position(parent); s != element;) {
        const DocPosition done = s;
        state_.document.sibling_after(s);
        state_.document.remove_subtree(done);
      }
    }
    keys_.truncate(key_start);
    // Nothing reads the label in the store again: the element is written, a
    // back-reference, or a repeat that keeps its own copy.
    state_.labels.release_to(label_mark);
    state_.current_element = state_.document.parent_of(element);
    if (state_.current_element != state_.cursors.top) add_child_identity(element->identity);
    // Once an element's start tag is written it can no longer repeat an earlier one, so
    // what is pending inside it is settled: writing it now gives the same bytes as
    // later, and keeps a document of nothing but repeats from piling up pending nodes.
    if (state_.pending_count != 0 && state_.current_element->written) {
      flush_pending(state_.document, state_.cursors, state_.output, state_.pending_count);
    }
  }

  // The element repeats the one written at entry.offset. It becomes a back-reference
  // when the readers would expand that to exactly its bytes; otherwise it stays pending
  // with its children and is written in full. Either way its identity is the first
  // occurrence's, so that an enclosing element can still repeat its own first occurrence.
  void repeat(DocPosition element, const ElementEntry& entry, std::string_view end_tag) {
    DocNode& node = *element;
    node.identity = entry.offset;
    if (entry.extractable && entry.offset <= UINT32_MAX && node.reference_fits) {
      uint64_t& pending = state_.pending_count;
      state_.document.remove_children(element, [&pending](DocNode& gone) {
        if (!gone.written) --pending;
      });
      // The flush writes the back-reference to its identity; the start tag is not read again.
      node.written = false;
      node.is_reference = true;
      node.label = std::string_view();
    } else {
      node.write_in_full = true;
      node.keep_tags(node.label, end_tag);
    }
  }

  // An end tag with no element open closes nothing: it is reported and kept as text.
  void stray_end_tag(const char* bytes, size_t length) {
    report_line("Error mal formado!");
    std::cerr << state_.line << ": " << tag_name(std::string_view(bytes, length)) << " (cierre)"
              << std::endl;
    take_text(bytes, length);
  }

  void end_of_input() {
    flush_pending(state_.document, state_.cursors, state_.output, state_.pending_count);
    const std::string_view trailing = state_.pending_text.view();
    if (!trailing.empty()) {
      const TextEntry* entry = state_.texts.search(trailing).entry;
      if (entry != nullptr && entry->extractable && entry->offset <= UINT32_MAX &&
          state_.output.reference_fits_here()) {
        char reference[14];
        state_.output.write_reference(back_reference(entry->offset, reference));
      } else {
        state_.output.write_text(trailing);
      }
    }
    state_.output.finish();
    state_.document.remove_subtree(state_.cursors.top);
  }

  CompressorState state_;
  uint64_t token_at_ = 0;  // where the current token begins in the input
  IntakeLosses losses_;        // of the current token
  std::string end_token_;      // the end tag being read
  std::string carried_label_;  // a start tag that is not carried whole, as it is carried
  // The keys of the open elements, each from its start tag up to the children read so
  // far, the innermost last: a key is complete at its end tag without a walk.
  ByteBuffer keys_;
};

}  // namespace

void compress_document(std::FILE* input, std::FILE* output, const CompressorSettings& settings) {
  token_input = input;
  Driver driver(output, settings.first_offset);
  driver.run();
}
