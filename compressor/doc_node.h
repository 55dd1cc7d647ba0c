#pragma once
// DocNode: the payload of the compressor's document tree, one per element, text or
// back-reference, and the cursors the flush keeps in that tree.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tree.h"

struct TextEntry;

struct DocNode {
  // The start tag as read, for an element; the flush writes it. While the element is
  // open it lies in the driver's label store; a repeat written in full keeps its own
  // copy (keep_tags). Unused for the root and for texts, and not read again once an
  // element is written or becomes a back-reference, which the flush writes from its
  // identity.
  std::string_view label;
  // The first occurrence of a repeated text; none for other kinds. Texts written at once
  // get no node.
  const TextEntry* text = nullptr;
  int64_t offset = -1;        // where the node was written; -1 while pending, and for the root
  bool written = false;       // nothing more is to be written for this node
  bool is_reference = false;  // a repeated text or a repeated element
  bool use_text = false;      // the flush writes the text instead of the label

  // What the enclosing element's key holds for this node: the offset of the first
  // occurrence of its content (its own offset when it is one).
  uint64_t identity = 0;
  // A repeated element that no back-reference can stand for: the flush writes its start
  // tag, its subtree and end_tag, the end tag as read.
  bool write_in_full = false;
  std::string_view end_tag;  // only for write_in_full, and then held by the node (keep_tags)
  // The node does not follow a text after which a back-reference would be misread, so
  // a repeated element here may become one.
  bool reference_fits = true;
  // The reader model's handle for an element written in full from its start tag on, or
  // -1: the readers can never cut it out.
  int64_t tracked = -1;

  // Makes copies of `label` and `end_tag` held by the node itself the label and the end
  // tag; for a node in its place in the tree. Few nodes need it, so the copies live
  // apart and the others stay small.
  void keep_tags(std::string_view label_bytes, std::string_view end_tag_bytes = std::string_view()) {
    kept_.reset(new KeptTags{std::string(label_bytes), std::string(end_tag_bytes)});
    label = kept_->label;
    end_tag = kept_->end_tag;
  }

 private:
  struct KeptTags {
    std::string label;
    std::string end_tag;
  };
  std::unique_ptr<KeptTags> kept_;  // none until keep_tags
};

using DocTree = tree<DocNode>;
using DocPosition = DocTree::position;

// The three places the flush keeps.
struct Cursors {
  DocPosition top;           // the root, set once
  DocPosition scratch;       // the child of the root written most recently; the end at first
  DocPosition last_written;  // the node written most recently; every flush starts after it
};
