#pragma once
// The state of one run of the compressor, owned by compress_document.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "byte_buffer.h"
#include "doc_node.h"
#include "element_index.h"
#include "intake.h"
#include "label_store.h"
#include "output.h"
#include "text_index.h"

// An open element, for the check of its end tag.
struct OpenTag {
  std::string_view label;  // its start tag, the label of its node, in the label store
  LabelStore::Mark label_mark;  // the label store before the label
  uint32_t line = 0;       // the line its start tag was read on
  size_t key_start = 0;    // where its key begins in the keys being built
  uint64_t key_hash = 0;   // the hash of its key so far (start_key_hash and on)
  // The extractor's end tag for it is "</", the label's bytes 1 to reader_name_end, ">":
  // set when those bytes hold no "<" and are followed by a space or ">", so that an end
  // tag equal to it is carried unchanged and has the start tag's tag_name. 0 otherwise.
  size_t reader_name_end = 0;
};

struct CompressorState {
  CompressorState(std::FILE* output_stream, uint64_t first_offset)
      : output(output_stream, first_offset) {}

  DocTree document;
  Cursors cursors;
  Output output;
  IndiceTexto texts;
  ElementIndex elements;
  std::vector<OpenTag> open_tags;   // one per open element, the innermost last
  DocPosition current_element;      // the innermost open element; the root when none is open
  LabelStore labels;                // the start tags of the open elements
  ByteBuffer pending_text;          // the text read since the last start or end tag
  CopyState pending_copy;           // unvorn's copy at the end of pending_text
  uint64_t pending_count = 0;       // nodes made pending and not yet written
  uint32_t line = 1;                // 1 plus the line breaks read so far
};
